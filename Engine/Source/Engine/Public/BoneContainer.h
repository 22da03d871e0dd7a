// Stands for the engine's BoneContainer.h: the bones that one animation evaluation of a mesh works on.
#pragma once

#include "CoreMinimal.h"
#include "BoneIndices.h"
#include "ReferenceSkeleton.h"

/**
 * The set of mesh bones an evaluation requires (its level of detail), kept in skeleton order and numbered 0..N-1:
 * the compact pose numbering. It answers the lookups between bone names, mesh indices and compact indices. Every
 * lookup answers INDEX_NONE for a bone that does not exist, an index out of range, or a mesh bone that is not
 * required. The container holds its own copy of the reference skeleton. A plain value; once built it is only read,
 * so any number of threads may read it at once.
 */
struct ENGINE_API FBoneContainer
{
public:
	/** An empty container: no skeleton, no bones. */
	FBoneContainer() = default;

	/** Every bone of the skeleton is required: compact and mesh numberings coincide. */
	explicit FBoneContainer(const FReferenceSkeleton& InRefSkeleton);

	/**
	 * The bones of InRequiredBones (mesh indices, any order, duplicates allowed) are required. A required bone's
	 * ancestors are added when missing, since a pose needs every parent of its bones. An index outside the skeleton
	 * is a programming error and asserts.
	 */
	FBoneContainer(const FReferenceSkeleton& InRefSkeleton, const TArray<int32>& InRequiredBones);

	/** Whether the container has a skeleton with at least one bone. */
	bool IsValid() const { return CompactToMesh.Num() > 0; }

	/** The number of required bones: the size of a compact pose. */
	FORCEINLINE int32 GetNumBones() const { return CompactToMesh.Num(); }

	/** The mesh indices of the required bones, ascending; entry i is compact bone i. */
	const TArray<int32>& GetBoneIndicesArray() const { return CompactToMesh; }

	const FReferenceSkeleton& GetReferenceSkeleton() const { return RefSkeleton; }

	/** The mesh index of the skeleton's bone of that name (required or not), or INDEX_NONE. */
	int32 GetPoseBoneIndexForBoneName(const FName& BoneName) const;

	/** The parent of a mesh bone in the mesh numbering, or INDEX_NONE for the root or an invalid index. */
	int32 GetParentBoneIndex(const int32 MeshBoneIndex) const;

	/** The parent of a compact bone in the compact numbering, or INDEX_NONE for the root or an invalid index. */
	FCompactPoseBoneIndex GetParentBoneIndex(const FCompactPoseBoneIndex& BoneIndex) const;

	/** The compact index of a mesh bone, or INDEX_NONE when the bone is not required (or does not exist). */
	FCompactPoseBoneIndex MakeCompactPoseIndex(const FMeshPoseBoneIndex& MeshIndex) const;

	/** The mesh index of a compact bone. BoneIndex must be a valid compact index: there is no range check. */
	FMeshPoseBoneIndex MakeMeshPoseIndex(const FCompactPoseBoneIndex& BoneIndex) const
	{
		return FMeshPoseBoneIndex(CompactToMesh[BoneIndex.GetInt()]);
	}

	/** The reference transform, relative to its parent, of a compact bone; BoneIndex must be valid. */
	const FTransform& GetRefPoseTransform(const FCompactPoseBoneIndex& BoneIndex) const;

private:
	void Initialize(TArray<int32> RequiredBones);

	FReferenceSkeleton RefSkeleton;
	TArray<int32> CompactToMesh;
	TArray<int32> MeshToCompact;
	TArray<int32> CompactParents;
};
