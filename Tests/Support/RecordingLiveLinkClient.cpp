/*
 * Stands in for a Live Link client by turning calls into records that tests can read or wait for.
 * Operations fill in a record and pass it to Record, which stamps the thread, appends it and wakes
 * waiters. One mutex guards both the record list and the list of added sources. It is not
 * recursive and is released before any call into a source, because a source may call back into the
 * client from its own thread. Subject queries are worked out from the recorded static-data pushes,
 * not from separate state.
 */
#include "RecordingLiveLinkClient.h"

#include "Roles/LiveLinkAnimationTypes.h"

#include <chrono>

FRecordingLiveLinkClient::FRecordingLiveLinkClient(bool bInCallReceiveClient) : bCallReceiveClient(bInCallReceiveClient)
{
}

std::vector<FRecordedLiveLinkCall> FRecordingLiveLinkClient::Calls() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Recorded;
}

std::vector<FRecordedLiveLinkCall> FRecordingLiveLinkClient::Calls(ERecordedLiveLinkCall Kind) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	std::vector<FRecordedLiveLinkCall> Result;
	for (const FRecordedLiveLinkCall& Call : Recorded)
	{
		if (Call.Kind == Kind)
		{
			Result.push_back(Call);
		}
	}
	return Result;
}

int32 FRecordingLiveLinkClient::Count(ERecordedLiveLinkCall Kind) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	int32 Result = 0;
	for (const FRecordedLiveLinkCall& Call : Recorded)
	{
		Result += Call.Kind == Kind ? 1 : 0;
	}
	return Result;
}

bool FRecordingLiveLinkClient::WaitFor(const std::function<bool(const std::vector<FRecordedLiveLinkCall>&)>& Condition, double TimeoutSeconds) const
{
	std::unique_lock<std::mutex> Lock(Mutex);
	// Condition runs with Mutex held, on entry and after each wake-up. It must look only at the
	// vector it is given; calling Calls or Count on this client from it would deadlock.
	return Changed.wait_for(Lock, std::chrono::duration<double>(TimeoutSeconds), [&]() { return Condition(Recorded); });
}

bool FRecordingLiveLinkClient::WaitForCount(ERecordedLiveLinkCall Kind, int32 Number, double TimeoutSeconds) const
{
	// Counts in the vector passed in rather than through Count, which would lock Mutex a second
	// time.
	return WaitFor(
		[Kind, Number](const std::vector<FRecordedLiveLinkCall>& Calls)
		{
			int32 Found = 0;
			for (const FRecordedLiveLinkCall& Call : Calls)
			{
				Found += Call.Kind == Kind ? 1 : 0;
			}
			return Found >= Number;
		},
		TimeoutSeconds);
}

void FRecordingLiveLinkClient::ClearCalls()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Recorded.clear();
}

// Stores the source, records the call and only then starts the source. So when ReceiveClient runs,
// HasSourceBeenAdded is already true and the AddSource record precedes whatever the source pushes.
// A null source is recorded with an invalid GUID, which is also returned, and is not added.
FGuid FRecordingLiveLinkClient::AddSource(TSharedPtr<ILiveLinkSource> Source)
{
	FRecordedLiveLinkCall Call;
	Call.Kind = ERecordedLiveLinkCall::AddSource;
	Call.Source = Source;
	Call.SourceGuid = Source.IsValid() ? FGuid::NewGuid() : FGuid();
	// Copied because the record is moved away before the GUID is used again.
	const FGuid Guid = Call.SourceGuid;
	if (Source.IsValid())
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		AddedSources.push_back({Guid, Source});
	}
	Record(MoveTemp(Call));
	// Outside the lock: the source may start pushing from its own thread at once.
	if (Source.IsValid() && bCallReceiveClient)
	{
		Source->ReceiveClient(this, Guid);
	}
	return Guid;
}

// Records the request before shutting the source down, so calls the source makes while stopping
// appear after it. A null or unknown source is recorded with an invalid GUID and goes no further.
void FRecordingLiveLinkClient::RemoveSource(TSharedPtr<ILiveLinkSource> Source)
{
	FRecordedLiveLinkCall Call;
	Call.Kind = ERecordedLiveLinkCall::RemoveSource;
	Call.Source = Source;
	FGuid Guid;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		for (const FAddedSource& Added : AddedSources)
		{
			if (Source.IsValid() && Added.Source == Source)
			{
				// The loop runs on, so a source added twice yields the GUID of its latest entry.
				Guid = Added.Guid;
			}
		}
	}
	Call.SourceGuid = Guid;
	Record(MoveTemp(Call));
	// Called without the lock: a source that waits here for its thread would hang if that thread
	// were blocked in a push. If the source answers false it stays in the list, and a later
	// RemoveSource asks it again.
	if (Guid.IsValid() && Source->RequestSourceShutdown())
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		// Searches afresh by GUID, since the list may have changed while the lock was released.
		for (size_t Index = 0; Index < AddedSources.size(); ++Index)
		{
			if (AddedSources[Index].Guid == Guid)
			{
				AddedSources.erase(AddedSources.begin() + Index);
				break;
			}
		}
	}
}

// Resolves the GUID and hands over to the pointer overload, which makes the record, so one removal
// is recorded once. Only a GUID that matches no added source is recorded here, with that GUID and
// no source.
void FRecordingLiveLinkClient::RemoveSource(FGuid SourceGuid)
{
	TSharedPtr<ILiveLinkSource> Source;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		for (const FAddedSource& Added : AddedSources)
		{
			if (Added.Guid == SourceGuid)
			{
				Source = Added.Source;
			}
		}
	}
	if (Source.IsValid())
	{
		RemoveSource(Source);
		return;
	}
	FRecordedLiveLinkCall Call;
	Call.Kind = ERecordedLiveLinkCall::RemoveSource;
	Call.SourceGuid = SourceGuid;
	Record(MoveTemp(Call));
}

bool FRecordingLiveLinkClient::HasSourceBeenAdded(TSharedPtr<ILiveLinkSource> Source) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	for (const FAddedSource& Added : AddedSources)
	{
		if (Source.IsValid() && Added.Source == Source)
		{
			return true;
		}
	}
	return false;
}

TArray<FGuid> FRecordingLiveLinkClient::GetSources() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	TArray<FGuid> Result;
	for (const FAddedSource& Added : AddedSources)
	{
		Result.Add(Added.Guid);
	}
	return Result;
}

FText FRecordingLiveLinkClient::GetSourceType(FGuid EntryGuid) const
{
	// The shared pointer keeps the source alive after the lock is released, even if another thread
	// removes it before GetSourceType runs.
	TSharedPtr<ILiveLinkSource> Source;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		for (const FAddedSource& Added : AddedSources)
		{
			if (Added.Guid == EntryGuid)
			{
				Source = Added.Source;
			}
		}
	}
	return Source.IsValid() ? Source->GetSourceType() : FText::GetEmpty();
}

void FRecordingLiveLinkClient::PushSubjectStaticData_AnyThread(const FLiveLinkSubjectKey& SubjectKey, TSubclassOf<ULiveLinkRole> Role,
	FLiveLinkStaticDataStruct&& StaticData)
{
	// Take the data over as a client does, so that the caller sees its container emptied.
	FLiveLinkStaticDataStruct Taken(MoveTemp(StaticData));
	FRecordedLiveLinkCall Call;
	Call.Kind = ERecordedLiveLinkCall::PushStaticData;
	Call.SubjectKey = SubjectKey;
	Call.Role = Role.Get();
	Call.DataStruct = Taken.GetStruct();
	if (const FLiveLinkBaseStaticData* Base = Taken.GetBaseData())
	{
		Call.PropertyNames = Base->PropertyNames;
	}
	// Without skeleton data the bone arrays of the record stay empty.
	if (const FLiveLinkSkeletonStaticData* Skeleton = Taken.Cast<FLiveLinkSkeletonStaticData>())
	{
		Call.BoneNames = Skeleton->GetBoneNames();
		Call.BoneParents = Skeleton->GetBoneParents();
	}
	Record(MoveTemp(Call));
}

void FRecordingLiveLinkClient::PushSubjectFrameData_AnyThread(const FLiveLinkSubjectKey& SubjectKey, FLiveLinkFrameDataStruct&& FrameData)
{
	// Moves the data out of the caller's container, as the static-data push does.
	FLiveLinkFrameDataStruct Taken(MoveTemp(FrameData));
	FRecordedLiveLinkCall Call;
	Call.Kind = ERecordedLiveLinkCall::PushFrameData;
	Call.SubjectKey = SubjectKey;
	Call.DataStruct = Taken.GetStruct();
	if (const FLiveLinkBaseFrameData* Base = Taken.GetBaseData())
	{
		Call.PropertyValues = Base->PropertyValues;
	}
	if (const FLiveLinkAnimationFrameData* Frame = Taken.Cast<FLiveLinkAnimationFrameData>())
	{
		Call.Transforms = Frame->Transforms;
	}
	Record(MoveTemp(Call));
}

void FRecordingLiveLinkClient::RemoveSubject_AnyThread(const FLiveLinkSubjectKey& SubjectKey)
{
	FRecordedLiveLinkCall Call;
	Call.Kind = ERecordedLiveLinkCall::RemoveSubject;
	Call.SubjectKey = SubjectKey;
	Record(MoveTemp(Call));
}

void FRecordingLiveLinkClient::ClearSubjectsFrames_AnyThread(FLiveLinkSubjectName SubjectName)
{
	FRecordedLiveLinkCall Call;
	Call.Kind = ERecordedLiveLinkCall::ClearFrames;
	// Only the name is known here, so the key's source GUID keeps its default.
	Call.SubjectKey.SubjectName = SubjectName;
	Record(MoveTemp(Call));
}

void FRecordingLiveLinkClient::ClearSubjectsFrames_AnyThread(const FLiveLinkSubjectKey& SubjectKey)
{
	FRecordedLiveLinkCall Call;
	Call.Kind = ERecordedLiveLinkCall::ClearFrames;
	Call.SubjectKey = SubjectKey;
	Record(MoveTemp(Call));
}

// The record keeps a default subject key, which sets it apart from clearing one named subject.
void FRecordingLiveLinkClient::ClearAllSubjectsFrames_AnyThread()
{
	FRecordedLiveLinkCall Call;
	Call.Kind = ERecordedLiveLinkCall::ClearFrames;
	Record(MoveTemp(Call));
}

// Lists each subject once, in the order of its first static-data push. Both flags are ignored.
// Because the answer comes from the records, ClearCalls empties it too, and a subject with only
// frame data does not appear.
TArray<FLiveLinkSubjectKey> FRecordingLiveLinkClient::GetSubjects(bool bIncludeDisabledSubject, bool bIncludeVirtualSubject) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	TArray<FLiveLinkSubjectKey> Result;
	for (const FRecordedLiveLinkCall& Call : Recorded)
	{
		if (Call.Kind == ERecordedLiveLinkCall::PushStaticData && !Result.Contains(Call.SubjectKey))
		{
			Result.Add(Call.SubjectKey);
		}
	}
	return Result;
}

bool FRecordingLiveLinkClient::IsSubjectValid(const FLiveLinkSubjectKey& SubjectKey) const
{
	return GetSubjects(true, false).Contains(SubjectKey);
}

bool FRecordingLiveLinkClient::IsSubjectValid(FLiveLinkSubjectName SubjectName) const
{
	// Matches the name under any source, while the key overload needs the whole key to match.
	return GetSubjects(true, false).ContainsByPredicate([&SubjectName](const FLiveLinkSubjectKey& Key) { return Key.SubjectName == SubjectName; });
}

bool FRecordingLiveLinkClient::IsSubjectEnabled(const FLiveLinkSubjectKey& SubjectKey, bool bForThisFrame) const
{
	// Enabled means the same as valid here; SetSubjectEnabled has no influence on it.
	return IsSubjectValid(SubjectKey);
}

void FRecordingLiveLinkClient::SetSubjectEnabled(const FLiveLinkSubjectKey& SubjectKey, bool bEnabled)
{
}

TSubclassOf<ULiveLinkRole> FRecordingLiveLinkClient::GetSubjectRole(const FLiveLinkSubjectKey& SubjectKey) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	UClass* Role = nullptr;
	for (const FRecordedLiveLinkCall& Call : Recorded)
	{
		if (Call.Kind == ERecordedLiveLinkCall::PushStaticData && Call.SubjectKey == SubjectKey)
		{
			// No break, so the role of the latest static-data push wins; a subject without one
			// gives a null role.
			Role = Call.Role;
		}
	}
	return Role;
}

bool FRecordingLiveLinkClient::EvaluateFrame_AnyThread(FLiveLinkSubjectName SubjectName, TSubclassOf<ULiveLinkRole> Role,
	FLiveLinkSubjectFrameData& OutFrame)
{
	// OutFrame is left as the caller passed it.
	return false;
}

void FRecordingLiveLinkClient::Record(FRecordedLiveLinkCall&& Call)
{
	// Taken here, so Record must run on the thread that made the client call.
	Call.ThreadId = std::this_thread::get_id();
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Recorded.push_back(MoveTemp(Call));
	}
	// Notified after the lock is released, so that a woken waiter need not block on it at once.
	Changed.notify_all();
}

// Works on the snapshot that Calls returns. Pushing static data and then a frame for subject A
// gives "static A", "frame A". As every other kind also reads as "frame", clear the AddSource
// record first when only pushes should show.
std::vector<std::string> KindsAndSubjects(const FRecordingLiveLinkClient& Client)
{
	std::vector<std::string> Result;
	for (const FRecordedLiveLinkCall& Call : Client.Calls())
	{
		const char* Kind = Call.Kind == ERecordedLiveLinkCall::PushStaticData ? "static " : "frame ";
		Result.push_back(Kind + Call.SubjectKey.SubjectName.ToString().GetStdString());
	}
	return Result;
}
