// Stands for the engine's ILiveLinkClient.h: the interface of the Live Link client that sources push to.
#pragma once

#include "CoreMinimal.h"
#include "LiveLinkRole.h"
#include "LiveLinkTypes.h"
#include "Templates/SubclassOf.h"

class ILiveLinkSource;

/**
 * The Live Link client: it owns sources and keeps, per subject, the role, the static data and recent frames.
 * The push, remove-subject, clear and evaluate calls (those ending in _AnyThread) may come from any thread at any
 * time; every other call belongs on the game thread. Several sources may push subjects of the same name; one of
 * them at a time is enabled, and evaluation by name uses that one.
 */
class LIVELINKINTERFACE_API ILiveLinkClient
{
public:
	/** The name the client is registered under as a modular feature: "ModularFeature_LiveLinkClient". */
	static FName ModularFeatureName;

	virtual ~ILiveLinkClient() = default;

	/** Adopts Source: assigns it a GUID, calls its ReceiveClient and returns the GUID. */
	virtual FGuid AddSource(TSharedPtr<ILiveLinkSource> Source) = 0;
	/** Asks the source to shut down and lets it go once it has agreed; its subjects go at once. */
	virtual void RemoveSource(TSharedPtr<ILiveLinkSource> Source) = 0;
	virtual bool HasSourceBeenAdded(TSharedPtr<ILiveLinkSource> Source) const = 0;
	virtual TArray<FGuid> GetSources() const = 0;
	virtual FText GetSourceType(FGuid EntryGuid) const = 0;

	/** Sets a subject's role and static data, creating the subject if needed; clears its buffered frames. */
	virtual void PushSubjectStaticData_AnyThread(const FLiveLinkSubjectKey& SubjectKey, TSubclassOf<ULiveLinkRole> Role,
		FLiveLinkStaticDataStruct&& StaticData) = 0;
	/** Adds a frame to a subject whose static data was pushed before. */
	virtual void PushSubjectFrameData_AnyThread(const FLiveLinkSubjectKey& SubjectKey, FLiveLinkFrameDataStruct&& FrameData) = 0;
	virtual void RemoveSubject_AnyThread(const FLiveLinkSubjectKey& SubjectKey) = 0;
	/** Drops the buffered frames of every subject of that name, of any source. */
	virtual void ClearSubjectsFrames_AnyThread(FLiveLinkSubjectName SubjectName) = 0;
	virtual void ClearSubjectsFrames_AnyThread(const FLiveLinkSubjectKey& SubjectKey) = 0;
	virtual void ClearAllSubjectsFrames_AnyThread() = 0;

	virtual TArray<FLiveLinkSubjectKey> GetSubjects(bool bIncludeDisabledSubject, bool bIncludeVirtualSubject) const = 0;
	/** Whether the subject can be evaluated: it has static data and at least one frame. */
	virtual bool IsSubjectValid(const FLiveLinkSubjectKey& SubjectKey) const = 0;
	/** Whether the enabled subject of that name can be evaluated. */
	virtual bool IsSubjectValid(FLiveLinkSubjectName SubjectName) const = 0;
	virtual bool IsSubjectEnabled(const FLiveLinkSubjectKey& SubjectKey, bool bForThisFrame) const = 0;
	/** Enabling a subject disables the other subjects of the same name. */
	virtual void SetSubjectEnabled(const FLiveLinkSubjectKey& SubjectKey, bool bEnabled) = 0;
	virtual TSubclassOf<ULiveLinkRole> GetSubjectRole(const FLiveLinkSubjectKey& SubjectKey) const = 0;

	/**
	 * Copies the static data and the latest frame of the enabled subject of that name into OutFrame, when the
	 * subject's role is Role or derives from it. Returns whether it did; OutFrame is unchanged otherwise.
	 */
	virtual bool EvaluateFrame_AnyThread(FLiveLinkSubjectName SubjectName, TSubclassOf<ULiveLinkRole> Role,
		FLiveLinkSubjectFrameData& OutFrame) = 0;
};
