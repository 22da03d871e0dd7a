// Stands for the engine's BonePose.h: compact poses (bone-local transforms) and their component-space form.
#pragma once

#include "CoreMinimal.h"
#include "BoneContainer.h"
#include "BoneIndices.h"

/**
 * A pose of the bones a bone container requires: one transform per compact bone, each relative to the bone's
 * parent. The container is referenced, not owned, and must outlive the pose. Used by one thread at a time.
 */
template <typename InAllocator>
struct FBaseCompactPose
{
public:
	typedef TArray<FTransform, InAllocator> FBoneArray;

	/** Points the pose at a container and sizes it to the container's bones, all identity. */
	void SetBoneContainer(const FBoneContainer* InBoneContainer)
	{
		check(InBoneContainer != nullptr);
		BoneContainer = InBoneContainer;
		Bones.Reset();
		Bones.SetNum(BoneContainer->GetNumBones());
	}

	/** Sets every bone to its reference transform. The pose must have a container. */
	void ResetToRefPose() { ResetToRefPose(GetBoneContainer()); }

	/** Sets every bone to its reference transform in RequiredBones (sized to it, container unchanged). */
	void ResetToRefPose(const FBoneContainer& RequiredBones)
	{
		const int32 NumBones = RequiredBones.GetNumBones();
		Bones.Reset();
		Bones.Reserve(NumBones);
		for (FCompactPoseBoneIndex BoneIndex(0); BoneIndex < NumBones; ++BoneIndex)
		{
			Bones.Add(RequiredBones.GetRefPoseTransform(BoneIndex));
		}
	}

	/** The bone's transform relative to its parent; BoneIndex must be valid. */
	FORCEINLINE FTransform& operator[](const FCompactPoseBoneIndex& BoneIndex) { return Bones[BoneIndex.GetInt()]; }
	FORCEINLINE const FTransform& operator[](const FCompactPoseBoneIndex& BoneIndex) const
	{
		return Bones[BoneIndex.GetInt()];
	}

	FORCEINLINE int32 GetNumBones() const { return Bones.Num(); }
	FORCEINLINE bool IsValidIndex(const FCompactPoseBoneIndex& BoneIndex) const
	{
		return Bones.IsValidIndex(BoneIndex.GetInt());
	}
	/** Whether the pose has a container. */
	FORCEINLINE bool IsValid() const { return BoneContainer != nullptr; }

	/** The container; the pose must have one. */
	const FBoneContainer& GetBoneContainer() const
	{
		checkf(BoneContainer != nullptr, TEXT("The pose has no bone container"));
		return *BoneContainer;
	}

	/** The bone's parent in the compact numbering, or INDEX_NONE for the root. */
	FCompactPoseBoneIndex GetParentBoneIndex(const FCompactPoseBoneIndex& BoneIndex) const
	{
		return GetBoneContainer().GetParentBoneIndex(BoneIndex);
	}

	/** The bone's reference transform relative to its parent. */
	const FTransform& GetRefPose(const FCompactPoseBoneIndex& BoneIndex) const
	{
		return GetBoneContainer().GetRefPoseTransform(BoneIndex);
	}

	const FBoneArray& GetBones() const { return Bones; }

protected:
	FBoneArray Bones;
	const FBoneContainer* BoneContainer = nullptr;
};

/** The pose that animation evaluation fills. */
struct FCompactPose : public FBaseCompactPose<FDefaultAllocator>
{
};

/**
 * A pose in component space: each bone's transform relative to the mesh component, composed from its local
 * transform and its parent's component-space transform (local * parent). Computed in full by InitPose.
 */
template <typename PoseType>
struct FCSPose
{
public:
	/** Composes every bone of InPose, parents first. InPose's container must outlive this object. */
	void InitPose(const PoseType& InPose)
	{
		BoneContainer = &InPose.GetBoneContainer();
		const int32 NumBones = InPose.GetNumBones();
		ComponentSpaceTransforms.Reset();
		ComponentSpaceTransforms.Reserve(NumBones);
		for (FCompactPoseBoneIndex BoneIndex(0); BoneIndex < NumBones; ++BoneIndex)
		{
			const FCompactPoseBoneIndex ParentIndex = InPose.GetParentBoneIndex(BoneIndex);
			ComponentSpaceTransforms.Add(ParentIndex.IsValid()
				? InPose[BoneIndex] * ComponentSpaceTransforms[ParentIndex.GetInt()]
				: InPose[BoneIndex]);
		}
	}

	/** The bone's transform in component space; BoneIndex must be valid. */
	const FTransform& GetComponentSpaceTransform(const FCompactPoseBoneIndex& BoneIndex) const
	{
		return ComponentSpaceTransforms[BoneIndex.GetInt()];
	}

	FORCEINLINE int32 GetNumBones() const { return ComponentSpaceTransforms.Num(); }
	const TArray<FTransform>& GetTransforms() const { return ComponentSpaceTransforms; }
	const FBoneContainer* GetBoneContainer() const { return BoneContainer; }

private:
	TArray<FTransform> ComponentSpaceTransforms;
	const FBoneContainer* BoneContainer = nullptr;
};
