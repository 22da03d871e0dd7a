// Stands for the engine's LiveLinkRole.h: the base of the roles that say what kind of data a subject carries.
#pragma once

#include "CoreMinimal.h"
#include "LiveLinkTypes.h"
#include "UObject/Object.h"

/**
 * A role names the static-data, frame-data and Blueprint-data structures of one kind of subject and checks that
 * data pushed for it fits. Roles are used through their classes (TSubclassOf<ULiveLinkRole>) and class default
 * objects; the queries are const and keep no state, so a default object may answer them from any thread once it
 * exists. This class is abstract: its defaults name no structure and accept nothing.
 */
class LIVELINKINTERFACE_API ULiveLinkRole : public UObject
{
	DECLARE_STANDIN_CLASS(ULiveLinkRole, UObject)

public:
	/** The static-data structure of this role's subjects, or null. */
	virtual UScriptStruct* GetStaticDataStruct() const;
	/** The frame-data structure of this role's subjects, or null. */
	virtual UScriptStruct* GetFrameDataStruct() const;
	/** The structure that InitializeBlueprintData fills, or null. */
	virtual UScriptStruct* GetBlueprintDataStruct() const;
	/** The role's name in user interfaces. */
	virtual FText GetDisplayName() const;

	/** Whether InStaticData is usable for this role; bOutShouldLogWarning asks the caller to report a refusal. */
	virtual bool IsStaticDataValid(const FLiveLinkStaticDataStruct& InStaticData, bool& bOutShouldLogWarning) const;
	/** Whether InFrameData is a usable frame for a subject of this role with InStaticData. */
	virtual bool IsFrameDataValid(const FLiveLinkStaticDataStruct& InStaticData, const FLiveLinkFrameDataStruct& InFrameData,
		bool& bOutShouldLogWarning) const;
	/** Fills OutBlueprintData from an evaluated subject; returns whether it did. */
	virtual bool InitializeBlueprintData(const FLiveLinkSubjectFrameData& InSourceData, FLiveLinkBlueprintDataStruct& OutBlueprintData) const;
};
