/*
 * Describes subjects that carry a skeleton and checks their data by shape as well as by type.
 * Static data must hold a consistent bone hierarchy, and each frame one transform per bone. The
 * Blueprint structure is inherited from the basic role.
 */
#include "Roles/LiveLinkAnimationRole.h"

#include "Roles/LiveLinkAnimationTypes.h"
#include "UObject/GeneratedCppIncludes.h"

#define LOCTEXT_NAMESPACE "LiveLinkRole"

IMPLEMENT_STANDIN_CLASS(ULiveLinkAnimationRole, ULiveLinkBasicRole, "/Script/LiveLinkInterface", CLASS_None)

UScriptStruct* ULiveLinkAnimationRole::GetStaticDataStruct() const
{
	return FLiveLinkSkeletonStaticData::StaticStruct();
}

UScriptStruct* ULiveLinkAnimationRole::GetFrameDataStruct() const
{
	return FLiveLinkAnimationFrameData::StaticStruct();
}

FText ULiveLinkAnimationRole::GetDisplayName() const
{
	return LOCTEXT("AnimationRole", "Animation Role");
}

bool ULiveLinkAnimationRole::IsStaticDataValid(const FLiveLinkStaticDataStruct& InStaticData, bool& bOutShouldLogWarning) const
{
	bOutShouldLogWarning = true;
	// Cast gives null for an empty container or another structure, so the null test must come
	// before the arrays are read.
	const FLiveLinkSkeletonStaticData* Skeleton = InStaticData.Cast<FLiveLinkSkeletonStaticData>();
	if (Skeleton == nullptr || Skeleton->BoneNames.Num() != Skeleton->BoneParents.Num())
	{
		return false;
	}
	for (const int32 Parent : Skeleton->BoneParents)
	{
		// Negative parents pass, since they mark roots. With three bones, parents {-1, 0, 1} are
		// accepted, while a parent of 3 is refused because the last index is 2.
		if (Parent >= Skeleton->BoneNames.Num())
		{
			return false;
		}
	}
	return true;
}

bool ULiveLinkAnimationRole::IsFrameDataValid(const FLiveLinkStaticDataStruct& InStaticData, const FLiveLinkFrameDataStruct& InFrameData,
	bool& bOutShouldLogWarning) const
{
	bOutShouldLogWarning = true;
	const FLiveLinkSkeletonStaticData* Skeleton = InStaticData.Cast<FLiveLinkSkeletonStaticData>();
	const FLiveLinkAnimationFrameData* Frame = InFrameData.Cast<FLiveLinkAnimationFrameData>();
	// The null tests run first and guard the count comparison. A three-bone skeleton takes exactly
	// three transforms; the hierarchy itself is not checked again here.
	return Skeleton != nullptr && Frame != nullptr && Frame->Transforms.Num() == Skeleton->BoneNames.Num();
}

#undef LOCTEXT_NAMESPACE
