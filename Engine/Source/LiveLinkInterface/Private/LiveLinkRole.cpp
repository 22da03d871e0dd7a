/*
 * Gives the abstract role its refusing defaults: null structures, an empty name and false from
 * each check. A concrete role overrides the structure getters and the checks together, since the
 * checks here never look at the getters.
 */
#include "LiveLinkRole.h"

#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_STANDIN_CLASS(ULiveLinkRole, UObject, "/Script/LiveLinkInterface", CLASS_Abstract)

UScriptStruct* ULiveLinkRole::GetStaticDataStruct() const
{
	return nullptr;
}

UScriptStruct* ULiveLinkRole::GetFrameDataStruct() const
{
	return nullptr;
}

UScriptStruct* ULiveLinkRole::GetBlueprintDataStruct() const
{
	return nullptr;
}

FText ULiveLinkRole::GetDisplayName() const
{
	return FText::GetEmpty();
}

bool ULiveLinkRole::IsStaticDataValid(const FLiveLinkStaticDataStruct& InStaticData, bool& bOutShouldLogWarning) const
{
	// Set on refusal so that the caller reports data pushed for a role without its own check.
	bOutShouldLogWarning = true;
	return false;
}

bool ULiveLinkRole::IsFrameDataValid(const FLiveLinkStaticDataStruct& InStaticData, const FLiveLinkFrameDataStruct& InFrameData,
	bool& bOutShouldLogWarning) const
{
	bOutShouldLogWarning = true;
	return false;
}

bool ULiveLinkRole::InitializeBlueprintData(const FLiveLinkSubjectFrameData& InSourceData, FLiveLinkBlueprintDataStruct& OutBlueprintData) const
{
	// OutBlueprintData is left untouched, so callers must test the result before reading it.
	return false;
}
