#pragma once

#include "BoneTable.h"
#include "RotationMatrix.h"

#include <array>

namespace VelcastEmulator
{
	/**
	 * The values one packet body carries, in the stream's own right-handed Y-up frame: per bone a position and a
	 * rotation triple (A, B, C) in degrees standing for Ry(A) * Rx(B) * Rz(C) relative to the bone's chain parent
	 * (FBoneTable::ChainParents), plus the reference block.
	 */
	struct FStreamPose
	{
		/** Reference block: the root position and rotation of the take's reference (first) frame. */
		FTriple ReferencePosition{};
		FTriple ReferenceRotation{};

		/** Index 0: the root's position; other indices: the bone's position relative to the root, same axes. */
		std::array<FTriple, BoneCount> Positions{};

		/** Rotation triples in degrees, index 0 absolute, the others relative to the chain parent. */
		std::array<FTriple, BoneCount> Rotations{};
	};
}
