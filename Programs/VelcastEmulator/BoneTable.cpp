/*
 * Holds the bone tables that share one index order, and the search by name. A bone's name, parent
 * and chain parent stand at the same index, so adding or moving a bone means changing the tables
 * and EBone together.
 */
#include "BoneTable.h"

#include <cstring>

namespace VelcastEmulator
{
	const std::array<const char*, BoneCount> FBoneTable::Names = {
		"Hips",
		"RightUpLeg", "RightLeg", "RightFoot",
		"LeftUpLeg", "LeftLeg", "LeftFoot",
		"Spine", "Spine1", "Spine2", "Spine3", "Neck", "Head",
		"RightShoulder", "RightArm", "RightForeArm", "RightHand",
		"RightHandThumb1", "RightHandThumb2", "RightHandThumb3",
		"RightInHandIndex", "RightHandIndex1", "RightHandIndex2", "RightHandIndex3",
		"RightInHandMiddle", "RightHandMiddle1", "RightHandMiddle2", "RightHandMiddle3",
		"RightInHandRing", "RightHandRing1", "RightHandRing2", "RightHandRing3",
		"RightInHandPinky", "RightHandPinky1", "RightHandPinky2", "RightHandPinky3",
		"LeftShoulder", "LeftArm", "LeftForeArm", "LeftHand",
		"LeftHandThumb1", "LeftHandThumb2", "LeftHandThumb3",
		"LeftInHandIndex", "LeftHandIndex1", "LeftHandIndex2", "LeftHandIndex3",
		"LeftInHandMiddle", "LeftHandMiddle1", "LeftHandMiddle2", "LeftHandMiddle3",
		"LeftInHandRing", "LeftHandRing1", "LeftHandRing2", "LeftHandRing3",
		"LeftInHandPinky", "LeftHandPinky1", "LeftHandPinky2", "LeftHandPinky3",
	};

	// Each row starts with the bone a chain hangs from; the other entries point to the bone just
	// before. RightHandThumb1 (17) hangs from RightHand (16).
	const std::array<int32_t, BoneCount> FBoneTable::Parents = {
		-1,
		0, 1, 2,
		0, 4, 5,
		0, 7, 8, 9, 10, 11,
		0, 13, 14, 15,
		16, 17, 18,
		16, 20, 21, 22,
		16, 24, 25, 26,
		16, 28, 29, 30,
		16, 32, 33, 34,
		0, 36, 37, 38,
		39, 40, 41,
		39, 43, 44, 45,
		39, 47, 48, 49,
		39, 51, 52, 53,
		39, 55, 56, 57,
	};

	// Changes three entries of the copy: Neck from 10 to 9, and both shoulders from 0 to 9.
	const std::array<int32_t, BoneCount> FBoneTable::ChainParents = [] {
		std::array<int32_t, BoneCount> Result = FBoneTable::Parents;
		Result[static_cast<int32_t>(EBone::Neck)] = static_cast<int32_t>(EBone::Spine2);
		Result[static_cast<int32_t>(EBone::RightShoulder)] = static_cast<int32_t>(EBone::Spine2);
		Result[static_cast<int32_t>(EBone::LeftShoulder)] = static_cast<int32_t>(EBone::Spine2);
		return Result;
	}();

	int32_t FBoneTable::FindBone(const char* Name)
	{
		for (int32_t Index = 0; Index < BoneCount; ++Index)
		{
			// The comparison is case-sensitive and Name must not be null. "RightHandIndex1" gives
			// 21, "righthandindex1" gives -1.
			if (std::strcmp(Names[Index], Name) == 0)
			{
				return Index;
			}
		}
		return -1;
	}
}
