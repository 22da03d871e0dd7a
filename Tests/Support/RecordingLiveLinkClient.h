#pragma once

#include "CoreMinimal.h"
#include "ILiveLinkClient.h"
#include "ILiveLinkSource.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** The client operations that FRecordingLiveLinkClient records. */
enum class ERecordedLiveLinkCall
{
	AddSource,
	RemoveSource,
	PushStaticData,
	PushFrameData,
	RemoveSubject,
	ClearFrames,
};

/** One recorded call. Fields that the call does not carry keep their defaults. */
struct FRecordedLiveLinkCall
{
	ERecordedLiveLinkCall Kind = ERecordedLiveLinkCall::AddSource;
	std::thread::id ThreadId;

	/** AddSource and RemoveSource(pointer): the source; AddSource: the GUID handed out. RemoveSource(GUID): the GUID. */
	TSharedPtr<ILiveLinkSource> Source;
	FGuid SourceGuid;

	/** Pushes, RemoveSubject and ClearFrames by key. */
	FLiveLinkSubjectKey SubjectKey;
	/** PushStaticData: the role class. */
	UClass* Role = nullptr;
	/** Pushes: the structure the container held, or null for an empty container. */
	const UScriptStruct* DataStruct = nullptr;
	/** PushStaticData of skeleton data: its bones; both pushes: property names and values. */
	TArray<FName> BoneNames;
	TArray<int32> BoneParents;
	TArray<FName> PropertyNames;
	/** PushFrameData of animation frames: the transforms. */
	TArray<FTransform> Transforms;
	TArray<float> PropertyValues;
};

/**
 * An ILiveLinkClient that records every call, in order and from any thread, for tests of code that talks to a
 * client. AddSource hands out a new GUID, keeps the source and, unless told otherwise, calls its ReceiveClient as a
 * real client does; RemoveSource asks the source to shut down once and lets it go. Queries answer from what was
 * recorded (sources added and not removed, subjects whose static data was pushed); evaluation always fails.
 */
class FRecordingLiveLinkClient : public ILiveLinkClient
{
public:
	/** bCallReceiveClient false: AddSource only records, so the source stays unstarted. */
	explicit FRecordingLiveLinkClient(bool bCallReceiveClient = true);
	/** Lets go of the sources still added without asking them to shut down: a test that started one stops it. */
	~FRecordingLiveLinkClient() override = default;

	/** A snapshot of the calls so far. */
	std::vector<FRecordedLiveLinkCall> Calls() const;
	/** The calls of one kind so far, in order. */
	std::vector<FRecordedLiveLinkCall> Calls(ERecordedLiveLinkCall Kind) const;
	int32 Count(ERecordedLiveLinkCall Kind) const;
	/** Waits until Condition holds for the calls recorded so far, or TimeoutSeconds pass; returns whether it held. */
	bool WaitFor(const std::function<bool(const std::vector<FRecordedLiveLinkCall>&)>& Condition, double TimeoutSeconds = 5.0) const;
	/** Waits until at least Number calls of Kind were recorded. */
	bool WaitForCount(ERecordedLiveLinkCall Kind, int32 Number, double TimeoutSeconds = 5.0) const;
	/** Forgets the calls so far; sources stay added. */
	void ClearCalls();

	FGuid AddSource(TSharedPtr<ILiveLinkSource> Source) override;
	void RemoveSource(TSharedPtr<ILiveLinkSource> Source) override;
	void RemoveSource(FGuid SourceGuid);
	bool HasSourceBeenAdded(TSharedPtr<ILiveLinkSource> Source) const override;
	TArray<FGuid> GetSources() const override;
	FText GetSourceType(FGuid EntryGuid) const override;

	void PushSubjectStaticData_AnyThread(const FLiveLinkSubjectKey& SubjectKey, TSubclassOf<ULiveLinkRole> Role,
		FLiveLinkStaticDataStruct&& StaticData) override;
	void PushSubjectFrameData_AnyThread(const FLiveLinkSubjectKey& SubjectKey, FLiveLinkFrameDataStruct&& FrameData) override;
	void RemoveSubject_AnyThread(const FLiveLinkSubjectKey& SubjectKey) override;
	void ClearSubjectsFrames_AnyThread(FLiveLinkSubjectName SubjectName) override;
	void ClearSubjectsFrames_AnyThread(const FLiveLinkSubjectKey& SubjectKey) override;
	void ClearAllSubjectsFrames_AnyThread() override;

	TArray<FLiveLinkSubjectKey> GetSubjects(bool bIncludeDisabledSubject, bool bIncludeVirtualSubject) const override;
	bool IsSubjectValid(const FLiveLinkSubjectKey& SubjectKey) const override;
	bool IsSubjectValid(FLiveLinkSubjectName SubjectName) const override;
	bool IsSubjectEnabled(const FLiveLinkSubjectKey& SubjectKey, bool bForThisFrame) const override;
	void SetSubjectEnabled(const FLiveLinkSubjectKey& SubjectKey, bool bEnabled) override;
	TSubclassOf<ULiveLinkRole> GetSubjectRole(const FLiveLinkSubjectKey& SubjectKey) const override;
	bool EvaluateFrame_AnyThread(FLiveLinkSubjectName SubjectName, TSubclassOf<ULiveLinkRole> Role,
		FLiveLinkSubjectFrameData& OutFrame) override;

private:
	struct FAddedSource
	{
		FGuid Guid;
		TSharedPtr<ILiveLinkSource> Source;
	};

	void Record(FRecordedLiveLinkCall&& Call);

	const bool bCallReceiveClient;
	mutable std::mutex Mutex;
	mutable std::condition_variable Changed;
	std::vector<FRecordedLiveLinkCall> Recorded;
	std::vector<FAddedSource> AddedSources;
};

/** The recorded pushes as "static NAME" and "frame NAME", in order; other calls as "frame NAME" too. */
std::vector<std::string> KindsAndSubjects(const FRecordingLiveLinkClient& Client);
