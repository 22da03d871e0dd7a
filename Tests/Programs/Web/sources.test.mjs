// Adding a source through the page's form makes it in the host through the Blueprint node; a malformed string shows
// the host's error and makes nothing; the page's Remove button removes a source through the client.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { launchBrowser, openPage, startHost, waitFor } from './support.mjs';

const sourceCount = (page) => page.evaluate(() => document.querySelectorAll('#sources tbody tr').length);

async function submit(page, text) {
	await page.$eval('#add-source input', (input) => { input.value = ''; });
	await page.type('#add-source input', text);
	await page.evaluate(() => { document.getElementById('add-result').textContent = ''; });
	await page.click('#add-source button');
	await page.waitForFunction(() => document.getElementById('add-result').textContent !== '', { timeout: 30000 });
	return page.$eval('#add-result', (output) => ({ text: output.textContent, error: output.classList.contains('error') }));
}

test('sources are added through the form and removed through the page', async () => {
	const host = await startHost(['--source', '127.0.0.1:0, 1, 127.0.0.1:0']);
	const browser = await launchBrowser();
	try {
		const page = await openPage(browser, host);
		await waitFor('the first source on the page', async () => (await sourceCount(page)) === 1);

		for (const malformed of ['not a connection string', '127.0.0.1:0, 1', '127.0.0.1:99999, 1, 127.0.0.1:0']) {
			const result = await submit(page, malformed);
			assert.ok(result.error, `"${malformed}" is refused`);
			assert.match(result.text, /makes no source; expected "LOCAL, ISUDP, REMOTE"/);
		}
		assert.equal(await sourceCount(page), 1);

		const added = await submit(page, '127.0.0.1:0, 1, 127.0.0.1:0');
		assert.ok(!added.error, added.text);
		await waitFor('the added source on the page', async () => (await sourceCount(page)) === 2);
		await waitFor('the host\'s own line for it', () => host.output.includes(
			'Created source "127.0.0.1:0, 1, 127.0.0.1:0" through the Blueprint node CreateSource (web view)'));

		await page.click('#sources tbody tr:nth-child(2) button');
		await waitFor('the source to go', async () => (await sourceCount(page)) === 1);
		await waitFor('the plug-in to shut it down', () => host.output.includes('OstrelLiveLink: Log: RequestSourceShutdown'));
	} finally {
		await browser.close();
		assert.equal(await host.stop(), 0, host.output);
	}
	// The source left at the end is the first one: the summary lists one source.
	assert.equal(host.output.match(/^ {2}Source /gm).length, 1, host.output);
});
