/*
 * Ties the skeleton and animation structures to their base structures, which lets the containers
 * accept them, and finds a skeleton's root.
 */
#include "Roles/LiveLinkAnimationTypes.h"

#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_STANDIN_STRUCT(FLiveLinkSkeletonStaticData, &FLiveLinkBaseStaticData::StaticStruct, "/Script/LiveLinkInterface")
IMPLEMENT_STANDIN_STRUCT(FLiveLinkAnimationFrameData, &FLiveLinkBaseFrameData::StaticStruct, "/Script/LiveLinkInterface")

int32 FLiveLinkSkeletonStaticData::FindRootBone() const
{
	// The first negative parent wins: {1, -1} gives 1. Without one the result is INDEX_NONE.
	return BoneParents.IndexOfByPredicate([](int32 Parent) { return Parent < 0; });
}
