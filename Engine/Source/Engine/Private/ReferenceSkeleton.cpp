/*
 * Looks up and builds a bone hierarchy held in two arrays and a name map that must stay in step: a
 * bone's info and transform share one index, and its name maps to that index. Add makes its checks
 * before it appends to all three.
 */
#include "ReferenceSkeleton.h"

int32 FReferenceSkeleton::FindBoneIndex(const FName& BoneName) const
{
	if (BoneName.IsNone())
	{
		return INDEX_NONE;
	}
	const int32* Found = NameToIndex.Find(BoneName);
	return Found ? *Found : INDEX_NONE;
}

void FReferenceSkeleton::Empty()
{
	RefBoneInfo.Empty();
	RefBonePose.Empty();
	NameToIndex.Empty();
}

int32 FReferenceSkeletonModifier::Add(const FMeshBoneInfo& BoneInfo, const FTransform& BonePose)
{
	const int32 NewIndex = RefSkeleton.GetNum();
	checkf(!BoneInfo.Name.IsNone(), TEXT("Bone %d of a reference skeleton has no name"), NewIndex);
	checkf(!RefSkeleton.NameToIndex.Contains(BoneInfo.Name), TEXT("Bone name %s is already in the reference skeleton"),
		*BoneInfo.Name.ToString());
	if (NewIndex == 0)
	{
		checkf(BoneInfo.ParentIndex == INDEX_NONE, TEXT("The first bone (%s) must be the root"),
			*BoneInfo.Name.ToString());
	}
	else
	{
		// With three bones present the new index is 3, so parents 0 to 2 pass and 3, the bone
		// itself, asserts.
		checkf(BoneInfo.ParentIndex >= 0 && BoneInfo.ParentIndex < NewIndex,
			TEXT("Bone %s has parent %d: parents must come before their children, and only bone 0 is a root"),
			*BoneInfo.Name.ToString(), BoneInfo.ParentIndex);
	}
	RefSkeleton.RefBoneInfo.Add(BoneInfo);
	RefSkeleton.RefBonePose.Add(BonePose);
	RefSkeleton.NameToIndex.Add(BoneInfo.Name, NewIndex);
	return NewIndex;
}

void FReferenceSkeletonModifier::UpdateRefPoseTransform(int32 BoneIndex, const FTransform& BonePose)
{
	check(RefSkeleton.IsValidIndex(BoneIndex));
	// Names and parents do not change here, so the name map needs no update.
	RefSkeleton.RefBonePose[BoneIndex] = BonePose;
}
