/*
 * Describes subjects that carry only named property values, and checks pushed data by its
 * structure type alone.
 */
#include "Roles/LiveLinkBasicRole.h"

#include "UObject/GeneratedCppIncludes.h"

// The animation role uses the same text namespace, so text keys must stay distinct across both.
#define LOCTEXT_NAMESPACE "LiveLinkRole"

IMPLEMENT_STANDIN_CLASS(ULiveLinkBasicRole, ULiveLinkRole, "/Script/LiveLinkInterface", CLASS_None)

UScriptStruct* ULiveLinkBasicRole::GetStaticDataStruct() const
{
	return FLiveLinkBaseStaticData::StaticStruct();
}

UScriptStruct* ULiveLinkBasicRole::GetFrameDataStruct() const
{
	return FLiveLinkBaseFrameData::StaticStruct();
}

UScriptStruct* ULiveLinkBasicRole::GetBlueprintDataStruct() const
{
	return FLiveLinkBaseBlueprintData::StaticStruct();
}

FText ULiveLinkBasicRole::GetDisplayName() const
{
	return LOCTEXT("BasicRole", "Basic Role");
}

bool ULiveLinkBasicRole::IsStaticDataValid(const FLiveLinkStaticDataStruct& InStaticData, bool& bOutShouldLogWarning) const
{
	bOutShouldLogWarning = true;
	// IsValid comes first because an empty container has a null structure. The getter is virtual,
	// so a derived role that overrides only the getter narrows this check to its own structure.
	return InStaticData.IsValid() && InStaticData.GetStruct()->IsChildOf(GetStaticDataStruct());
}

bool ULiveLinkBasicRole::IsFrameDataValid(const FLiveLinkStaticDataStruct& InStaticData, const FLiveLinkFrameDataStruct& InFrameData,
	bool& bOutShouldLogWarning) const
{
	bOutShouldLogWarning = true;
	// InStaticData is not consulted: a frame with too few property values passes here, and
	// FindPropertyValue then refuses it.
	return InFrameData.IsValid() && InFrameData.GetStruct()->IsChildOf(GetFrameDataStruct());
}

#undef LOCTEXT_NAMESPACE
