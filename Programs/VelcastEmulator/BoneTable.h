#pragma once

#include <array>
#include <cstdint>

namespace VelcastEmulator
{
	/** Number of bones in every packet body. */
	constexpr int32_t BoneCount = 59;

	/** Body-order indices of the bones that the code names; FBoneTable::FindBone finds any other. */
	enum class EBone : int32_t
	{
		Hips = 0,
		Spine = 7,
		Spine1 = 8,
		Spine2 = 9,
		Spine3 = 10,
		Neck = 11,
		Head = 12,
		RightShoulder = 13,
		LeftShoulder = 36,
	};

	/**
	 * The 59-bone skeleton of the capture stream: names and parents in body order, and the ordinary humanoid chain
	 * that the motion is expressed in.
	 */
	struct FBoneTable
	{
		/** Bone names in body order, "Hips" first. */
		static const std::array<const char*, BoneCount> Names;

		/** Published parent of each bone (-1 for Hips); the shoulders hang off Hips. */
		static const std::array<int32_t, BoneCount> Parents;

		/**
		 * Parent of each bone in a humanoid mesh chain, which is what rotations are sent relative to: equal to
		 * Parents except that Neck, RightShoulder and LeftShoulder hang off Spine2 (Spine3 is always sent as
		 * identity, so meshes with three or four spine bones compose the same). Every entry is below its index.
		 */
		static const std::array<int32_t, BoneCount> ChainParents;

		/** Index of the bone named Name (exact match), or -1. */
		static int32_t FindBone(const char* Name);
	};
}
