// The capture stream's skeleton. EOstrelBones lists its 59 bones in packet order, then Invalid, whose value is the
// bone count: every per-bone array of the plug-in has 59 entries indexed by this value. No value may change, because
// packet bodies list the bones in this order and the parent table refers to bones by value. The enumeration carries
// no comment of its own: a comment above UENUM would become its tooltip in the editor, where only the two
// enumerator tooltips below belong.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "BoneLists.generated.h"

UENUM(BlueprintType)
enum class EOstrelBones : uint8
{
	// The order is important
	Hips = 0,
	// Hips must be 0, never can be changed
	RightUpLeg,
	RightLeg,
	RightFoot,
	LeftUpLeg,
	LeftLeg,
	LeftFoot,
	Spine,
	Spine1,
	Spine2,
	Spine3,
	Neck,
	Head,
	RightShoulder,
	RightArm,
	RightForeArm,
	RightHand,
	RightHandThumb1,
	RightHandThumb2,
	RightHandThumb3,
	RightInHandIndex,
	RightHandIndex1,
	RightHandIndex2,
	RightHandIndex3,
	RightInHandMiddle,
	RightHandMiddle1,
	RightHandMiddle2,
	RightHandMiddle3,
	RightInHandRing,
	RightHandRing1,
	RightHandRing2,
	RightHandRing3,
	RightInHandPinky,
	RightHandPinky1,
	RightHandPinky2,
	RightHandPinky3,
	LeftShoulder,
	LeftArm,
	LeftForeArm,
	LeftHand,
	LeftHandThumb1,
	LeftHandThumb2,
	LeftHandThumb3,
	LeftInHandIndex,
	LeftHandIndex1,
	LeftHandIndex2,
	LeftHandIndex3,
	LeftInHandMiddle,
	LeftHandMiddle1,
	LeftHandMiddle2,
	LeftHandMiddle3,
	LeftInHandRing,
	LeftHandRing1,
	LeftHandRing2,
	LeftHandRing3,
	LeftInHandPinky,
	LeftHandPinky1,
	LeftHandPinky2,
	LeftHandPinky3,
	Invalid
};

namespace OstrelBones
{
	/** The number of bones of the stream's skeleton. */
	constexpr int32 Count = int32(EOstrelBones::Invalid);

	/** Parent of each bone by value; -1 for Hips, the root. Every parent is lower than its child. */
	extern OSTRELLIVELINKRUNTIME_API const int32 Parents[Count];

	/**
	 * Reads the bone names from reflection, once for the process; later calls do nothing. The module calls it at
	 * start-up on the game thread, so that no later call of GetBoneName looks anything up.
	 */
	OSTRELLIVELINKRUNTIME_API void ResolveBoneNames();

	/**
	 * The bone's name as registered with reflection, without the enumeration's qualifier ("RightUpLeg" for 1).
	 * Empty (None) when the enumeration is not registered. Safe on any thread once ResolveBoneNames has run.
	 */
	OSTRELLIVELINKRUNTIME_API FName GetBoneName(uint8 BoneValue);
}
