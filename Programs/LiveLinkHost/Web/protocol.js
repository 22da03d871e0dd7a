// Reads the host's binary frame message (docs/web-view-protocol.md): little-endian, a 16-byte header, then per
// stream bone a rotation (x, y, z, w) and a parent-relative translation in cm, then per target bone a position.

export const FrameMessageType = 1;
const HasTarget = 1;
const HasDisplacement = 2;
const HeaderSize = 16;

/** The frame in the message, or null when it is not a frame message or is cut short. */
export function readFrame(buffer) {
	if (buffer.byteLength < HeaderSize) {
		return null;
	}
	const view = new DataView(buffer);
	if (view.getUint8(0) !== FrameMessageType) {
		return null;
	}
	const flags = view.getUint8(1);
	const boneCount = view.getUint16(2, true);
	const targetCount = view.getUint16(12, true);
	if (buffer.byteLength < HeaderSize + boneCount * 28 + targetCount * 12) {
		return null;
	}
	const bones = new Float32Array(boneCount * 7);
	for (let index = 0; index < bones.length; ++index) {
		bones[index] = view.getFloat32(HeaderSize + index * 4, true);
	}
	const targetStart = HeaderSize + boneCount * 28;
	const target = new Float32Array(targetCount * 3);
	for (let index = 0; index < target.length; ++index) {
		target[index] = view.getFloat32(targetStart + index * 4, true);
	}
	return {
		subjectId: view.getUint32(4, true),
		frameNumber: view.getUint32(8, true),
		hasTarget: (flags & HasTarget) !== 0,
		hasDisplacement: (flags & HasDisplacement) !== 0,
		bones,
		target,
	};
}
