/*
 * Selects the skeleton bones a pose needs and numbers them densely in skeleton order. Both
 * constructors end in Initialize, which builds the mesh-to-compact, compact-to-mesh and parent
 * tables that the lookups read. Parent and compact lookups give INDEX_NONE for an index out of
 * range, whereas GetRefPoseTransform requires a valid compact index.
 */
#include "BoneContainer.h"

FBoneContainer::FBoneContainer(const FReferenceSkeleton& InRefSkeleton) : RefSkeleton(InRefSkeleton)
{
	TArray<int32> AllBones;
	AllBones.Reserve(RefSkeleton.GetNum());
	for (int32 BoneIndex = 0; BoneIndex < RefSkeleton.GetNum(); ++BoneIndex)
	{
		AllBones.Add(BoneIndex);
	}
	Initialize(MoveTemp(AllBones));
}

FBoneContainer::FBoneContainer(const FReferenceSkeleton& InRefSkeleton, const TArray<int32>& InRequiredBones)
	: RefSkeleton(InRefSkeleton)
{
	Initialize(InRequiredBones);
}

void FBoneContainer::Initialize(TArray<int32> RequiredBones)
{
	const int32 NumMeshBones = RefSkeleton.GetNum();
	TArray<uint8> RequiredFlags;
	RequiredFlags.Init(0, NumMeshBones);
	for (const int32 MeshIndex : RequiredBones)
	{
		checkf(MeshIndex >= 0 && MeshIndex < NumMeshBones, TEXT("Required bone %d is not in the skeleton (%d bones)"),
			MeshIndex, NumMeshBones);
		// Marks the bone and its ancestors, stopping at a marked bone because its ancestors are
		// marked already. With parents {-1, 0, 1, 1}, requiring bone 3 marks 3, 1 and 0.
		for (int32 Bone = MeshIndex; Bone != INDEX_NONE && RequiredFlags[Bone] == 0;
			 Bone = RefSkeleton.GetParentIndex(Bone))
		{
			RequiredFlags[Bone] = 1;
		}
	}

	MeshToCompact.Init(INDEX_NONE, NumMeshBones);
	CompactToMesh.Reset();
	CompactParents.Reset();
	// Walking the mesh bones in order keeps the compact numbering in skeleton order, so a parent always gets its
	// compact index before its children ask for it.
	for (int32 MeshIndex = 0; MeshIndex < NumMeshBones; ++MeshIndex)
	{
		if (RequiredFlags[MeshIndex] != 0)
		{
			const int32 MeshParent = RefSkeleton.GetParentIndex(MeshIndex);
			// Must precede the Add, while Num() is still this bone's compact index. In the example
			// above, mesh bones 0, 1, 3 become compact 0, 1, 2 with parents -1, 0, 1.
			MeshToCompact[MeshIndex] = CompactToMesh.Num();
			CompactToMesh.Add(MeshIndex);
			CompactParents.Add(MeshParent == INDEX_NONE ? INDEX_NONE : MeshToCompact[MeshParent]);
		}
	}
}

int32 FBoneContainer::GetPoseBoneIndexForBoneName(const FName& BoneName) const
{
	// Gives a mesh index, not a compact one.
	return RefSkeleton.FindBoneIndex(BoneName);
}

int32 FBoneContainer::GetParentBoneIndex(const int32 MeshBoneIndex) const
{
	return RefSkeleton.IsValidIndex(MeshBoneIndex) ? RefSkeleton.GetParentIndex(MeshBoneIndex) : INDEX_NONE;
}

FCompactPoseBoneIndex FBoneContainer::GetParentBoneIndex(const FCompactPoseBoneIndex& BoneIndex) const
{
	const int32 Index = BoneIndex.GetInt();
	return FCompactPoseBoneIndex(CompactParents.IsValidIndex(Index) ? CompactParents[Index] : INDEX_NONE);
}

FCompactPoseBoneIndex FBoneContainer::MakeCompactPoseIndex(const FMeshPoseBoneIndex& MeshIndex) const
{
	const int32 Index = MeshIndex.GetInt();
	// A valid mesh bone that was left out also gives INDEX_NONE.
	return FCompactPoseBoneIndex(MeshToCompact.IsValidIndex(Index) ? MeshToCompact[Index] : INDEX_NONE);
}

const FTransform& FBoneContainer::GetRefPoseTransform(const FCompactPoseBoneIndex& BoneIndex) const
{
	return RefSkeleton.GetRefBonePose()[CompactToMesh[BoneIndex.GetInt()]];
}
