// Pages that open the channel and never read cost the host a bounded amount of memory and do not slow the frames
// it receives: each keeps at most the latest message of each kind.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { handshakeHeaders, launchBrowser, openPage, request, sourceDir, startEmulator, startHost, waitFor } from './support.mjs';

const Performers = 16;
const Rate = 120;
const StalledPages = 4;
const StallSeconds = 15;

/** Packets the emulator has sent so far, over all performers, by its latest status line. */
function packetsSent(emulator) {
	const counts = [...emulator.output.matchAll(/: (\d+) packets \(/g)];
	return counts.length === 0 ? 0 : Number(counts.at(-1)[1]);
}

function residentMegabytes(pid) {
	const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
	return Number(status.match(/VmRSS:\s+(\d+) kB/)[1]) / 1024;
}

test('pages that never read do not grow the host or slow its frames', async () => {
	const emulator = await startEmulator(['--synthetic', String(Performers), '--rate', String(Rate), '--displacement']);
	// With a target each frame message is about 2.4 kB: unread, 16 subjects at 60 messages a second would pile up
	// over 2 MB a second per page. A small quarantine keeps AddressSanitizer's own reuse delay out of the figure.
	const host = await startHost(['--source', `0.0.0.0:0, 0, ${emulator.endpoint}`,
		'--target', path.join(sourceDir, 'Tests/Data/idle.glb'), '--bone-prefix', 'Avatar_'],
		{ ASAN_OPTIONS: `${process.env.ASAN_OPTIONS || ''}:quarantine_size_mb=4` });
	const browser = await launchBrowser();
	const stalled = [];
	try {
		const page = await openPage(browser, host);
		const frameCounts = () => page.evaluate((count) => {
			const state = window.ostrelView.state();
			return state && state.subjects.length === count && state.subjects.every((subject) => subject.frames > 0)
				? state.subjects.map((subject) => subject.frames) : null;
		}, Performers);
		await waitFor('every performer streaming', frameCounts);

		for (let index = 0; index < StalledPages; ++index) {
			const answer = await request(host, { path: '/ws', headers: handshakeHeaders(`http://127.0.0.1:${host.port}`) });
			assert.equal(answer.status, 101);
			answer.socket.pause();
			stalled.push(answer.socket);
		}
		// The stalled channels' socket buffers fill in the first seconds; what comes after would stay in the host.
		await new Promise((resolve) => setTimeout(resolve, 3000));
		const before = residentMegabytes(host.pid);
		const framesBefore = await frameCounts();
		const sentBefore = packetsSent(emulator);
		const end = Date.now() + StallSeconds * 1000;
		await waitFor('the stall to last', () => Date.now() > end, StallSeconds * 1000 + 5000);
		const growth = residentMegabytes(host.pid) - before;
		// The emulator prints its count once a second: wait for a line that covers the frames counted now.
		const framesAfter = await frameCounts();
		const sentLine = packetsSent(emulator);
		await waitFor('the emulator\'s next status line', () => packetsSent(emulator) > sentLine);
		const sent = (packetsSent(emulator) - sentBefore) / Performers;
		console.log(`resident set growth: ${growth.toFixed(1)} MB`);
		assert.ok(growth < 16, `the host grew by ${growth.toFixed(1)} MB in ${StallSeconds} s with ${StalledPages} stalled pages`);
		// Against what the emulator really sent: on a loaded machine it may send less than its rate.
		framesAfter.forEach((frames, index) => assert.ok(frames - framesBefore[index] > (sent - Rate * 2) * 0.95,
			`subject ${index + 1} received ${frames - framesBefore[index]} frames while about ${sent.toFixed(0)} were sent`));
	} finally {
		stalled.forEach((socket) => socket.destroy());
		await browser.close();
		assert.equal(await host.stop(), 0, host.output);
		await emulator.stop();
	}
});
