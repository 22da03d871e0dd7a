// Stands for the engine's LiveLinkClient.h: the Live Link client that owns sources and holds subjects.
#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "ILiveLinkClient.h"
#include "ILiveLinkSource.h"

/** What the client shows about one of its sources. */
struct FLiveLinkSourceInfo
{
	FGuid SourceGuid;
	FText SourceType;
	FText MachineName;
	FText Status;
	/** The source's IsSourceStillValid answer. */
	bool bIsValid = false;
	bool bCanBeDisplayedInUI = true;
	/** Removal was asked and the source has not yet agreed to shut down. */
	bool bShuttingDown = false;
};

/** Counters of one subject, kept from its first accepted static push until it is removed. */
struct FLiveLinkSubjectStatistics
{
	/** Frames accepted into the subject's buffer. */
	int64 FramesReceived = 0;
	/**
	 * Frames refused for this subject because they do not fit its role and static data. Frames pushed for a key
	 * that has no subject (no static data yet, removed, or its source shutting down) have no subject to count
	 * against; they count only in the client-wide total. A frame pushed out of the buffer by newer frames before
	 * anyone evaluated it was accepted, and is not a drop.
	 */
	int64 FramesDropped = 0;
	/** FPlatformTime::Seconds when the latest frame was accepted; 0 before the first. */
	double LastFrameTime = 0.0;
	/** Frames in the buffer now; never more than the client's buffer capacity. */
	int32 BufferedFrames = 0;
};

/** A frame the client accepted, as a frame observer receives it. The data is shared, and nothing changes it. */
struct FLiveLinkAcceptedFrame
{
	FLiveLinkSubjectKey SubjectKey;
	TSubclassOf<ULiveLinkRole> Role;
	/** The subject's static data at the time the frame was accepted. */
	TSharedPtr<const FLiveLinkStaticDataStruct, ESPMode::ThreadSafe> StaticData;
	TSharedPtr<const FLiveLinkFrameDataStruct, ESPMode::ThreadSafe> FrameData;
	/** FPlatformTime::Seconds at acceptance. */
	double AcceptedTime = 0.0;
};

/** Receives, on the game thread, each frame the client accepted. */
DECLARE_DELEGATE_OneParam(FOnLiveLinkFrameAccepted, const FLiveLinkAcceptedFrame&);

/**
 * The Live Link client, run by the host's game thread.
 *
 * Sources: AddSource adopts a source under a new GUID; RemoveSource removes its subjects at once and then asks it to
 * shut down, asking again on later Ticks until it agrees, and only then lets it go. Meanwhile the source is listed
 * as shutting down and data it still pushes is dropped. Tick calls every source's Update.
 *
 * Subjects: each subject (source GUID and name) has a role, its static data and a ring buffer of its latest
 * frames, whose capacity is set at construction. Pushes may come from any thread at any time. One lock guards the
 * subjects; a push holds it only to check, store or swap pointers and to bump counters: pushed data is moved into a
 * shared, immutable block before the lock is taken, frames leaving the buffer are freed after it is released, and
 * evaluation copies outside it. A static push replaces the static data and empties the buffer; a frame for a key
 * with no subject, or one the subject's role refuses, is dropped and counted.
 *
 * Observer: while a frame observer is set, each accepted frame is queued (a shared reference, not a copy) in
 * acceptance order, and Tick hands the queue to the observer. Without an observer nothing is queued.
 */
class LIVELINK_API FLiveLinkClient : public ILiveLinkClient
{
public:
	static constexpr int32 DefaultFrameBufferCapacity = 10;
	/** Accepted frames waiting for Tick beyond this number are not queued for the observer, but counted. */
	static constexpr int32 MaxQueuedObservedFrames = 65536;
	/** How long the destructor waits for sources to agree to shut down, in seconds. */
	static constexpr double DefaultShutdownTimeoutSeconds = 10.0;

	/**
	 * A client whose subjects buffer up to InFrameBufferCapacity frames each (at least 1). Makes the default objects
	 * of the basic and animation roles, which pushes from other threads use to check data. Game thread.
	 */
	explicit FLiveLinkClient(int32 InFrameBufferCapacity = DefaultFrameBufferCapacity);
	/** Unregisters this client from FLiveLinkClientReference and removes every source (RemoveAllSources). */
	~FLiveLinkClient() override;

	FLiveLinkClient(const FLiveLinkClient&) = delete;
	FLiveLinkClient& operator=(const FLiveLinkClient&) = delete;

	/** Adopts Source and calls its ReceiveClient on this thread. A source already added keeps its GUID; a null source gets the invalid GUID. */
	FGuid AddSource(TSharedPtr<ILiveLinkSource> Source) override;
	void RemoveSource(TSharedPtr<ILiveLinkSource> Source) override;
	/**
	 * Removes the source of that GUID as RemoveSource of its pointer does; the client's own call, not part of the
	 * client interface. Does nothing for an unknown GUID or a source already shutting down.
	 */
	void RemoveSource(FGuid SourceGuid);
	/** True from AddSource until the source is let go, shutting down included. */
	bool HasSourceBeenAdded(TSharedPtr<ILiveLinkSource> Source) const override;
	/** The sources that are not shutting down, in the order they were added. */
	TArray<FGuid> GetSources() const override;
	/** The source's type text, or an empty text for an unknown GUID. */
	FText GetSourceType(FGuid EntryGuid) const override;

	/**
	 * Refuses, with a warning, a null role, empty data and data that the role's default object refuses; refuses
	 * silently data from a source that is shutting down. A new subject starts enabled unless another subject of its
	 * name is enabled.
	 */
	void PushSubjectStaticData_AnyThread(const FLiveLinkSubjectKey& SubjectKey, TSubclassOf<ULiveLinkRole> Role,
		FLiveLinkStaticDataStruct&& StaticData) override;
	void PushSubjectFrameData_AnyThread(const FLiveLinkSubjectKey& SubjectKey, FLiveLinkFrameDataStruct&& FrameData) override;
	/** Removing the enabled subject of a name enables the next subject of that name, if any. */
	void RemoveSubject_AnyThread(const FLiveLinkSubjectKey& SubjectKey) override;
	void ClearSubjectsFrames_AnyThread(FLiveLinkSubjectName SubjectName) override;
	void ClearSubjectsFrames_AnyThread(const FLiveLinkSubjectKey& SubjectKey) override;
	void ClearAllSubjectsFrames_AnyThread() override;

	/** This client has no virtual subjects, so bIncludeVirtualSubject changes nothing. */
	TArray<FLiveLinkSubjectKey> GetSubjects(bool bIncludeDisabledSubject, bool bIncludeVirtualSubject) const override;
	bool IsSubjectValid(const FLiveLinkSubjectKey& SubjectKey) const override;
	bool IsSubjectValid(FLiveLinkSubjectName SubjectName) const override;
	/** Changes take effect at once, so bForThisFrame changes nothing. */
	bool IsSubjectEnabled(const FLiveLinkSubjectKey& SubjectKey, bool bForThisFrame) const override;
	void SetSubjectEnabled(const FLiveLinkSubjectKey& SubjectKey, bool bEnabled) override;
	/** The subject's role, or a null class for an unknown subject. */
	TSubclassOf<ULiveLinkRole> GetSubjectRole(const FLiveLinkSubjectKey& SubjectKey) const override;
	bool EvaluateFrame_AnyThread(FLiveLinkSubjectName SubjectName, TSubclassOf<ULiveLinkRole> Role,
		FLiveLinkSubjectFrameData& OutFrame) override;

	/**
	 * One game-thread step: calls Update on every source that is not shutting down, asks the sources that are shutting
	 * down again and lets go of those that agree, then hands the queued accepted frames to the frame observer.
	 */
	void Tick();

	/**
	 * Removes every source and ticks until all have agreed to shut down, or TimeoutSeconds have passed. Sources that
	 * have not agreed by then are let go all the same, with an error in the log. Returns whether all agreed. Used
	 * when the host exits.
	 */
	bool RemoveAllSources(double TimeoutSeconds = DefaultShutdownTimeoutSeconds);

	/** Every source, shutting-down ones included, in the order they were added. Calls the sources' queries. */
	TArray<FLiveLinkSourceInfo> GetSourceInfos() const;

	int32 GetFrameBufferCapacity() const { return FrameBufferCapacity; }

	/** The subject's counters; false (and OutStatistics unchanged) for an unknown subject. Any thread. */
	bool GetSubjectStatistics(const FLiveLinkSubjectKey& SubjectKey, FLiveLinkSubjectStatistics& OutStatistics) const;
	/** Every frame this client refused since it was made. Any thread. */
	int64 GetDroppedFrameCount() const;

	/** Deep copies of the subject's buffered frames, oldest first; false for an unknown subject. Any thread. */
	bool CopySubjectFrames_AnyThread(const FLiveLinkSubjectKey& SubjectKey, TArray<FLiveLinkFrameDataStruct>& OutFrames) const;

	/** Sets the observer that Tick hands accepted frames to; queuing starts with the next accepted frame. */
	void SetFrameObserver(FOnLiveLinkFrameAccepted InObserver);
	/** Removes the observer and discards the frames still queued for it. */
	void ClearFrameObserver();
	/** Accepted frames the observer missed because the queue was full. Any thread. */
	int64 GetMissedObservedFrameCount() const;

private:
	typedef TSharedPtr<const FLiveLinkStaticDataStruct, ESPMode::ThreadSafe> FStaticDataPtr;
	typedef TSharedPtr<const FLiveLinkFrameDataStruct, ESPMode::ThreadSafe> FFrameDataPtr;

	struct FSourceEntry
	{
		FGuid Guid;
		TSharedPtr<ILiveLinkSource> Source;
		bool bShuttingDown = false;
	};

	struct FSubject
	{
		TSubclassOf<ULiveLinkRole> Role;
		/** The role's default object, which checks pushed data; null when it did not exist at the static push. */
		const ULiveLinkRole* RoleObject = nullptr;
		FStaticDataPtr StaticData;
		/** Ring buffer of FrameBufferCapacity slots; NumFrames of them, from OldestFrame on, are in use. */
		TArray<FFrameDataPtr> Frames;
		int32 OldestFrame = 0;
		int32 NumFrames = 0;
		bool bEnabled = false;
		FLiveLinkSubjectStatistics Statistics;
	};

	FSourceEntry* FindSource(const FGuid& SourceGuid);
	const FSourceEntry* FindSource(const FGuid& SourceGuid) const;
	/** Asks a shutting-down source to shut down and lets it go if it agrees. */
	void TryFinishSourceShutdown(FGuid SourceGuid);
	/** Lets go of a source entry; the source is destroyed here unless someone else still shares it. */
	void ReleaseSource(FGuid SourceGuid);

	// The helpers below expect SubjectsLock to be held.
	FSubject* FindEnabledSubject(const FLiveLinkSubjectName& SubjectName);
	const FSubject* FindEnabledSubject(const FLiveLinkSubjectName& SubjectName) const;
	/** Moves the subject's frames into Garbage, to be freed after the lock is released, and empties its buffer. */
	void ClearFrames(FSubject& Subject, TArray<FFrameDataPtr>& Garbage);
	/** Removes the subject into Garbage and, if it was enabled, enables the next subject of its name. */
	void RemoveSubject(const FLiveLinkSubjectKey& SubjectKey, TArray<FSubject>& Garbage);

	const int32 FrameBufferCapacity;

	/** Game thread only. */
	TArray<FSourceEntry> Sources;
	FOnLiveLinkFrameAccepted FrameObserver;
	/** Changes whenever the observer is set or cleared, so that Tick stops handing frames to a replaced observer. */
	int32 FrameObserverGeneration = 0;
	/** The queue Tick swaps with ObservedFrames; kept to reuse its storage. */
	TArray<FLiveLinkAcceptedFrame> DrainingFrames;

	/** Guards everything below. */
	mutable FCriticalSection SubjectsLock;
	TMap<FLiveLinkSubjectKey, FSubject> Subjects;
	/** Sources that are shutting down; their pushes are refused. */
	TSet<FGuid> RetiringSources;
	int64 DroppedFrames = 0;
	bool bObservingFrames = false;
	TArray<FLiveLinkAcceptedFrame> ObservedFrames;
	int64 MissedObservedFrames = 0;
};
