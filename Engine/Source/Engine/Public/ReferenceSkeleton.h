// Stands for the engine's ReferenceSkeleton.h: a skeleton's bone names, hierarchy and reference (rest) pose.
#pragma once

#include "CoreMinimal.h"

/** One bone of a reference skeleton: its name and the index of its parent (INDEX_NONE for the root). */
struct FMeshBoneInfo
{
	FName Name;
	int32 ParentIndex = INDEX_NONE;

	FMeshBoneInfo() = default;
	FMeshBoneInfo(const FName& InName, int32 InParentIndex) : Name(InName), ParentIndex(InParentIndex)
	{
	}
};

/**
 * The bones of a skeletal mesh in mesh order: bone 0 is the single root, and every other bone's parent comes before
 * it. Each bone has a unique name (compared as engine names, ignoring case) and a reference transform relative to
 * its parent, in centimetres. Built with FReferenceSkeletonModifier; a plain value once built.
 */
struct ENGINE_API FReferenceSkeleton
{
public:
	/** The number of bones. */
	FORCEINLINE int32 GetNum() const { return RefBoneInfo.Num(); }
	FORCEINLINE bool IsValidIndex(int32 BoneIndex) const { return RefBoneInfo.IsValidIndex(BoneIndex); }

	/** The index of the bone of that name, or INDEX_NONE (also for None). */
	int32 FindBoneIndex(const FName& BoneName) const;

	/** The bone's name; BoneIndex must be valid. */
	FName GetBoneName(int32 BoneIndex) const { return RefBoneInfo[BoneIndex].Name; }

	/** The bone's parent index, INDEX_NONE for the root; BoneIndex must be valid. */
	int32 GetParentIndex(int32 BoneIndex) const { return RefBoneInfo[BoneIndex].ParentIndex; }

	/** Every bone's reference transform relative to its parent, in bone order. */
	const TArray<FTransform>& GetRefBonePose() const { return RefBonePose; }
	const TArray<FMeshBoneInfo>& GetRefBoneInfo() const { return RefBoneInfo; }

	/** Removes every bone. */
	void Empty();

private:
	friend struct FReferenceSkeletonModifier;

	TArray<FMeshBoneInfo> RefBoneInfo;
	TArray<FTransform> RefBonePose;
	TMap<FName, int32> NameToIndex;
};

/**
 * Appends bones to a reference skeleton. Adding a bone out of order (a parent that is not already in the skeleton,
 * a second root), a None name or a name already used is a programming error and asserts.
 */
struct ENGINE_API FReferenceSkeletonModifier
{
public:
	explicit FReferenceSkeletonModifier(FReferenceSkeleton& InRefSkeleton) : RefSkeleton(InRefSkeleton)
	{
	}

	/** Appends a bone with its reference transform relative to its parent; returns its index. */
	int32 Add(const FMeshBoneInfo& BoneInfo, const FTransform& BonePose);
	int32 Add(const FName& BoneName, int32 ParentIndex, const FTransform& BonePose)
	{
		return Add(FMeshBoneInfo(BoneName, ParentIndex), BonePose);
	}

	/** Replaces the reference transform of an existing bone. */
	void UpdateRefPoseTransform(int32 BoneIndex, const FTransform& BonePose);

	const FReferenceSkeleton& GetReferenceSkeleton() const { return RefSkeleton; }

private:
	FReferenceSkeleton& RefSkeleton;
};
