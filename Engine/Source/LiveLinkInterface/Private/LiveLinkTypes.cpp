/*
 * Supplies reflection data for the base Live Link structures and looks up a frame's property
 * values by name. Names live in the static data and values in each frame, paired by index.
 */
#include "LiveLinkTypes.h"

#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_STANDIN_STRUCT(FLiveLinkSubjectName, nullptr, "/Script/LiveLinkInterface")
IMPLEMENT_STANDIN_STRUCT(FLiveLinkSubjectKey, nullptr, "/Script/LiveLinkInterface")
IMPLEMENT_STANDIN_STRUCT(FLiveLinkBaseFrameData, nullptr, "/Script/LiveLinkInterface")
IMPLEMENT_STANDIN_STRUCT(FLiveLinkBaseStaticData, nullptr, "/Script/LiveLinkInterface")
IMPLEMENT_STANDIN_STRUCT(FLiveLinkBaseBlueprintData, nullptr, "/Script/LiveLinkInterface")

bool FLiveLinkBaseStaticData::FindPropertyValue(const FLiveLinkBaseFrameData& FrameData, const FName PropertyName, float& OutValue) const
{
	// Equal counts guarantee that an index found in PropertyNames also fits PropertyValues. With
	// names {A, B} and values {1, 2}, B gives index 1 and so 2.
	if (FrameData.PropertyValues.Num() != PropertyNames.Num())
	{
		return false;
	}
	const int32 Index = PropertyNames.IndexOfByKey(PropertyName);
	if (Index == INDEX_NONE)
	{
		return false;
	}
	OutValue = FrameData.PropertyValues[Index];
	return true;
}
