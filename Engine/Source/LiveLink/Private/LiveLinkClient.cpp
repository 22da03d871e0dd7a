/*
 * Collects live data that sources push from other threads and serves the newest frame of each
 * subject. Static data must arrive first, since it creates the subject; frames then go into a
 * fixed-size ring, and accepted ones may also be queued for an observer that Tick calls.
 * SubjectsLock guards the subjects, the retiring source ids, the observer queue and the counters.
 * The source list and the observer delegate have no lock, so the methods that use them belong on
 * one thread. Payloads are shared and constant, which lets the code take pointers under the lock
 * and copy or free the data outside it.
 */
#include "LiveLinkClient.h"

#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "LiveLinkClientReference.h"
#include "Misc/ScopeLock.h"
#include "Roles/LiveLinkAnimationRole.h"
#include "Roles/LiveLinkBasicRole.h"

DEFINE_LOG_CATEGORY_STATIC(LogLiveLink, Log, All);

// A capacity below 1 becomes 1, because the ring arithmetic divides by it; such a client keeps
// just the latest frame.
FLiveLinkClient::FLiveLinkClient(int32 InFrameBufferCapacity)
	: FrameBufferCapacity(FMath::Max(InFrameBufferCapacity, 1))
{
	// Pushes look up role default objects without creating them, since creating one is game-thread work.
	ULiveLinkBasicRole::StaticClass()->GetDefaultObject();
	ULiveLinkAnimationRole::StaticClass()->GetDefaultObject();
}

FLiveLinkClient::~FLiveLinkClient()
{
	// The shared reference is cleared first, while this object is still whole; RemoveAllSources
	// then waits for the sources and drops even those that refuse.
	FLiveLinkClientReference::ClearClient(this);
	RemoveAllSources();
}

FGuid FLiveLinkClient::AddSource(TSharedPtr<ILiveLinkSource> Source)
{
	if (!Source.IsValid())
	{
		UE_LOG(LogLiveLink, Warning, TEXT("AddSource was given no source; nothing was added."));
		return FGuid();
	}
	for (const FSourceEntry& Entry : Sources)
	{
		if (Entry.Source == Source)
		{
			// Adding the same source object again gives back its first id, and ReceiveClient is
			// not called a second time.
			return Entry.Guid;
		}
	}
	FSourceEntry Entry;
	Entry.Guid = FGuid::NewGuid();
	Entry.Source = Source;
	Sources.Add(MoveTemp(Entry));
	// The id is copied out and the entry is stored before ReceiveClient runs, because the source
	// may call back into the client and change the array.
	const FGuid Guid = Sources.Last().Guid;
	Source->ReceiveClient(this, Guid);
	return Guid;
}

void FLiveLinkClient::RemoveSource(TSharedPtr<ILiveLinkSource> Source)
{
	for (const FSourceEntry& Entry : Sources)
	{
		if (Source.IsValid() && Entry.Source == Source)
		{
			RemoveSource(Entry.Guid);
			return;
		}
	}
}

// Removal has two stages. The subjects vanish at once, but the source entry stays until the source
// agrees to shut down; Tick asks again each time it runs.
void FLiveLinkClient::RemoveSource(FGuid SourceGuid)
{
	FSourceEntry* Entry = FindSource(SourceGuid);
	if (Entry == nullptr || Entry->bShuttingDown)
	{
		return;
	}
	Entry->bShuttingDown = true;

	TArray<FSubject> Garbage;
	{
		FScopeLock Lock(&SubjectsLock);
		// From here on, pushes under this id are refused, so a source thread that is still running
		// cannot bring its subjects back.
		RetiringSources.Add(SourceGuid);
		// Keys are gathered first because RemoveSubject changes the map, which must not happen
		// while it is being walked.
		TArray<FLiveLinkSubjectKey> Keys;
		for (const auto& Pair : Subjects)
		{
			if (Pair.Key.Source == SourceGuid)
			{
				Keys.Add(Pair.Key);
			}
		}
		for (const FLiveLinkSubjectKey& Key : Keys)
		{
			RemoveSubject(Key, Garbage);
		}
	}
	TryFinishSourceShutdown(SourceGuid);
}

bool FLiveLinkClient::HasSourceBeenAdded(TSharedPtr<ILiveLinkSource> Source) const
{
	return Source.IsValid() && Sources.ContainsByPredicate([&Source](const FSourceEntry& Entry) { return Entry.Source == Source; });
}

TArray<FGuid> FLiveLinkClient::GetSources() const
{
	TArray<FGuid> Result;
	for (const FSourceEntry& Entry : Sources)
	{
		// Sources that are shutting down are left out here, while GetSourceInfos lists them with a
		// flag.
		if (!Entry.bShuttingDown)
		{
			Result.Add(Entry.Guid);
		}
	}
	return Result;
}

FText FLiveLinkClient::GetSourceType(FGuid EntryGuid) const
{
	const FSourceEntry* Entry = FindSource(EntryGuid);
	return Entry != nullptr ? Entry->Source->GetSourceType() : FText::GetEmpty();
}

void FLiveLinkClient::PushSubjectStaticData_AnyThread(const FLiveLinkSubjectKey& SubjectKey, TSubclassOf<ULiveLinkRole> Role,
	FLiveLinkStaticDataStruct&& StaticData)
{
	UClass* RoleClass = Role.Get();
	if (RoleClass == nullptr || !StaticData.IsValid())
	{
		UE_LOG(LogLiveLink, Warning, TEXT("Static data for subject '%s' was refused: it has no role or no data."),
			*SubjectKey.SubjectName.ToString());
		return;
	}
	// Passing false means the default object is not created, so a role whose default object does
	// not exist yet gives null. The role check is then skipped, and later frames are tested only
	// for holding data.
	const ULiveLinkRole* RoleObject = Cast<ULiveLinkRole>(RoleClass->GetDefaultObject(false));
	bool bShouldLogWarning = true;
	if (RoleObject != nullptr && !RoleObject->IsStaticDataValid(StaticData, bShouldLogWarning))
	{
		if (bShouldLogWarning)
		{
			UE_LOG(LogLiveLink, Warning, TEXT("Static data for subject '%s' was refused: it does not fit the role %s."),
				*SubjectKey.SubjectName.ToString(), *RoleClass->GetName());
		}
		return;
	}

	FStaticDataPtr NewStaticData = MakeShared<const FLiveLinkStaticDataStruct, ESPMode::ThreadSafe>(MoveTemp(StaticData));
	TArray<FFrameDataPtr> Garbage;
	// Room for a full ring is reserved now, so that ClearFrames need not allocate while the lock
	// is held.
	Garbage.Reserve(FrameBufferCapacity);
	{
		FScopeLock Lock(&SubjectsLock);
		if (RetiringSources.Contains(SubjectKey.Source))
		{
			return;
		}
		FSubject* Subject = Subjects.Find(SubjectKey);
		if (Subject == nullptr)
		{
			// The first subject to use a name is enabled. If a second source pushes the same name,
			// its subject starts disabled, which keeps lookups by name unambiguous.
			const bool bNameTaken = FindEnabledSubject(SubjectKey.SubjectName) != nullptr;
			Subject = &Subjects.Add(SubjectKey, FSubject());
			// The ring has its full size from the start; NumFrames, not the array's length, tells
			// how many slots are in use.
			Subject->Frames.SetNum(FrameBufferCapacity);
			Subject->bEnabled = !bNameTaken;
		}
		Subject->Role = Role;
		Subject->RoleObject = RoleObject;
		// The previous static data leaves through NewStaticData and is freed after the lock is released.
		Swap(Subject->StaticData, NewStaticData);
		// Buffered frames were accepted against the previous role and static data, so they must
		// not be paired with the new ones.
		ClearFrames(*Subject, Garbage);
	}
}

void FLiveLinkClient::PushSubjectFrameData_AnyThread(const FLiveLinkSubjectKey& SubjectKey, FLiveLinkFrameDataStruct&& FrameData)
{
	// The allocation is done before locking, and Evicted is declared outside the locked block so
	// that a displaced frame is freed after it.
	FFrameDataPtr NewFrame = MakeShared<const FLiveLinkFrameDataStruct, ESPMode::ThreadSafe>(MoveTemp(FrameData));
	const double Now = FPlatformTime::Seconds();
	FFrameDataPtr Evicted;
	{
		FScopeLock Lock(&SubjectsLock);
		FSubject* Subject = RetiringSources.Contains(SubjectKey.Source) ? nullptr : Subjects.Find(SubjectKey);
		if (Subject == nullptr)
		{
			// With no subject to charge, the loss shows up only in the client-wide count; a frame
			// that fails validation below is counted in both places.
			++DroppedFrames;
			return;
		}
		bool bShouldLogWarning = false;
		// StaticData can be dereferenced here because a subject is only ever created by a static
		// data push, which stores it under the same lock.
		const bool bValid = Subject->RoleObject != nullptr
			? Subject->RoleObject->IsFrameDataValid(*Subject->StaticData, *NewFrame, bShouldLogWarning)
			: NewFrame->IsValid();
		if (!bValid)
		{
			++DroppedFrames;
			++Subject->Statistics.FramesDropped;
			return;
		}

		// With capacity 3 and frames A, B, C in slots 0 to 2, a new frame D replaces A in slot 0
		// and OldestFrame becomes 1. The newest slot is then (1 + 3 - 1) % 3 = 0, which is D.
		if (Subject->NumFrames < FrameBufferCapacity)
		{
			Subject->Frames[(Subject->OldestFrame + Subject->NumFrames) % FrameBufferCapacity] = NewFrame;
			++Subject->NumFrames;
		}
		else
		{
			Evicted = MoveTemp(Subject->Frames[Subject->OldestFrame]);
			Subject->Frames[Subject->OldestFrame] = NewFrame;
			Subject->OldestFrame = (Subject->OldestFrame + 1) % FrameBufferCapacity;
		}
		++Subject->Statistics.FramesReceived;
		Subject->Statistics.LastFrameTime = Now;

		if (bObservingFrames)
		{
			// The queue is bounded in case Tick falls behind. A frame that finds it full still
			// sits in the subject's ring; only the observer misses it.
			if (ObservedFrames.Num() < MaxQueuedObservedFrames)
			{
				FLiveLinkAcceptedFrame& Accepted = ObservedFrames.AddDefaulted_GetRef();
				Accepted.SubjectKey = SubjectKey;
				Accepted.Role = Subject->Role;
				// The static data of this moment travels with the frame, so a later static push
				// cannot change what the observer sees.
				Accepted.StaticData = Subject->StaticData;
				Accepted.FrameData = MoveTemp(NewFrame);
				Accepted.AcceptedTime = Now;
			}
			else
			{
				++MissedObservedFrames;
			}
		}
	}
}

void FLiveLinkClient::RemoveSubject_AnyThread(const FLiveLinkSubjectKey& SubjectKey)
{
	// Garbage is declared before the lock and the lock is released explicitly, so the subject's
	// data is freed without holding up other threads.
	TArray<FSubject> Garbage;
	FScopeLock Lock(&SubjectsLock);
	RemoveSubject(SubjectKey, Garbage);
	Lock.Unlock();
}

void FLiveLinkClient::ClearSubjectsFrames_AnyThread(FLiveLinkSubjectName SubjectName)
{
	TArray<FFrameDataPtr> Garbage;
	FScopeLock Lock(&SubjectsLock);
	for (auto& Pair : Subjects)
	{
		if (Pair.Key.SubjectName == SubjectName)
		{
			ClearFrames(Pair.Value, Garbage);
		}
	}
	Lock.Unlock();
}

void FLiveLinkClient::ClearSubjectsFrames_AnyThread(const FLiveLinkSubjectKey& SubjectKey)
{
	TArray<FFrameDataPtr> Garbage;
	FScopeLock Lock(&SubjectsLock);
	if (FSubject* Subject = Subjects.Find(SubjectKey))
	{
		ClearFrames(*Subject, Garbage);
	}
	Lock.Unlock();
}

void FLiveLinkClient::ClearAllSubjectsFrames_AnyThread()
{
	TArray<FFrameDataPtr> Garbage;
	FScopeLock Lock(&SubjectsLock);
	for (auto& Pair : Subjects)
	{
		ClearFrames(Pair.Value, Garbage);
	}
	Lock.Unlock();
}

TArray<FLiveLinkSubjectKey> FLiveLinkClient::GetSubjects(bool bIncludeDisabledSubject, bool bIncludeVirtualSubject) const
{
	TArray<FLiveLinkSubjectKey> Result;
	FScopeLock Lock(&SubjectsLock);
	for (const auto& Pair : Subjects)
	{
		if (bIncludeDisabledSubject || Pair.Value.bEnabled)
		{
			Result.Add(Pair.Key);
		}
	}
	return Result;
}

bool FLiveLinkClient::IsSubjectValid(const FLiveLinkSubjectKey& SubjectKey) const
{
	FScopeLock Lock(&SubjectsLock);
	const FSubject* Subject = Subjects.Find(SubjectKey);
	// Static data alone does not make a subject valid; at least one frame must be buffered.
	return Subject != nullptr && Subject->NumFrames > 0;
}

bool FLiveLinkClient::IsSubjectValid(FLiveLinkSubjectName SubjectName) const
{
	FScopeLock Lock(&SubjectsLock);
	const FSubject* Subject = FindEnabledSubject(SubjectName);
	return Subject != nullptr && Subject->NumFrames > 0;
}

bool FLiveLinkClient::IsSubjectEnabled(const FLiveLinkSubjectKey& SubjectKey, bool bForThisFrame) const
{
	FScopeLock Lock(&SubjectsLock);
	const FSubject* Subject = Subjects.Find(SubjectKey);
	return Subject != nullptr && Subject->bEnabled;
}

void FLiveLinkClient::SetSubjectEnabled(const FLiveLinkSubjectKey& SubjectKey, bool bEnabled)
{
	FScopeLock Lock(&SubjectsLock);
	FSubject* Subject = Subjects.Find(SubjectKey);
	if (Subject == nullptr)
	{
		return;
	}
	// Enabling first disables each subject of that name, this one included, so at most one stays
	// enabled. Disabling does not promote another, unlike RemoveSubject.
	if (bEnabled)
	{
		for (auto& Pair : Subjects)
		{
			if (Pair.Key.SubjectName == SubjectKey.SubjectName)
			{
				Pair.Value.bEnabled = false;
			}
		}
	}
	Subject->bEnabled = bEnabled;
}

TSubclassOf<ULiveLinkRole> FLiveLinkClient::GetSubjectRole(const FLiveLinkSubjectKey& SubjectKey) const
{
	FScopeLock Lock(&SubjectsLock);
	const FSubject* Subject = Subjects.Find(SubjectKey);
	return Subject != nullptr ? Subject->Role : TSubclassOf<ULiveLinkRole>();
}

// Returns the newest frame, without interpolation. A request for a base role is met by a subject
// whose role derives from it. On failure OutFrame is left untouched.
bool FLiveLinkClient::EvaluateFrame_AnyThread(FLiveLinkSubjectName SubjectName, TSubclassOf<ULiveLinkRole> Role,
	FLiveLinkSubjectFrameData& OutFrame)
{
	UClass* RequestedRole = Role.Get();
	if (RequestedRole == nullptr)
	{
		return false;
	}
	FStaticDataPtr StaticData;
	FFrameDataPtr Frame;
	{
		FScopeLock Lock(&SubjectsLock);
		const FSubject* Subject = FindEnabledSubject(SubjectName);
		if (Subject == nullptr || Subject->NumFrames == 0 || !Subject->Role.Get()->IsChildOf(RequestedRole))
		{
			return false;
		}
		StaticData = Subject->StaticData;
		Frame = Subject->Frames[(Subject->OldestFrame + Subject->NumFrames - 1) % FrameBufferCapacity];
	}
	// The copies are made outside the lock; the two shared pointers keep the data alive even if
	// the subject is removed meanwhile.
	OutFrame.StaticData.InitializeWith(*StaticData);
	OutFrame.FrameData.InitializeWith(*Frame);
	return true;
}

// Runs in a fixed order: source updates, then shutdown retries, then the observer. A source
// removed during an update has already been asked to stop, so its retry waits for the next Tick.
void FLiveLinkClient::Tick()
{
	// Update may add or remove sources, so walk a copy.
	TArray<TSharedPtr<ILiveLinkSource>> ToUpdate;
	TArray<FGuid> ShuttingDown;
	for (const FSourceEntry& Entry : Sources)
	{
		if (Entry.bShuttingDown)
		{
			ShuttingDown.Add(Entry.Guid);
		}
		else
		{
			ToUpdate.Add(Entry.Source);
		}
	}
	for (const TSharedPtr<ILiveLinkSource>& Source : ToUpdate)
	{
		Source->Update();
	}
	for (const FGuid& Guid : ShuttingDown)
	{
		TryFinishSourceShutdown(Guid);
	}

	{
		FScopeLock Lock(&SubjectsLock);
		// Swapping keeps the lock short and lets the observer run without it. The two arrays trade
		// places on each Tick, so their memory is reused.
		Swap(ObservedFrames, DrainingFrames);
	}
	// The observer may replace itself; work on a copy and stop once it has changed.
	const FOnLiveLinkFrameAccepted Observer = FrameObserver;
	const int32 Generation = FrameObserverGeneration;
	for (const FLiveLinkAcceptedFrame& Accepted : DrainingFrames)
	{
		// SetFrameObserver and ClearFrameObserver both raise the generation; a change during a
		// callback discards the rest of this batch.
		if (Generation != FrameObserverGeneration)
		{
			break;
		}
		Observer.ExecuteIfBound(Accepted);
	}
	DrainingFrames.Reset();
}

// Returns true if every source agreed to shut down in time. On false the list is empty too, since
// the remaining sources were released by force.
bool FLiveLinkClient::RemoveAllSources(double TimeoutSeconds)
{
	// Ids are copied because RemoveSource can drop entries from the array at once.
	TArray<FGuid> Guids;
	for (const FSourceEntry& Entry : Sources)
	{
		Guids.Add(Entry.Guid);
	}
	for (const FGuid& Guid : Guids)
	{
		RemoveSource(Guid);
	}

	const double Deadline = FPlatformTime::Seconds() + TimeoutSeconds;
	while (Sources.Num() > 0 && FPlatformTime::Seconds() < Deadline)
	{
		FPlatformProcess::Sleep(0.001f);
		// Tick is what repeats the shutdown requests, so observer callbacks can also run during
		// this wait.
		Tick();
	}
	if (Sources.Num() == 0)
	{
		return true;
	}
	while (Sources.Num() > 0)
	{
		const FSourceEntry& Entry = Sources[0];
		UE_LOG(LogLiveLink, Error, TEXT("Source %s (%s) did not agree to shut down within %.1f s; it is released anyway."),
			*Entry.Guid.ToString(), *Entry.Source->GetSourceType().ToString(), TimeoutSeconds);
		// ReleaseSource takes the id by value, which matters because Entry lives in the array that
		// it shrinks.
		ReleaseSource(Entry.Guid);
	}
	return false;
}

TArray<FLiveLinkSourceInfo> FLiveLinkClient::GetSourceInfos() const
{
	TArray<FLiveLinkSourceInfo> Result;
	for (const FSourceEntry& Entry : Sources)
	{
		FLiveLinkSourceInfo& Info = Result.AddDefaulted_GetRef();
		Info.SourceGuid = Entry.Guid;
		Info.SourceType = Entry.Source->GetSourceType();
		Info.MachineName = Entry.Source->GetSourceMachineName();
		Info.Status = Entry.Source->GetSourceStatus();
		Info.bIsValid = Entry.Source->IsSourceStillValid();
		Info.bCanBeDisplayedInUI = Entry.Source->CanBeDisplayedInUI();
		Info.bShuttingDown = Entry.bShuttingDown;
	}
	return Result;
}

bool FLiveLinkClient::GetSubjectStatistics(const FLiveLinkSubjectKey& SubjectKey, FLiveLinkSubjectStatistics& OutStatistics) const
{
	FScopeLock Lock(&SubjectsLock);
	const FSubject* Subject = Subjects.Find(SubjectKey);
	if (Subject == nullptr)
	{
		return false;
	}
	OutStatistics = Subject->Statistics;
	// The buffered count is filled in from the ring on reading, as the pushes do not maintain it
	// in Statistics.
	OutStatistics.BufferedFrames = Subject->NumFrames;
	return true;
}

int64 FLiveLinkClient::GetDroppedFrameCount() const
{
	FScopeLock Lock(&SubjectsLock);
	return DroppedFrames;
}

// Copies the frames from oldest to newest. A known subject without frames gives true and an empty
// array; an unknown one gives false and leaves OutFrames as it was.
bool FLiveLinkClient::CopySubjectFrames_AnyThread(const FLiveLinkSubjectKey& SubjectKey, TArray<FLiveLinkFrameDataStruct>& OutFrames) const
{
	TArray<FFrameDataPtr> Frames;
	Frames.Reserve(FrameBufferCapacity);
	{
		FScopeLock Lock(&SubjectsLock);
		const FSubject* Subject = Subjects.Find(SubjectKey);
		if (Subject == nullptr)
		{
			return false;
		}
		for (int32 Index = 0; Index < Subject->NumFrames; ++Index)
		{
			Frames.Add(Subject->Frames[(Subject->OldestFrame + Index) % FrameBufferCapacity]);
		}
	}
	OutFrames.Reset();
	for (const FFrameDataPtr& Frame : Frames)
	{
		OutFrames.Add(Frame->CloneData());
	}
	return true;
}

// Frames already queued are kept and go to the new observer at the next Tick; ClearFrameObserver
// discards them.
void FLiveLinkClient::SetFrameObserver(FOnLiveLinkFrameAccepted InObserver)
{
	FrameObserver = MoveTemp(InObserver);
	++FrameObserverGeneration;
	FScopeLock Lock(&SubjectsLock);
	// Pushing threads read this flag under the lock instead of touching the delegate, which has no
	// lock of its own.
	bObservingFrames = FrameObserver.IsBound();
}

void FLiveLinkClient::ClearFrameObserver()
{
	FrameObserver.Unbind();
	++FrameObserverGeneration;
	TArray<FLiveLinkAcceptedFrame> Discarded;
	FScopeLock Lock(&SubjectsLock);
	bObservingFrames = false;
	// The queued frames move to a local array, so they are freed after the unlock.
	Swap(ObservedFrames, Discarded);
	Lock.Unlock();
}

int64 FLiveLinkClient::GetMissedObservedFrameCount() const
{
	FScopeLock Lock(&SubjectsLock);
	return MissedObservedFrames;
}

FLiveLinkClient::FSourceEntry* FLiveLinkClient::FindSource(const FGuid& SourceGuid)
{
	return Sources.FindByPredicate([&SourceGuid](const FSourceEntry& Entry) { return Entry.Guid == SourceGuid; });
}

const FLiveLinkClient::FSourceEntry* FLiveLinkClient::FindSource(const FGuid& SourceGuid) const
{
	return Sources.FindByPredicate([&SourceGuid](const FSourceEntry& Entry) { return Entry.Guid == SourceGuid; });
}

void FLiveLinkClient::TryFinishSourceShutdown(FGuid SourceGuid)
{
	FSourceEntry* Entry = FindSource(SourceGuid);
	if (Entry == nullptr)
	{
		return;
	}
	// Hold a reference while asking: the source may call back into the client and change the source list.
	const TSharedPtr<ILiveLinkSource> Source = Entry->Source;
	if (Source->RequestSourceShutdown())
	{
		ReleaseSource(SourceGuid);
	}
}

void FLiveLinkClient::ReleaseSource(FGuid SourceGuid)
{
	TSharedPtr<ILiveLinkSource> Released;
	// The index is looked up afresh, since the shutdown request may have changed the list.
	const int32 Index = Sources.IndexOfByPredicate([&SourceGuid](const FSourceEntry& Entry) { return Entry.Guid == SourceGuid; });
	if (Index == INDEX_NONE)
	{
		return;
	}
	Released = MoveTemp(Sources[Index].Source);
	Sources.RemoveAt(Index);
	// The reference is dropped only after the entry has left the list, and before the id stops
	// being refused. If this destroys the source, frames it pushes while stopping are still turned
	// away.
	Released.Reset();
	FScopeLock Lock(&SubjectsLock);
	RetiringSources.Remove(SourceGuid);
}

// The caller must hold SubjectsLock, and the returned pointer is good only while it does. The map
// is keyed by source and name together, so a search by name alone has to walk it.
FLiveLinkClient::FSubject* FLiveLinkClient::FindEnabledSubject(const FLiveLinkSubjectName& SubjectName)
{
	for (auto& Pair : Subjects)
	{
		if (Pair.Value.bEnabled && Pair.Key.SubjectName == SubjectName)
		{
			return &Pair.Value;
		}
	}
	return nullptr;
}

const FLiveLinkClient::FSubject* FLiveLinkClient::FindEnabledSubject(const FLiveLinkSubjectName& SubjectName) const
{
	// Casting away const is harmless here because the other overload only reads the map.
	return const_cast<FLiveLinkClient*>(this)->FindEnabledSubject(SubjectName);
}

// Moves the frames out instead of freeing them, so the caller can let them go after unlocking. The
// slots stay allocated but empty, ready for the next push.
void FLiveLinkClient::ClearFrames(FSubject& Subject, TArray<FFrameDataPtr>& Garbage)
{
	for (int32 Index = 0; Index < Subject.NumFrames; ++Index)
	{
		Garbage.Add(MoveTemp(Subject.Frames[(Subject.OldestFrame + Index) % FrameBufferCapacity]));
	}
	Subject.OldestFrame = 0;
	Subject.NumFrames = 0;
}

void FLiveLinkClient::RemoveSubject(const FLiveLinkSubjectKey& SubjectKey, TArray<FSubject>& Garbage)
{
	FSubject Removed;
	if (!Subjects.RemoveAndCopyValue(SubjectKey, Removed))
	{
		return;
	}
	// If the enabled subject goes, the first other subject found with that name takes over, so the
	// name can still be evaluated. Removing a disabled one changes nothing for the rest.
	if (Removed.bEnabled)
	{
		for (auto& Pair : Subjects)
		{
			if (Pair.Key.SubjectName == SubjectKey.SubjectName)
			{
				Pair.Value.bEnabled = true;
				break;
			}
		}
	}
	Garbage.Add(MoveTemp(Removed));
}
