// Runs the real emulator, host and a headless Chromium for the web view's tests, and waits for conditions with
// deadlines. Paths come from the environment CTest sets: LIVELINKHOST_PROGRAM, VELCAST_EMULATOR_PROGRAM,
// OSTREL_SOURCE_DIR and OSTREL_WEB_OUTPUT_DIR (where screenshots go).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(path.join(process.env.OSTREL_SOURCE_DIR, 'package.json'));
const puppeteer = require('puppeteer-core');

export const sourceDir = process.env.OSTREL_SOURCE_DIR;
export const outputDir = process.env.OSTREL_WEB_OUTPUT_DIR || os.tmpdir();

/** Polls check() until it returns a truthy value, which it returns; fails after timeoutMs. */
export async function waitFor(what, check, timeoutMs = 30000) {
	const deadline = Date.now() + timeoutMs;
	for (;;) {
		const value = await check();
		if (value) {
			return value;
		}
		if (Date.now() > deadline) {
			throw new Error(`timed out waiting for ${what}`);
		}
		await new Promise((resolve) => setTimeout(resolve, 50));
	}
}

/** A child process whose output is collected; stop() ends it with SIGINT and waits. */
class Child {
	constructor(program, args, env) {
		this.output = '';
		this.process = spawn(program, args, { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env } });
		this.process.stdout.on('data', (data) => { this.output += data; });
		this.process.stderr.on('data', (data) => { this.output += data; });
		this.exited = new Promise((resolve) => this.process.on('exit', (code, signal) => resolve(code ?? signal)));
	}

	get pid() {
		return this.process.pid;
	}

	async waitForOutput(pattern, timeoutMs) {
		return waitFor(`${pattern} in the output of ${this.process.spawnfile}:\n${this.output}`, () => this.output.match(pattern), timeoutMs);
	}

	async stop() {
		if (this.process.exitCode === null && this.process.signalCode === null) {
			this.process.kill('SIGINT');
		}
		return this.exited;
	}
}

/** The emulator listening for TCP clients on a port the system picks; endpoint is "127.0.0.1:PORT". */
export async function startEmulator(args) {
	const emulator = new Child(process.env.VELCAST_EMULATOR_PROGRAM, ['--tcp-listen', '127.0.0.1:0', '--loop', ...args]);
	const match = await emulator.waitForOutput(/Listening on ([0-9.]+:\d+) \(TCP\)/);
	emulator.endpoint = match[1];
	return emulator;
}

/** The host with its web view on a port the system picks; url is the page's address. */
export async function startHost(args, env = {}) {
	const host = new Child(process.env.LIVELINKHOST_PROGRAM, ['--web', '127.0.0.1:0', ...args], env);
	const match = await host.waitForOutput(/Web view at (http:\/\/[0-9.]+:\d+\/)/);
	host.url = match[1];
	host.port = Number(new URL(host.url).port);
	return host;
}

/** Debian's Chromium, headless, with a fresh profile and nothing that reaches out to the network. */
export async function launchBrowser() {
	const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-web-chromium-'));
	const browser = await puppeteer.launch({
		executablePath: process.env.OSTREL_CHROMIUM || '/usr/bin/chromium',
		userDataDir: profile,
		args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
			'--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'],
	});
	const close = browser.close.bind(browser);
	browser.close = async () => {
		await close();
		fs.rmSync(profile, { recursive: true, force: true });
	};
	return browser;
}

/** Opens the host's page and waits until it is connected. */
export async function openPage(browser, host) {
	const page = await browser.newPage();
	await page.setViewport({ width: 1400, height: 800 });
	await page.goto(host.url);
	await page.waitForFunction(() => window.ostrelView && window.ostrelView.isConnected(), { timeout: 30000 });
	return page;
}

/** A raw HTTP request to the host; resolves to {status, body, upgraded, socket}. */
export function request(host, { method = 'GET', path: target = '/', headers = {}, body } = {}) {
	return new Promise((resolve, reject) => {
		const outgoing = http.request({ host: '127.0.0.1', port: host.port, method, path: target, headers: { Host: `127.0.0.1:${host.port}`, ...headers } });
		outgoing.on('response', (response) => {
			let text = '';
			response.on('data', (data) => { text += data; });
			response.on('end', () => resolve({ status: response.statusCode, body: text, upgraded: false }));
		});
		outgoing.on('upgrade', (response, socket) => resolve({ status: response.statusCode, upgraded: true, socket }));
		outgoing.on('error', reject);
		outgoing.end(body);
	});
}

/** Headers of a WebSocket handshake from the given Origin (none when null). */
export function handshakeHeaders(origin) {
	const headers = { Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13', 'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==' };
	if (origin !== null) {
		headers.Origin = origin;
	}
	return headers;
}
