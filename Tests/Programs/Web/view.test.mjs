// The page against a running host and emulator: what it draws is what the host's own frame file composes to, its
// health figures follow the stream, and the screenshot shows something.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { launchBrowser, openPage, outputDir, sourceDir, startEmulator, startHost, waitFor } from './support.mjs';

const Rate = 120;

function multiply(a, b) {
	return [
		a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
		a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
		a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
		a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2],
	];
}

function cross(a, b) {
	return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
}

function rotate(q, v) {
	const t = cross(q, v).map((value) => 2 * value);
	const u = cross(q, t);
	return [v[0] + q[3] * t[0] + u[0], v[1] + q[3] * t[1] + u[1], v[2] + q[3] * t[2] + u[2]];
}

/** Component-space positions of one --frames-out frame, composed down the parents as the engine composes transforms. */
function compose(transforms, parents) {
	const rotations = [];
	const positions = [];
	const at = (bone) => {
		if (positions[bone]) {
			return;
		}
		const [qx, qy, qz, qw, tx, ty, tz] = transforms[bone];
		const parent = parents[bone];
		if (parent < 0) {
			rotations[bone] = [qx, qy, qz, qw];
			positions[bone] = [tx, ty, tz];
			return;
		}
		at(parent);
		rotations[bone] = multiply(rotations[parent], [qx, qy, qz, qw]);
		const moved = rotate(rotations[parent], [tx, ty, tz]);
		positions[bone] = moved.map((value, axis) => value + positions[parent][axis]);
	};
	transforms.forEach((_, bone) => at(bone));
	return positions;
}

/** The Nth (1-based) frame of the subject in the host's frame file, once the host has written it. */
async function recordedFrame(file, subject, number) {
	return waitFor(`frame ${number} of ${subject} in ${file}`, () => {
		let seen = 0;
		for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
			if (line.includes(`"subject": "${subject}"`) && ++seen === number) {
				return JSON.parse(line);
			}
		}
		return null;
	});
}

test('the page draws both performers as the host receives them, with their health', async () => {
	const framesPath = path.join(outputDir, 'web-view-frames.jsonl');
	// The demo's take for both performers, as ./run.sh streams it; its screenshot is the one the README shows.
	const take = path.join(sourceDir, 'Programs/VelcastEmulator/Data/01_01.bvh');
	const emulator = await startEmulator(['--bvh', take, '--avatar', 'Performer1', '--bvh', take, '--avatar', 'Performer2',
		'--scale', '5.6', '--rate', String(Rate), '--displacement']);
	const host = await startHost(['--source', `0.0.0.0:0, 0, ${emulator.endpoint}`, '--frames-out', framesPath,
		'--target', path.join(sourceDir, 'Tests/Data/idle.glb'), '--bone-prefix', 'Avatar_']);
	const browser = await launchBrowser();
	try {
		const page = await openPage(browser, host);
		await page.waitForFunction(() => {
			const names = window.ostrelView.subjectNames();
			return names.length === 2 && names.every((name) => window.ostrelView.readBone(name, 'Hips'));
		}, { timeout: 30000 });
		assert.deepEqual((await page.evaluate(() => window.ostrelView.subjectNames())).sort(), ['Performer1', 'Performer2']);

		for (const subject of ['Performer1', 'Performer2']) {
			// Read in one step, so that the bones and the frame number belong to the same frame.
			const drawn = await page.evaluate((name) => ({
				frame: window.ostrelView.frameNumber(name),
				hips: window.ostrelView.readBone(name, 'Hips'),
				hand: window.ostrelView.readBone(name, 'LeftHand'),
				target: window.ostrelView.readBone(name, 'Avatar_Hips', 'target'),
				skeleton: window.ostrelView.skeleton(name),
			}), subject);
			const recorded = await recordedFrame(framesPath, subject, drawn.frame);
			const positions = compose(recorded.transforms, drawn.skeleton.parents);
			for (const [bone, drawnAt] of [['Hips', drawn.hips], ['LeftHand', drawn.hand]]) {
				const expected = positions[drawn.skeleton.bones.indexOf(bone)];
				drawnAt.forEach((value, axis) => assert.ok(Math.abs(value - expected[axis]) < 0.1,
					`${subject} ${bone} drawn at ${drawnAt}, composed from frame ${drawn.frame} at ${expected}`));
			}
			assert.ok(drawn.target, `${subject} has a retargeted skeleton`);
		}

		const state = await waitFor('health figures near the emulator rate', () => page.evaluate((rate) => {
			const current = window.ostrelView.state();
			const healthy = current && current.subjects.length === 2 && current.subjects.every((subject) =>
				Math.abs(subject.rate - rate) < rate * 0.15 && subject.jitterP50 !== null && subject.jitterP99 !== null
				&& !subject.stalled && subject.nonFinite === 0 && subject.history.length === 20);
			return healthy ? current : null;
		}, Rate));
		assert.equal(state.sources.length, 1);
		assert.equal(state.sources[0].valid, true);

		const screenshot = path.join(outputDir, 'web-view.png');
		await page.screenshot({ path: screenshot });
		assert.ok(fs.statSync(screenshot).size > 10000);
		// The 3D view itself is not blank: many pixels differ from its background.
		const drawnPixels = await page.evaluate(() => {
			const source = document.querySelector('#viewport canvas');
			const canvas = document.createElement('canvas');
			canvas.width = source.width;
			canvas.height = source.height;
			const context = canvas.getContext('2d');
			context.drawImage(source, 0, 0);
			const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
			let count = 0;
			for (let index = 0; index < pixels.length; index += 4) {
				count += Math.abs(pixels[index] - 0x1b) + Math.abs(pixels[index + 1] - 0x1e) + Math.abs(pixels[index + 2] - 0x23) > 30 ? 1 : 0;
			}
			return count;
		});
		assert.ok(drawnPixels > 2000, `only ${drawnPixels} pixels drawn`);
	} finally {
		await browser.close();
		assert.equal(await host.stop(), 0, host.output);
		await emulator.stop();
	}
});
