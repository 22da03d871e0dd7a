// Stands for the engine's Roles/LiveLinkBasicRole.h: the role of subjects that carry only named property values.
#pragma once

#include "CoreMinimal.h"
#include "LiveLinkRole.h"

/**
 * Subjects whose static data is an FLiveLinkBaseStaticData and whose frames are FLiveLinkBaseFrameData. Data of a
 * derived structure fits too, so every more specific role derives from this one.
 */
class LIVELINKINTERFACE_API ULiveLinkBasicRole : public ULiveLinkRole
{
	DECLARE_STANDIN_CLASS(ULiveLinkBasicRole, ULiveLinkRole)

public:
	UScriptStruct* GetStaticDataStruct() const override;
	UScriptStruct* GetFrameDataStruct() const override;
	UScriptStruct* GetBlueprintDataStruct() const override;
	FText GetDisplayName() const override;

	/** Valid when the data is of this role's static-data structure or derives from it. */
	bool IsStaticDataValid(const FLiveLinkStaticDataStruct& InStaticData, bool& bOutShouldLogWarning) const override;
	/** Valid when the frame is of this role's frame-data structure or derives from it. */
	bool IsFrameDataValid(const FLiveLinkStaticDataStruct& InStaticData, const FLiveLinkFrameDataStruct& InFrameData,
		bool& bOutShouldLogWarning) const override;
};
