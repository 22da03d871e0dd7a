// Stands for the engine's Roles/LiveLinkAnimationRole.h: the role of skeletal animation subjects.
#pragma once

#include "CoreMinimal.h"
#include "Roles/LiveLinkBasicRole.h"

/**
 * Subjects with a skeleton (FLiveLinkSkeletonStaticData) whose frames are poses (FLiveLinkAnimationFrameData).
 * Shown as "Animation Role".
 */
class LIVELINKINTERFACE_API ULiveLinkAnimationRole : public ULiveLinkBasicRole
{
	DECLARE_STANDIN_CLASS(ULiveLinkAnimationRole, ULiveLinkBasicRole)

public:
	UScriptStruct* GetStaticDataStruct() const override;
	UScriptStruct* GetFrameDataStruct() const override;
	FText GetDisplayName() const override;

	/** Valid when the data is a skeleton with one parent index per bone name. */
	bool IsStaticDataValid(const FLiveLinkStaticDataStruct& InStaticData, bool& bOutShouldLogWarning) const override;
	/** Valid when the frame is a pose with one transform per bone of InStaticData. */
	bool IsFrameDataValid(const FLiveLinkStaticDataStruct& InStaticData, const FLiveLinkFrameDataStruct& InFrameData,
		bool& bOutShouldLogWarning) const override;
};
