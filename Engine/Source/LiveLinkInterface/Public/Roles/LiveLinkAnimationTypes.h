// Stands for the engine's Roles/LiveLinkAnimationTypes.h: the static data and frames of an animation subject.
#pragma once

#include "CoreMinimal.h"
#include "LiveLinkTypes.h"

/**
 * A skeleton: bone names and, per bone, the index of its parent (negative for a root). PropertyNames, inherited,
 * names the curves whose values the frames carry.
 */
struct LIVELINKINTERFACE_API FLiveLinkSkeletonStaticData : public FLiveLinkBaseStaticData
{
	DECLARE_STANDIN_DERIVED_STRUCT(FLiveLinkSkeletonStaticData, FLiveLinkBaseStaticData)

public:
	void SetBoneNames(const TArray<FName>& InBoneNames) { BoneNames = InBoneNames; }
	const TArray<FName>& GetBoneNames() const { return BoneNames; }
	/** Takes the parents by value, as the engine's declaration does. */
	void SetBoneParents(const TArray<int32> InBoneParents) { BoneParents = InBoneParents; }
	const TArray<int32>& GetBoneParents() const { return BoneParents; }
	/** The index of the first bone whose parent is negative, or INDEX_NONE when there is none. */
	int32 FindRootBone() const;

	TArray<FName> BoneNames;
	TArray<int32> BoneParents;
};

/** One pose of an animation subject. */
struct LIVELINKINTERFACE_API FLiveLinkAnimationFrameData : public FLiveLinkBaseFrameData
{
	DECLARE_STANDIN_DERIVED_STRUCT(FLiveLinkAnimationFrameData, FLiveLinkBaseFrameData)

public:
	/** One transform per bone, in the order of the static data's BoneNames, each relative to its parent bone. */
	TArray<FTransform> Transforms;
};
