// The page: connects to the host's channel, keeps the 3D view and the panels up to date, and sends the add and
// remove requests. Every text from the host is set as text, never parsed as HTML.
import { readFrame } from '/protocol.js';
import { SkeletonView } from '/scene.js';

const view = new SkeletonView(document.getElementById('viewport'), document.getElementById('labels'));
const connection = document.getElementById('connection');
const notice = document.getElementById('notice');
const subjectRows = new Map();
const sourceRows = new Map();
let latestState = null;
let connected = false;

function cell(row, className) {
	const element = row.insertCell();
	if (className) {
		element.className = className;
	}
	return element;
}

function button(text, onClick) {
	const element = document.createElement('button');
	element.type = 'button';
	element.textContent = text;
	element.addEventListener('click', onClick);
	return element;
}

function format(value, digits) {
	return value === null || value === undefined ? '–' : value.toFixed(digits);
}

function sparkline(values) {
	const namespace = 'http://www.w3.org/2000/svg';
	const svg = document.createElementNS(namespace, 'svg');
	svg.setAttribute('class', 'sparkline');
	svg.setAttribute('width', '80');
	svg.setAttribute('height', '18');
	const line = document.createElementNS(namespace, 'polyline');
	const top = Math.max(1, ...values.map((value) => value || 0));
	const step = 80 / Math.max(1, values.length - 1);
	line.setAttribute('points', values.map((value, index) => `${(index * step).toFixed(1)},${(17 - ((value || 0) / top) * 16).toFixed(1)}`).join(' '));
	svg.append(line);
	return svg;
}

function subjectRow(subject) {
	let row = subjectRows.get(subject.id);
	if (row) {
		return row;
	}
	row = document.querySelector('#subjects tbody').insertRow();
	row.parts = {
		name: cell(row), frames: cell(row, 'number'), rate: cell(row, 'number'), jitter: cell(row, 'number'),
		age: cell(row, 'number'), nonFinite: cell(row, 'number'), source: cell(row), actions: cell(row),
	};
	const hide = button('Hide', () => {
		const hidden = !row.classList.contains('hidden-subject');
		row.classList.toggle('hidden-subject', hidden);
		hide.textContent = hidden ? 'Show' : 'Hide';
		view.setHidden(subject.id, hidden);
	});
	row.parts.actions.append(hide, button('Focus', () => view.focus(subject.id)));
	subjectRows.set(subject.id, row);
	return row;
}

function showSubjects(state) {
	const names = new Map([...view.subjects.values()].map((entry) => [entry.id, entry]));
	const present = new Set();
	for (const subject of state.subjects) {
		const entry = names.get(subject.id);
		if (!entry) {
			continue;
		}
		present.add(subject.id);
		const row = subjectRow(subject);
		const cells = row.parts;
		cells.name.textContent = entry.name;
		if (subject.stalled) {
			const mark = document.createElement('span');
			mark.className = 'stalled';
			mark.textContent = ' stalled';
			cells.name.append(mark);
		}
		cells.frames.textContent = subject.frames.toLocaleString('en-US');
		cells.rate.textContent = format(subject.rate, 1);
		cells.rate.append(sparkline(subject.history));
		cells.jitter.textContent = `${format(subject.jitterP50, 2)} / ${format(subject.jitterP99, 2)}`;
		cells.age.textContent = subject.age === null ? '–' : `${Math.round(subject.age * 1000)} ms`;
		cells.nonFinite.textContent = String(subject.nonFinite);
		const source = (state.sources || []).find((candidate) => candidate.guid === entry.source);
		cells.source.textContent = source ? source.machine : entry.source;
		cells.source.title = entry.source;
	}
	for (const [id, row] of subjectRows) {
		if (!present.has(id)) {
			row.remove();
			subjectRows.delete(id);
		}
	}
	const rotationsOnly = state.subjects.filter((subject) => subject.frames > 0 && !subject.displacement && names.has(subject.id));
	notice.hidden = rotationsOnly.length === 0;
	notice.textContent = rotationsOnly.length === 0 ? '' :
		`${rotationsOnly.map((subject) => names.get(subject.id).name).join(', ')}: only rotations are streamed (no displacement), so the stream skeleton ` +
		(view.targetSkeleton ? 'is drawn with the proportions of the retargeted skeleton.' : 'has no bone lengths to draw.');
}

function showSources(sources) {
	const present = new Set();
	for (const source of sources) {
		present.add(source.guid);
		let row = sourceRows.get(source.guid);
		if (!row) {
			row = document.querySelector('#sources tbody').insertRow();
			row.dataset.guid = source.guid;
			row.parts = { type: cell(row), machine: cell(row), status: cell(row), valid: cell(row), actions: cell(row) };
			row.parts.actions.append(button('Remove', () => removeSource(source.guid)));
			sourceRows.set(source.guid, row);
		}
		row.parts.type.textContent = source.type;
		row.parts.machine.textContent = source.machine;
		row.parts.status.textContent = source.shuttingDown ? `${source.status} (shutting down)` : source.status;
		row.parts.valid.textContent = source.valid ? 'valid' : 'not valid';
		row.parts.valid.className = source.valid ? '' : 'invalid';
	}
	for (const [guid, row] of sourceRows) {
		if (!present.has(guid)) {
			row.remove();
			sourceRows.delete(guid);
		}
	}
}

function showLog(entries) {
	const list = document.getElementById('log');
	list.replaceChildren(...entries.map((entry) => {
		const item = document.createElement('li');
		item.className = entry.verbosity;
		item.textContent = entry.text;
		if (entry.count > 1) {
			const repeat = document.createElement('span');
			repeat.className = 'repeat';
			repeat.textContent = ` … repeated ${(entry.count - 1).toLocaleString('en-US')} times`;
			item.append(repeat);
		}
		return item;
	}));
}

async function post(path, body) {
	const response = await fetch(path, { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body });
	const answer = await response.json().catch(() => ({ error: `The host answered ${response.status}` }));
	return { ok: response.ok, text: answer.message || answer.error || '' };
}

async function removeSource(guid) {
	const result = await post('/api/sources/remove', guid);
	showResult(result);
}

function showResult(result) {
	const output = document.getElementById('add-result');
	output.className = result.ok ? '' : 'error';
	output.textContent = result.text;
}

document.getElementById('add-source').addEventListener('submit', async (event) => {
	event.preventDefault();
	const input = event.target.elements.connection;
	showResult(await post('/api/sources', input.value));
});

function connect() {
	const socket = new WebSocket(`ws://${location.host}/ws`);
	socket.binaryType = 'arraybuffer';
	socket.addEventListener('open', () => {
		connected = true;
		connection.textContent = `Connected to ${location.host}`;
	});
	socket.addEventListener('message', (event) => {
		if (typeof event.data !== 'string') {
			const frame = readFrame(event.data);
			if (frame) {
				view.applyFrame(frame);
			}
			return;
		}
		const message = JSON.parse(event.data);
		if (message.type === 'subjects') {
			view.setSubjects(message);
		} else if (message.type === 'state') {
			latestState = message;
			showSubjects(message);
			showSources(message.sources);
			showLog(message.log);
		}
	});
	socket.addEventListener('close', () => {
		connected = false;
		connection.textContent = 'Disconnected from the host; trying again…';
		setTimeout(connect, 1000);
	});
}

// What the page's own tests read back: the scene as drawn and the latest figures.
window.ostrelView = {
	isConnected: () => connected,
	hasRenderer: () => view.renderer !== null,
	subjectNames: () => [...view.subjects.values()].map((entry) => entry.name),
	frameNumber: (name) => ([...view.subjects.values()].find((entry) => entry.name === name) || {}).frameNumber,
	readBone: (subject, bone, which = 'stream') => view.readBone(subject, bone, which),
	screenPoint: (subject, bone, which = 'stream') => view.screenPoint(subject, bone, which),
	skeleton: (name) => {
		const entry = [...view.subjects.values()].find((candidate) => candidate.name === name);
		return entry ? { bones: entry.bones, parents: entry.parents } : null;
	},
	state: () => latestState,
};

connect();
