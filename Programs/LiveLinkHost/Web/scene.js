// The 3D viewport: every subject's stream skeleton and, with a target, its retargeted skeleton beside it, in the
// engine's axes (X forward, Y right, Z up, centimetres).
import * as THREE from '/three/three.module.js';
import { OrbitCamera } from '/orbit.js';

/** Each subject is drawn this far (cm, along Y) from the one before it, so that performers never overlap. */
const SubjectSpacing = 250;
/** The retargeted skeleton stands this far (cm, along Y) beside its stream skeleton. */
const TargetOffset = 110;
const StreamColour = 0x58a6ff;
const TargetColour = 0xf0a35e;

/** Lines from each bone to its parent and a point per bone, whose positions are the bones' component-space ones. */
class SkeletonDrawing {
	constructor(parents, colour) {
		this.parents = parents;
		this.positions = new Float32Array(parents.length * 3);
		this.points = new THREE.Points(new THREE.BufferGeometry(), new THREE.PointsMaterial({ color: colour, size: 4, sizeAttenuation: false }));
		this.points.geometry.setAttribute('position', new THREE.BufferAttribute(this.positions, 3));
		this.segments = new Float32Array(parents.length * 6);
		this.lines = new THREE.LineSegments(new THREE.BufferGeometry(), new THREE.LineBasicMaterial({ color: colour }));
		this.lines.geometry.setAttribute('position', new THREE.BufferAttribute(this.segments, 3));
		this.group = new THREE.Group();
		this.group.add(this.points, this.lines);
		this.hasPose = false;
	}

	/** Sets bone i's position from at(i) = [x, y, z] and redraws. */
	update(at) {
		for (let bone = 0; bone < this.parents.length; ++bone) {
			this.positions.set(at(bone), bone * 3);
		}
		for (let bone = 0; bone < this.parents.length; ++bone) {
			const parent = this.parents[bone] >= 0 ? this.parents[bone] : bone;
			this.segments.set(this.positions.subarray(parent * 3, parent * 3 + 3), bone * 6);
			this.segments.set(this.positions.subarray(bone * 3, bone * 3 + 3), bone * 6 + 3);
		}
		this.points.geometry.attributes.position.needsUpdate = true;
		this.lines.geometry.attributes.position.needsUpdate = true;
		this.points.geometry.computeBoundingSphere();
		this.lines.geometry.computeBoundingSphere();
		this.hasPose = true;
	}

	/** Bone i's position as drawn, relative to the skeleton's own origin. */
	read(bone) {
		return Array.from(this.positions.subarray(bone * 3, bone * 3 + 3));
	}
}

/** Component-space positions of a frame's parent-relative transforms, composed down the hierarchy. */
function composePositions(parents, bones) {
	const count = parents.length;
	const rotations = new Array(count);
	const positions = new Array(count);
	const compose = (bone) => {
		if (positions[bone] !== undefined) {
			return;
		}
		const offset = bone * 7;
		const rotation = new THREE.Quaternion(bones[offset], bones[offset + 1], bones[offset + 2], bones[offset + 3]);
		const translation = new THREE.Vector3(bones[offset + 4], bones[offset + 5], bones[offset + 6]);
		const parent = parents[bone];
		if (parent >= 0 && parent < count && parent !== bone) {
			positions[bone] = null;
			compose(parent);
			// A child relative to its parent: rotated by the parent's rotation, then moved by its position.
			rotations[bone] = rotations[parent].clone().multiply(rotation);
			positions[bone] = translation.applyQuaternion(rotations[parent]).add(positions[parent]);
		} else {
			rotations[bone] = rotation;
			positions[bone] = translation;
		}
	};
	for (let bone = 0; bone < count; ++bone) {
		compose(bone);
	}
	return positions;
}

/**
 * The stream's component space has its up axis along +Y; it is drawn turned so that it stands on the Z-up grid:
 * (x, y, z) at (x, -z, y). This is the inverse turn, for offsets taken from the Z-up target.
 */
function targetOffsetToStream(target, bone, origin) {
	const x = target[bone * 3] - origin[0];
	const y = target[bone * 3 + 1] - origin[1];
	const z = target[bone * 3 + 2] - origin[2];
	return [x, z, -y];
}

export class SkeletonView {
	constructor(container, labels) {
		this.container = container;
		this.labels = labels;
		this.scene = new THREE.Scene();
		this.scene.background = new THREE.Color(0x1b1e23);
		// The engine's axes are left-handed; mirroring Y shows them the right way round in three.js's right-handed space.
		this.engine = new THREE.Group();
		this.engine.scale.set(1, -1, 1);
		this.scene.add(this.engine);
		const grid = new THREE.GridHelper(2000, 40, 0x4d5560, 0x30363d);
		grid.rotation.x = Math.PI / 2;
		this.engine.add(grid, new THREE.AxesHelper(100));
		this.camera = new THREE.PerspectiveCamera(45, 1, 1, 50000);
		this.subjects = new Map();
		this.targetSkeleton = null;
		this.focused = false;
		try {
			this.renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
			container.prepend(this.renderer.domElement);
		} catch (error) {
			this.renderer = null;
		}
		this.orbit = new OrbitCamera(this.camera, this.renderer ? this.renderer.domElement : container);
		const frame = () => {
			this.render();
			requestAnimationFrame(frame);
		};
		requestAnimationFrame(frame);
	}

	/** Rebuilds the subjects from the host's skeleton description, keeping those that stay. */
	setSubjects(description) {
		this.targetSkeleton = description.target;
		const kept = new Set();
		description.subjects.forEach((subject, index) => {
			kept.add(subject.id);
			let entry = this.subjects.get(subject.id);
			if (!entry || entry.bones.length !== subject.bones.length || entry.hadTarget !== (this.targetSkeleton !== null)) {
				if (entry) {
					this.remove(entry);
				}
				entry = this.create(subject);
				this.subjects.set(subject.id, entry);
			}
			entry.group.position.set(0, index * SubjectSpacing, 0);
		});
		for (const entry of [...this.subjects.values()]) {
			if (!kept.has(entry.id)) {
				this.remove(entry);
				this.subjects.delete(entry.id);
			}
		}
	}

	create(subject) {
		const entry = { ...subject, hidden: false, hasDisplacement: true, frameNumber: 0, hadTarget: this.targetSkeleton !== null };
		entry.group = new THREE.Group();
		entry.stream = new SkeletonDrawing(subject.parents, StreamColour);
		entry.stream.group.rotation.x = Math.PI / 2;
		entry.group.add(entry.stream.group);
		if (this.targetSkeleton) {
			entry.target = new SkeletonDrawing(this.targetSkeleton.parents, TargetColour);
			entry.target.group.position.set(0, TargetOffset, 0);
			entry.group.add(entry.target.group);
		}
		entry.label = document.createElement('span');
		entry.label.textContent = subject.name;
		this.labels.append(entry.label);
		this.engine.add(entry.group);
		return entry;
	}

	remove(entry) {
		this.engine.remove(entry.group);
		entry.label.remove();
	}

	/** Shows a frame (from readFrame) on its subject. */
	applyFrame(frame) {
		const entry = this.subjects.get(frame.subjectId);
		if (!entry || frame.bones.length !== entry.bones.length * 7) {
			return;
		}
		entry.frameNumber = frame.frameNumber;
		entry.hasDisplacement = frame.hasDisplacement;
		const targetCount = entry.target ? entry.target.parents.length : 0;
		const target = frame.hasTarget && frame.target.length === targetCount * 3 ? frame.target : null;
		const positions = composePositions(entry.parents, frame.bones);
		if (!frame.hasDisplacement && target) {
			// Only the root's position and the rotations are streamed: the joints are drawn where the retargeted
			// skeleton has the same bones, so that the stream skeleton has the target's proportions.
			const root = positions[0];
			const rootBone = entry.targetBones[0];
			const origin = rootBone >= 0 ? Array.from(target.subarray(rootBone * 3, rootBone * 3 + 3)) : [0, 0, 0];
			entry.stream.update((bone) => {
				const mapped = entry.targetBones[bone];
				if (bone === 0 || mapped < 0) {
					return root.toArray();
				}
				const offset = targetOffsetToStream(target, mapped, origin);
				return [root.x + offset[0], root.y + offset[1], root.z + offset[2]];
			});
		} else {
			entry.stream.update((bone) => positions[bone].toArray());
		}
		if (target) {
			entry.target.update((bone) => Array.from(target.subarray(bone * 3, bone * 3 + 3)));
		}
		if (!this.focused) {
			// The first pose decides where the camera looks: captures rarely stand at the origin.
			this.focused = true;
			this.focus(entry.id);
		}
	}

	setHidden(id, hidden) {
		const entry = this.subjects.get(id);
		if (entry) {
			entry.hidden = hidden;
			entry.group.visible = !hidden;
		}
	}

	/** Turns the camera towards the subject. */
	focus(id) {
		const entry = this.subjects.get(id);
		if (!entry || !entry.stream.hasPose) {
			return;
		}
		// Between the stream's hips and the retargeted skeleton's root, so that both are in view.
		this.scene.updateMatrixWorld();
		const point = entry.stream.group.localToWorld(new THREE.Vector3(...entry.stream.read(0)));
		if (entry.target && entry.target.hasPose) {
			point.lerp(entry.target.group.localToWorld(new THREE.Vector3(...entry.target.read(0))), 0.5);
		}
		this.orbit.focus(point);
	}

	/**
	 * The named bone's position as drawn, in its skeleton's component space (cm): the stream's as the Live Link frame
	 * composes, the target's as the retargeted pose has it. Null when there is no such bone or no pose yet.
	 */
	readBone(subjectName, boneName, which) {
		for (const entry of this.subjects.values()) {
			if (entry.name !== subjectName) {
				continue;
			}
			const drawing = which === 'target' ? entry.target : entry.stream;
			const names = which === 'target' ? (this.targetSkeleton ? this.targetSkeleton.bones : []) : entry.bones;
			const bone = names.indexOf(boneName);
			return drawing && drawing.hasPose && bone >= 0 ? drawing.read(bone) : null;
		}
		return null;
	}

	/** Where the named bone is on the canvas, in pixels from its top left corner; null if it is not drawn. */
	screenPoint(subjectName, boneName, which) {
		const at = this.readBone(subjectName, boneName, which);
		const entry = [...this.subjects.values()].find((candidate) => candidate.name === subjectName);
		if (!at || !entry) {
			return null;
		}
		const drawing = which === 'target' ? entry.target : entry.stream;
		this.scene.updateMatrixWorld();
		const projected = drawing.group.localToWorld(new THREE.Vector3(...at)).project(this.camera);
		return [((projected.x + 1) / 2) * this.container.clientWidth, ((1 - projected.y) / 2) * this.container.clientHeight];
	}

	render() {
		const width = this.container.clientWidth;
		const height = this.container.clientHeight;
		if (this.renderer && (this.renderer.domElement.width !== width || this.renderer.domElement.height !== height)) {
			this.renderer.setSize(width, height, false);
		}
		this.camera.aspect = width / Math.max(1, height);
		this.camera.updateProjectionMatrix();
		this.scene.updateMatrixWorld();
		for (const entry of this.subjects.values()) {
			this.placeLabel(entry, width, height);
		}
		if (this.renderer) {
			this.renderer.render(this.scene, this.camera);
		}
	}

	placeLabel(entry, width, height) {
		const head = entry.bones.indexOf('Head');
		const visible = !entry.hidden && entry.stream.hasPose;
		entry.label.hidden = !visible;
		if (!visible) {
			return;
		}
		const at = entry.stream.group.localToWorld(new THREE.Vector3(...entry.stream.read(head >= 0 ? head : 0)));
		at.z += 25;
		const projected = at.project(this.camera);
		entry.label.style.left = `${((projected.x + 1) / 2) * width}px`;
		entry.label.style.top = `${((1 - projected.y) / 2) * height}px`;
	}
}
