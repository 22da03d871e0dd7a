// The endpoint serves only its own page: foreign Origins cannot open the channel or change the host, foreign Host
// names are refused, and names from the network are shown as text.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { handshakeHeaders, launchBrowser, openPage, request, sourceDir, startEmulator, startHost, waitFor } from './support.mjs';

test('only the host\'s own page may open the channel or change the host', async () => {
	const host = await startHost(['--source', '127.0.0.1:0, 1, 127.0.0.1:0']);
	try {
		const own = `http://127.0.0.1:${host.port}`;
		const handshakes = [
			{ origin: 'http://evil.example', status: 403 },
			{ origin: `http://localhost:${host.port + 1}`, status: 403 },
			{ origin: null, status: 403 },
			{ origin: own, status: 101 },
		];
		for (const { origin, status } of handshakes) {
			const answer = await request(host, { path: '/ws', headers: handshakeHeaders(origin) });
			assert.equal(answer.status, status, `handshake from ${origin}`);
			assert.equal(answer.upgraded, status === 101);
			answer.socket?.destroy();
		}

		const foreignAdd = await request(host, { method: 'POST', path: '/api/sources', headers: { Origin: 'http://evil.example' }, body: '127.0.0.1:0, 1, 127.0.0.1:0' });
		assert.equal(foreignAdd.status, 403);
		const foreignRemove = await request(host, { method: 'POST', path: '/api/sources/remove', headers: {}, body: 'x' });
		assert.equal(foreignRemove.status, 403, 'a request without an Origin changes nothing');

		// A DNS name that points here (rebinding) is not this endpoint's name, for pages and channel alike.
		for (const target of ['/', '/ws']) {
			const rebound = await request(host, { path: target, headers: { Host: `evil.example:${host.port}`, ...(target === '/ws' ? handshakeHeaders(`http://evil.example:${host.port}`) : {}) } });
			assert.equal(rebound.status, 421, target);
		}
		assert.equal((await request(host, { headers: { Host: `localhost:${host.port}` } })).status, 200);
		assert.equal((await request(host, { path: '/../CMakeLists.txt' })).status, 404);
	} finally {
		assert.equal(await host.stop(), 0, host.output);
	}
	assert.equal(host.output.match(/Created source/g).length, 1, 'only the command line made a source');
});

test('a subject name with markup shows as text, and a flood of refused packets stays readable', async () => {
	const name = '<script>pwned=1</script><b>x';
	const take = path.join(sourceDir, 'Programs/VelcastEmulator/Data/01_01.bvh');
	const emulator = await startEmulator(['--bvh', take, '--avatar', name, '--scale', '5.6', '--fault-marker', '0.3']);
	const host = await startHost(['--source', `0.0.0.0:0, 0, ${emulator.endpoint}`]);
	const browser = await launchBrowser();
	try {
		const page = await openPage(browser, host);
		await page.waitForFunction(() => document.querySelectorAll('#subjects tbody tr').length === 1, { timeout: 30000 });
		const shown = await page.evaluate(() => ({
			cell: document.querySelector('#subjects tbody td').firstChild.textContent,
			label: document.querySelector('#labels span').textContent,
			scripts: document.querySelectorAll('script').length,
			bold: document.querySelectorAll('b').length,
			pwned: typeof window.pwned,
		}));
		assert.deepEqual(shown, { cell: name, label: name, scripts: 1, bold: 0, pwned: 'undefined' });

		// Every refused packet logs the same lines: they are counted, not listed again.
		const log = await page.waitForFunction(() => {
			const items = [...document.querySelectorAll('#log li')];
			const repeated = items.filter((item) => /… repeated [\d,]+ times$/.test(item.textContent));
			return repeated.length > 0 && items.length < 10 ? items.map((item) => item.textContent) : null;
		}, { timeout: 30000 });
		const lines = await log.jsonValue();
		assert.ok(lines.some((line) => line.startsWith('OstrelLiveLink: Error: ')), lines.join('\n'));
	} finally {
		await browser.close();
		assert.equal(await host.stop(), 0, host.output);
		await emulator.stop();
	}
});
