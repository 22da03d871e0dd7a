// Measures what the web view costs the host: host CPU (user + system, in % of one core) while it receives 16
// performers at 120 Hz over TCP and retargets them, with the web view serving one open page in headless Chromium,
// against the same run without the web view. Runs alternate, so that load from elsewhere spreads over both.
//   node scripts/web_view_cpu.mjs [BUILD_DIR] [SECONDS] [REPETITIONS]     (defaults: build, 20, 3)
// Prints one line per run and the medians, as Markdown for BENCHMARKS.md.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const build = path.resolve(process.argv[2] || path.join(root, 'build'));
const seconds = Number(process.argv[3] || 20);
const repetitions = Number(process.argv[4] || 3);
process.env.LIVELINKHOST_PROGRAM = path.join(build, 'bin/LiveLinkHost');
process.env.VELCAST_EMULATOR_PROGRAM = path.join(build, 'bin/VelcastEmulator');
process.env.OSTREL_SOURCE_DIR = root;
const { launchBrowser, openPage, startEmulator, startHost, waitFor } = await import('../Tests/Programs/Web/support.mjs');

const ticksPerSecond = 100;
function cpuSeconds(pid) {
	const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
	return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
}

async function measure(withWeb) {
	const emulator = await startEmulator(['--synthetic', '16', '--rate', '120', '--displacement']);
	const args = ['--source', `0.0.0.0:0, 0, ${emulator.endpoint}`, '--target', path.join(root, 'Tests/Data/idle.glb'), '--bone-prefix', 'Avatar_'];
	let host;
	let browser;
	if (withWeb) {
		host = await startHost(args);
		browser = await launchBrowser();
		const page = await openPage(browser, host);
		await page.waitForFunction(() => (window.ostrelView.state() || { subjects: [] }).subjects.length === 16, { timeout: 30000 });
	} else {
		// The same host without --web: startHost adds it, so this one is started by hand.
		const { spawn } = await import('node:child_process');
		const child = spawn(process.env.LIVELINKHOST_PROGRAM, args, { stdio: ['ignore', 'pipe', 'pipe'] });
		let output = '';
		child.stdout.on('data', (data) => { output += data; });
		await waitFor('the source', () => output.includes('Created source'));
		// As long as the other run takes to open its page, so that both measure a running stream.
		await new Promise((resolve) => setTimeout(resolve, 3000));
		host = { pid: child.pid, stop: () => new Promise((resolve) => { child.on('exit', resolve); child.kill('SIGINT'); }) };
	}
	const startCpu = cpuSeconds(host.pid);
	const start = process.hrtime.bigint();
	await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
	const used = cpuSeconds(host.pid) - startCpu;
	const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
	if (browser) {
		await browser.close();
	}
	await host.stop();
	await emulator.stop();
	return (100 * used) / elapsed;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const without = [];
const withWeb = [];
for (let run = 0; run < repetitions; ++run) {
	without.push(await measure(false));
	withWeb.push(await measure(true));
	console.log(`run ${run + 1}: without ${without.at(-1).toFixed(1)} %, with one page ${withWeb.at(-1).toFixed(1)} %`);
}
console.log(`\n| Host CPU, 16 performers x 120 Hz, retargeted (% of one core) | Median of ${repetitions} runs of ${seconds} s |`);
console.log('|---|---|');
console.log(`| Without the web view | ${median(without).toFixed(1)} |`);
console.log(`| With the web view, one page open | ${median(withWeb).toFixed(1)} |`);
console.log(`| Added by the web view | ${(median(withWeb) - median(without)).toFixed(1)} |`);
console.log(`\n${os.cpus().length} cores, load before the last run: ${os.loadavg().map((value) => value.toFixed(2)).join(' ')}`);
