/*
 * Exercises the LiveLink client through its public interface with GoogleTest, from the data
 * containers it stores up to several threads pushing at once. Helpers build skeletons and poses in
 * which one counter value identifies each frame, so a test can tell exactly which frames were
 * kept, dropped, evaluated or observed. Two fake sources drive the source lifetime: one scripted
 * by a number of refusals, one running a thread of its own. In most client tests static data is
 * pushed first, because a frame is accepted only against a skeleton it fits, and observers receive
 * their frames only when Tick runs.
 */
#include "LiveLinkClient.h"
#include "LiveLinkClientReference.h"
#include "LogCapture.h"
#include "Roles/LiveLinkAnimationRole.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "Roles/LiveLinkBasicRole.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
	// Names the single property of each test skeleton; MakeFrame adds exactly one property value
	// to match it.
	const FName CounterProperty(TEXT("Counter"));

	/** A chain of NumBones bones, plus one property that frames use as their counter. */
	FLiveLinkStaticDataStruct MakeSkeleton(int32 NumBones)
	{
		FLiveLinkStaticDataStruct Data(FLiveLinkSkeletonStaticData::StaticStruct());
		FLiveLinkSkeletonStaticData* Skeleton = Data.Cast<FLiveLinkSkeletonStaticData>();
		TArray<FName> Names;
		TArray<int32> Parents;
		for (int32 Bone = 0; Bone < NumBones; ++Bone)
		{
			Names.Add(FName(*FString::Printf(TEXT("Bone%d"), Bone)));
			// Each bone hangs from the one before it, and the first gets -1 as its parent: three
			// bones give -1, 0, 1.
			Parents.Add(Bone - 1);
		}
		Skeleton->SetBoneNames(Names);
		Skeleton->SetBoneParents(Parents);
		Skeleton->PropertyNames.Add(CounterProperty);
		return Data;
	}

	/** A pose of NumBones transforms carrying Counter as its property value. */
	FLiveLinkFrameDataStruct MakeFrame(int32 NumBones, int32 Counter)
	{
		FLiveLinkFrameDataStruct Data(FLiveLinkAnimationFrameData::StaticStruct());
		FLiveLinkAnimationFrameData* Frame = Data.Cast<FLiveLinkAnimationFrameData>();
		for (int32 Bone = 0; Bone < NumBones; ++Bone)
		{
			// X holds the counter and Y the bone index, so the transforms of different frames and
			// bones differ too.
			Frame->Transforms.Add(FTransform(FVector(float(Counter), float(Bone), 0.f)));
		}
		Frame->PropertyValues.Add(float(Counter));
		return Data;
	}

	// Reads property 0 without a check, so the frame must hold data with at least one value. The
	// counter travels as a float, which keeps whole numbers exact up to 2^24, far above the
	// counters used here.
	int32 CounterOf(const FLiveLinkFrameDataStruct& Frame)
	{
		return int32(Frame.GetBaseData()->PropertyValues[0]);
	}

	// Works on skeleton data only: for any other type the cast gives null, and it is dereferenced
	// unchecked.
	int32 BoneCountOf(const FLiveLinkStaticDataStruct& StaticData)
	{
		return StaticData.Cast<FLiveLinkSkeletonStaticData>()->GetBoneNames().Num();
	}

	/** A source driven only by the client; it refuses to shut down the first Refusals times it is asked. */
	class FFakeSource : public ILiveLinkSource
	{
	public:
		// With InRefusals = 2 the first two shutdown requests return false and the third returns
		// true; the default of 0 agrees at once.
		explicit FFakeSource(int32 InRefusals = 0) : RemainingRefusals(InRefusals)
		{
		}

		void ReceiveClient(ILiveLinkClient* InClient, FGuid InSourceGuid) override
		{
			Client = InClient;
			SourceGuid = InSourceGuid;
			// Counted so that a test can show that adding the same source twice hands over the
			// client only once.
			++ReceiveClientCalls;
		}
		void Update() override { ++UpdateCalls; }
		bool IsSourceStillValid() const override { return true; }
		bool RequestSourceShutdown() override
		{
			++ShutdownRequests;
			if (RemainingRefusals > 0)
			{
				--RemainingRefusals;
				return false;
			}
			return true;
		}
		FText GetSourceType() const override { return FText::FromString(TEXT("Fake")); }
		FText GetSourceMachineName() const override { return FText::FromString(TEXT("fake-host")); }
		FText GetSourceStatus() const override { return FText::FromString(TEXT("Active")); }

		// Kept only so that tests can compare it with the client they used; the source never calls
		// through it.
		ILiveLinkClient* Client = nullptr;
		FGuid SourceGuid;
		int32 ReceiveClientCalls = 0;
		int32 UpdateCalls = 0;
		int32 ShutdownRequests = 0;
		int32 RemainingRefusals;
	};

	/**
	 * A source with a thread of its own, as a network source has: once adopted it pushes a skeleton and then frames
	 * with increasing counters until asked to stop. It agrees to shut down only once its thread has left its loop.
	 */
	class FThreadedSource : public ILiveLinkSource
	{
	public:
		~FThreadedSource() override
		{
			// The flag must be set before the join, or the loop would go on pushing and the join
			// would never return. The join itself is needed because destroying a std::thread that
			// is still joinable terminates the program; a source that was never adopted has no
			// thread to join.
			bStop = true;
			if (Thread.joinable())
			{
				Thread.join();
			}
		}

		void ReceiveClient(ILiveLinkClient* InClient, FGuid InSourceGuid) override
		{
			// May run only once per source: assigning to a std::thread that is still joinable
			// terminates the program. The lambda uses this, which stays valid because the
			// destructor waits for the thread.
			Thread = std::thread([this, InClient, InSourceGuid]()
				{
					const FLiveLinkSubjectKey Key(InSourceGuid, FName(TEXT("Streamed")));
					// The skeleton goes first, since frames that arrive before any static data are
					// dropped and the observed counters would then not start at 0.
					InClient->PushSubjectStaticData_AnyThread(Key, ULiveLinkAnimationRole::StaticClass(), MakeSkeleton(NumBones));
					for (int32 Counter = 0; !bStop; ++Counter)
					{
						InClient->PushSubjectFrameData_AnyThread(Key, MakeFrame(NumBones, Counter));
						std::this_thread::yield();
					}
					// Set after the last push, so once RequestSourceShutdown returns true this
					// thread makes no further call into the client.
					bFinished = true;
				});
		}
		bool IsSourceStillValid() const override { return !bStop; }
		// Never blocks: it raises the stop flag and reports whether the loop has already ended.
		// The first request can therefore return false while a push is still under way, and a
		// later one returns true.
		bool RequestSourceShutdown() override
		{
			bStop = true;
			return bFinished.load();
		}
		FText GetSourceType() const override { return FText::FromString(TEXT("Threaded")); }
		FText GetSourceMachineName() const override { return FText::FromString(TEXT("thread")); }
		FText GetSourceStatus() const override { return FText::FromString(TEXT("Active")); }

		static constexpr int32 NumBones = 4;

	private:
		std::thread Thread;
		// Both flags are atomic because they cross threads: bStop is written by the caller and
		// read by the loop, bFinished goes the other way.
		std::atomic<bool> bStop{false};
		std::atomic<bool> bFinished{false};
	};

	/** Collects what a frame observer receives, per subject, in order. */
	struct FObservedFrames
	{
		// The delegate captures this, so the object must stay alive and in place for as long as
		// the delegate can run. It appends without a lock, which relies on it running on the same
		// thread that reads the results.
		FOnLiveLinkFrameAccepted MakeObserver()
		{
			return FOnLiveLinkFrameAccepted::CreateLambda([this](const FLiveLinkAcceptedFrame& Accepted)
				{
					All.push_back(Accepted.SubjectKey);
					// Keyed by subject name alone, so subjects of different sources that share a
					// name would be merged into one list.
					Counters[Accepted.SubjectKey.SubjectName.ToString().GetStdString()].push_back(CounterOf(*Accepted.FrameData));
					BoneCounts.push_back(BoneCountOf(*Accepted.StaticData));
				});
		}

		// All and BoneCounts grow together: the same index in both refers to the same frame, in
		// order of delivery across all subjects.
		std::vector<FLiveLinkSubjectKey> All;
		std::map<std::string, std::vector<int32>> Counters;
		std::vector<int32> BoneCounts;
	};

	// End is excluded: Range(6, 10) gives 6, 7, 8, 9, and an End not above First gives an empty
	// list.
	std::vector<int32> Range(int32 First, int32 End)
	{
		std::vector<int32> Result;
		for (int32 Value = First; Value < End; ++Value)
		{
			Result.push_back(Value);
		}
		return Result;
	}

	// Returns the counters of the buffered frames in the order the client copies them out. An
	// unknown subject fails the test through EXPECT_TRUE but still returns; ASSERT_TRUE can't be
	// used here because it needs a function returning void.
	std::vector<int32> BufferedCounters(const FLiveLinkClient& Client, const FLiveLinkSubjectKey& Key)
	{
		TArray<FLiveLinkFrameDataStruct> Frames;
		EXPECT_TRUE(Client.CopySubjectFrames_AnyThread(Key, Frames));
		std::vector<int32> Result;
		for (const FLiveLinkFrameDataStruct& Frame : Frames)
		{
			Result.push_back(CounterOf(Frame));
		}
		return Result;
	}
}

TEST(LiveLinkDataStruct, CastFollowsTheStructHierarchy)
{
	const FLiveLinkStaticDataStruct Skeleton(FLiveLinkSkeletonStaticData::StaticStruct());
	const FLiveLinkStaticDataStruct Base(FLiveLinkBaseStaticData::StaticStruct());
	const FLiveLinkStaticDataStruct Empty;

	EXPECT_NE(Skeleton.Cast<FLiveLinkSkeletonStaticData>(), nullptr);
	// Both casts must reach the same instance; the pointers are compared as void because their
	// static types differ.
	EXPECT_EQ(static_cast<const void*>(Skeleton.Cast<FLiveLinkBaseStaticData>()), static_cast<const void*>(Skeleton.Cast<FLiveLinkSkeletonStaticData>()));
	// A cast goes down the hierarchy only if the instance really has the derived type, and an
	// empty container gives null for any type.
	EXPECT_EQ(Base.Cast<FLiveLinkSkeletonStaticData>(), nullptr);
	EXPECT_NE(Base.Cast<FLiveLinkBaseStaticData>(), nullptr);
	EXPECT_EQ(Empty.Cast<FLiveLinkBaseStaticData>(), nullptr);
	EXPECT_EQ(Empty.Cast<FLiveLinkSkeletonStaticData>(), nullptr);
	EXPECT_FALSE(Empty.IsValid());

	const FLiveLinkFrameDataStruct Frame(FLiveLinkAnimationFrameData::StaticStruct());
	EXPECT_NE(Frame.Cast<FLiveLinkAnimationFrameData>(), nullptr);
	EXPECT_EQ(FLiveLinkFrameDataStruct(FLiveLinkBaseFrameData::StaticStruct()).Cast<FLiveLinkAnimationFrameData>(), nullptr);
}

TEST(LiveLinkDataStruct, CopiesAreDeepAndMovesTakeTheData)
{
	FLiveLinkFrameDataStruct Original = MakeFrame(3, 7);

	FLiveLinkFrameDataStruct Copy;
	Copy.InitializeWith(Original);
	FLiveLinkFrameDataStruct Clone = Original.CloneData();
	// The two copies are changed in different arrays, so storage shared with either one would show
	// in Original as 0 transforms or as counter 99.
	Copy.Cast<FLiveLinkAnimationFrameData>()->Transforms.Reset();
	Clone.GetBaseData()->PropertyValues[0] = 99.f;
	EXPECT_EQ(Original.Cast<FLiveLinkAnimationFrameData>()->Transforms.Num(), 3);
	EXPECT_EQ(CounterOf(Original), 7);
	// Emptying the transforms changes the contents of the copy, not the struct type it reports.
	EXPECT_EQ(Copy.GetStruct(), FLiveLinkAnimationFrameData::StaticStruct());

	// Re-initialising with another type replaces the instance; with null data it becomes a default instance.
	Copy.InitializeWith<FLiveLinkBaseFrameData>(Original.GetBaseData());
	EXPECT_EQ(Copy.GetStruct(), FLiveLinkBaseFrameData::StaticStruct());
	EXPECT_EQ(CounterOf(Copy), 7);
	Copy.InitializeWith(FLiveLinkAnimationFrameData::StaticStruct(), nullptr);
	EXPECT_EQ(Copy.GetBaseData()->PropertyValues.Num(), 0);

	FLiveLinkFrameDataStruct Moved(MoveTemp(Original));
	// Reading the moved-from container is intended: the move has to leave it empty, not holding a
	// second copy.
	EXPECT_FALSE(Original.IsValid());
	EXPECT_EQ(CounterOf(Moved), 7);

	// Wrapped memory stays the caller's: resetting the container leaves it alone.
	FLiveLinkAnimationFrameData External;
	External.PropertyValues.Add(5.f);
	{
		// The inner scope destroys the wrapper before External is checked, so a container that
		// freed or cleared wrapped memory would be noticed.
		FLiveLinkFrameDataStruct Wrapper(FLiveLinkAnimationFrameData::StaticStruct(), &External);
		EXPECT_EQ(CounterOf(Wrapper), 5);
	}
	EXPECT_EQ(External.PropertyValues.Num(), 1);
}

TEST(LiveLinkClient, AdoptsSourcesAndTicksThem)
{
	FLogCapture Log;
	FLiveLinkClient Client;
	const TSharedPtr<FFakeSource> Source = MakeShared<FFakeSource>();

	const FGuid Guid = Client.AddSource(Source);
	ASSERT_TRUE(Guid.IsValid());
	EXPECT_EQ(Source->Client, &Client);
	EXPECT_EQ(Source->SourceGuid, Guid);
	// Adding a source the client already holds returns its existing Guid and does not call
	// ReceiveClient again.
	EXPECT_EQ(Client.AddSource(Source), Guid);
	EXPECT_EQ(Source->ReceiveClientCalls, 1);
	EXPECT_TRUE(Client.HasSourceBeenAdded(Source));
	EXPECT_EQ(Client.GetSources(), TArray<FGuid>({Guid}));
	EXPECT_EQ(Client.GetSourceType(Guid).ToString(), FString(TEXT("Fake")));
	EXPECT_TRUE(Client.GetSourceType(FGuid::NewGuid()).IsEmpty());

	const TArray<FLiveLinkSourceInfo> Infos = Client.GetSourceInfos();
	ASSERT_EQ(Infos.Num(), 1);
	EXPECT_EQ(Infos[0].MachineName.ToString(), FString(TEXT("fake-host")));
	EXPECT_EQ(Infos[0].Status.ToString(), FString(TEXT("Active")));
	EXPECT_TRUE(Infos[0].bIsValid);
	EXPECT_FALSE(Infos[0].bShuttingDown);

	Client.Tick();
	Client.Tick();
	EXPECT_EQ(Source->UpdateCalls, 2);

	// A null source yields an invalid Guid and leaves the list of sources as it was.
	EXPECT_FALSE(Client.AddSource(nullptr).IsValid());
	EXPECT_EQ(Client.GetSources().Num(), 1);
}

TEST(LiveLinkClient, ReleasesASourceOnlyAfterItAgreesToShutDown)
{
	FLiveLinkClient Client;
	// Two refusals spread the shutdown over three requests: RemoveSource and the first Tick are
	// refused, the second Tick is accepted.
	TSharedPtr<FFakeSource> Source = MakeShared<FFakeSource>(2);
	const TWeakPtr<FFakeSource> Watch = Source;
	const FGuid Guid = Client.AddSource(Source);
	FFakeSource* Raw = Source.Get();
	// Giving up the test's own reference leaves the client as the owner, so Watch expires exactly
	// when the client lets go. Raw may be used only until then, which is why it isn't touched
	// after the last Tick.
	Source.Reset();
	const FLiveLinkSubjectKey Key(Guid, FName(TEXT("Actor")));
	Client.PushSubjectStaticData_AnyThread(Key, ULiveLinkAnimationRole::StaticClass(), MakeSkeleton(2));

	Client.RemoveSource(Guid);
	EXPECT_EQ(Raw->ShutdownRequests, 1);
	EXPECT_TRUE(Watch.IsValid());
	// A source that is shutting down disappears from GetSources at once but stays in
	// GetSourceInfos, flagged, until it is released.
	EXPECT_TRUE(Client.GetSources().Num() == 0);
	ASSERT_EQ(Client.GetSourceInfos().Num(), 1);
	EXPECT_TRUE(Client.GetSourceInfos()[0].bShuttingDown);
	// Its subjects are gone at once, and what it still pushes is refused.
	EXPECT_EQ(Client.GetSubjects(true, true).Num(), 0);
	Client.PushSubjectStaticData_AnyThread(Key, ULiveLinkAnimationRole::StaticClass(), MakeSkeleton(2));
	Client.PushSubjectFrameData_AnyThread(Key, MakeFrame(2, 0));
	EXPECT_EQ(Client.GetSubjects(true, true).Num(), 0);
	// Only the frame counts as dropped; the refused static data before it does not add to the
	// number.
	EXPECT_EQ(Client.GetDroppedFrameCount(), 1);

	// Removing a source that is already shutting down does not ask it again; further requests come
	// from Tick.
	Client.RemoveSource(Guid);
	EXPECT_EQ(Raw->ShutdownRequests, 1);
	Client.Tick();
	EXPECT_EQ(Raw->ShutdownRequests, 2);
	EXPECT_TRUE(Watch.IsValid());
	// Tick no longer calls Update on a source that is shutting down.
	EXPECT_EQ(Raw->UpdateCalls, 0);
	Client.Tick();
	EXPECT_FALSE(Watch.IsValid());
	EXPECT_EQ(Client.GetSourceInfos().Num(), 0);
}

TEST(LiveLinkClient, DestructionShutsDownEverySource)
{
	FLogCapture Log;
	TWeakPtr<FFakeSource> Agreeing;
	TWeakPtr<FFakeSource> Stubborn;
	{
		FLiveLinkClient Client;
		// Refuses three times and then agrees, so it can only go cleanly if the client keeps
		// asking within the time limit.
		TSharedPtr<FFakeSource> Late = MakeShared<FFakeSource>(3);
		Agreeing = Late;
		Client.AddSource(Late);
		Late.Reset();
		// About a billion refusals, too many to use up in the 0.2 s below, so this source forces
		// the timeout. One such source makes RemoveAllSources return false even though the other
		// one agreed.
		TSharedPtr<FFakeSource> Never = MakeShared<FFakeSource>(1 << 30);
		Stubborn = Never;
		const FGuid NeverGuid = Client.AddSource(Never);
		Never.Reset();

		// A source that never agrees is let go when the wait runs out, and the log says so.
		EXPECT_FALSE(Client.RemoveAllSources(0.2));
		EXPECT_FALSE(Agreeing.IsValid());
		EXPECT_FALSE(Stubborn.IsValid());
		EXPECT_EQ(Log.Count("LogLiveLink",
			FString::Printf(TEXT("Source %s (Fake) did not agree to shut down within 0.2 s; it is released anyway."), *NeverGuid.ToString())
				.GetStdString()), 1);

		// Refuses once, so the client's destructor meets a refusal at the end of this block and
		// must still have released the source when it returns.
		TSharedPtr<FFakeSource> Last = MakeShared<FFakeSource>(1);
		Agreeing = Last;
		Client.AddSource(Last);
	}
	EXPECT_FALSE(Agreeing.IsValid());
}

TEST(LiveLinkClient, StaticPushReplacesTheSkeletonAndClearsFrames)
{
	FLiveLinkClient Client;
	// The Guid belongs to no adopted source; the client accepts pushes for such a key all the
	// same.
	const FLiveLinkSubjectKey Key(FGuid::NewGuid(), FName(TEXT("Actor")));
	Client.PushSubjectStaticData_AnyThread(Key, ULiveLinkAnimationRole::StaticClass(), MakeSkeleton(3));
	// A skeleton alone does not make a subject valid; it also needs at least one frame.
	EXPECT_FALSE(Client.IsSubjectValid(Key));
	for (int32 Counter = 0; Counter < 3; ++Counter)
	{
		Client.PushSubjectFrameData_AnyThread(Key, MakeFrame(3, Counter));
	}
	EXPECT_TRUE(Client.IsSubjectValid(Key));
	EXPECT_EQ(BufferedCounters(Client, Key), Range(0, 3));

	Client.PushSubjectStaticData_AnyThread(Key, ULiveLinkAnimationRole::StaticClass(), MakeSkeleton(5));
	EXPECT_TRUE(BufferedCounters(Client, Key).empty());
	EXPECT_FALSE(Client.IsSubjectValid(Key));
	FLiveLinkSubjectFrameData Evaluated;
	EXPECT_FALSE(Client.EvaluateFrame_AnyThread(Key.SubjectName, ULiveLinkAnimationRole::StaticClass(), Evaluated));

	// Frames that fitted the old skeleton no longer fit.
	Client.PushSubjectFrameData_AnyThread(Key, MakeFrame(3, 10));
	// Only this frame has five transforms. Counter 11 below shows that it was stored and that the
	// three-bone frame with counter 10 was refused.
	Client.PushSubjectFrameData_AnyThread(Key, MakeFrame(5, 11));
	ASSERT_TRUE(Client.EvaluateFrame_AnyThread(Key.SubjectName, ULiveLinkAnimationRole::StaticClass(), Evaluated));
	EXPECT_EQ(BoneCountOf(Evaluated.StaticData), 5);
	EXPECT_EQ(CounterOf(Evaluated.FrameData), 11);
	EXPECT_EQ(Client.GetSubjectRole(Key).Get(), ULiveLinkAnimationRole::StaticClass());
}

TEST(LiveLinkClient, BufferKeepsTheLatestFramesInPushOrder)
{
	FLiveLinkClient Client(4);
	const FLiveLinkSubjectKey Key(FGuid::NewGuid(), FName(TEXT("Actor")));
	Client.PushSubjectStaticData_AnyThread(Key, ULiveLinkAnimationRole::StaticClass(), MakeSkeleton(2));
	for (int32 Counter = 0; Counter < 10; ++Counter)
	{
		Client.PushSubjectFrameData_AnyThread(Key, MakeFrame(2, Counter));
	}

	// With room for 4 of the 10 frames, counters 0 to 5 have been pushed out and 6 to 9 remain.
	EXPECT_EQ(BufferedCounters(Client, Key), Range(6, 10));
	FLiveLinkSubjectStatistics Statistics;
	ASSERT_TRUE(Client.GetSubjectStatistics(Key, Statistics));
	EXPECT_EQ(Statistics.FramesReceived, 10);
	// Frames pushed out by newer ones were accepted first, so they count as received and not as
	// dropped.
	EXPECT_EQ(Statistics.FramesDropped, 0);
	EXPECT_EQ(Statistics.BufferedFrames, 4);
	EXPECT_GT(Statistics.LastFrameTime, 0.0);
	EXPECT_EQ(Client.GetDroppedFrameCount(), 0);

	Client.ClearSubjectsFrames_AnyThread(Key.SubjectName);
	EXPECT_TRUE(BufferedCounters(Client, Key).empty());
	// Clearing the frames keeps the skeleton, so the next frame is accepted without a new static
	// push.
	Client.PushSubjectFrameData_AnyThread(Key, MakeFrame(2, 10));
	EXPECT_EQ(BufferedCounters(Client, Key), Range(10, 11));
	Client.ClearAllSubjectsFrames_AnyThread();
	EXPECT_FALSE(Client.IsSubjectValid(Key));
}

TEST(LiveLinkClient, DropsAndCountsFramesThatHaveNoFittingStaticData)
{
	struct FCase
	{
		const char* Name;
		bool bPushStatic;
		bool bRemoveSubject;
		// A factory, so that each frame is built only when its case runs.
		std::function<FLiveLinkFrameDataStruct()> Frame;
		// True when the subject exists at the time of the push. It is also the expected result of
		// GetSubjectStatistics, which returns false for a subject the client does not know.
		bool bCountsOnSubject;
	};
	const FCase Cases[] = {
		{"no static data", false, false, []() { return MakeFrame(3, 0); }, false},
		{"subject removed", true, true, []() { return MakeFrame(3, 0); }, false},
		{"wrong bone count", true, false, []() { return MakeFrame(2, 0); }, true},
		{"not a pose", true, false, []() { return FLiveLinkFrameDataStruct(FLiveLinkBaseFrameData::StaticStruct()); }, true},
		{"empty container", true, false, []() { return FLiveLinkFrameDataStruct(); }, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FLiveLinkClient Client;
		const FLiveLinkSubjectKey Key(FGuid::NewGuid(), FName(TEXT("Actor")));
		if (Case.bPushStatic)
		{
			Client.PushSubjectStaticData_AnyThread(Key, ULiveLinkAnimationRole::StaticClass(), MakeSkeleton(3));
		}
		if (Case.bRemoveSubject)
		{
			// Removing the subject discards its skeleton as well, so the frame is refused as if no
			// static data had ever been pushed.
			Client.RemoveSubject_AnyThread(Key);
		}
		Client.PushSubjectFrameData_AnyThread(Key, Case.Frame());

		// The client-wide count includes each refused frame, also those with no subject to charge
		// them to.
		EXPECT_EQ(Client.GetDroppedFrameCount(), 1);
		EXPECT_FALSE(Client.IsSubjectValid(Key));
		FLiveLinkSubjectStatistics Statistics;
		EXPECT_EQ(Client.GetSubjectStatistics(Key, Statistics), Case.bCountsOnSubject);
		if (Case.bCountsOnSubject)
		{
			EXPECT_EQ(Statistics.FramesDropped, 1);
			EXPECT_EQ(Statistics.FramesReceived, 0);
		}
	}
}

TEST(LiveLinkClient, RefusesStaticDataThatDoesNotFitTheRole)
{
	FLogCapture Log;
	struct FCase
	{
		const char* Name;
		std::function<FLiveLinkStaticDataStruct()> StaticData;
		UClass* Role;
	};
	const FCase Cases[] = {
		{"no role", []() { return MakeSkeleton(2); }, nullptr},
		{"no data", []() { return FLiveLinkStaticDataStruct(); }, ULiveLinkAnimationRole::StaticClass()},
		{"not a skeleton", []() { return FLiveLinkStaticDataStruct(FLiveLinkBaseStaticData::StaticStruct()); },
			ULiveLinkAnimationRole::StaticClass()},
		{"parents missing",
			[]()
			{
				FLiveLinkStaticDataStruct Data = MakeSkeleton(3);
				// Leaves three bone names but only two parents, which the animation role must
				// refuse.
				Data.Cast<FLiveLinkSkeletonStaticData>()->BoneParents.Pop();
				return Data;
			},
			ULiveLinkAnimationRole::StaticClass()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FLiveLinkClient Client;
		const FLiveLinkSubjectKey Key(FGuid::NewGuid(), FName(TEXT("Actor")));
		Client.PushSubjectStaticData_AnyThread(Key, Case.Role, Case.StaticData());
		EXPECT_EQ(Client.GetSubjects(true, true).Num(), 0);
	}
	// Log spans the whole loop, so the four refusals together must produce four messages.
	EXPECT_EQ(Log.Messages("LogLiveLink").size(), std::size(Cases));
}

TEST(LiveLinkClient, EvaluatesTheEnabledSubjectAsADeepCopy)
{
	FLiveLinkClient Client;
	const FName Name(TEXT("Actor"));
	const FLiveLinkSubjectKey First(FGuid::NewGuid(), Name);
	// Same name under another source. EvaluateFrame is given only the name, so whichever subject
	// is enabled decides the result; counters 1 and 2 tell them apart.
	const FLiveLinkSubjectKey Second(FGuid::NewGuid(), Name);
	Client.PushSubjectStaticData_AnyThread(First, ULiveLinkAnimationRole::StaticClass(), MakeSkeleton(2));
	Client.PushSubjectStaticData_AnyThread(Second, ULiveLinkAnimationRole::StaticClass(), MakeSkeleton(3));
	Client.PushSubjectFrameData_AnyThread(First, MakeFrame(2, 1));
	Client.PushSubjectFrameData_AnyThread(Second, MakeFrame(3, 2));

	// The first subject pushed under a name becomes the enabled one, and a later one with the same
	// name starts disabled.
	EXPECT_TRUE(Client.IsSubjectEnabled(First, true));
	EXPECT_FALSE(Client.IsSubjectEnabled(Second, true));
	EXPECT_EQ(Client.GetSubjects(false, false), TArray<FLiveLinkSubjectKey>({First}));
	// Passing true as the first argument adds the disabled subjects to the list.
	EXPECT_EQ(Client.GetSubjects(true, false).Num(), 2);

	FLiveLinkSubjectFrameData Evaluated;
	ASSERT_TRUE(Client.EvaluateFrame_AnyThread(Name, ULiveLinkAnimationRole::StaticClass(), Evaluated));
	EXPECT_EQ(CounterOf(Evaluated.FrameData), 1);
	// Changes the evaluated result so that the second evaluation would show 50 or no bones if it
	// shared memory with the client's buffer.
	Evaluated.FrameData.GetBaseData()->PropertyValues[0] = 50.f;
	Evaluated.StaticData.Cast<FLiveLinkSkeletonStaticData>()->BoneNames.Reset();
	FLiveLinkSubjectFrameData Again;
	// Also shows that an animation subject can be evaluated through the basic role.
	ASSERT_TRUE(Client.EvaluateFrame_AnyThread(Name, ULiveLinkBasicRole::StaticClass(), Again));
	EXPECT_EQ(CounterOf(Again.FrameData), 1);
	EXPECT_EQ(BoneCountOf(Again.StaticData), 2);

	// Enabling one subject disables the other with the same name, so a name has one enabled
	// subject at a time.
	Client.SetSubjectEnabled(Second, true);
	EXPECT_FALSE(Client.IsSubjectEnabled(First, false));
	ASSERT_TRUE(Client.EvaluateFrame_AnyThread(Name, ULiveLinkAnimationRole::StaticClass(), Evaluated));
	EXPECT_EQ(CounterOf(Evaluated.FrameData), 2);

	// Removing the enabled subject hands its name back to the other one.
	Client.RemoveSubject_AnyThread(Second);
	EXPECT_TRUE(Client.IsSubjectEnabled(First, true));
	EXPECT_TRUE(Client.IsSubjectValid(FLiveLinkSubjectName(Name)));

	// A subject is evaluated only for its own role or a base of it.
	const FLiveLinkSubjectKey Basic(FGuid::NewGuid(), FName(TEXT("Props")));
	FLiveLinkStaticDataStruct BasicStatic(FLiveLinkBaseStaticData::StaticStruct());
	Client.PushSubjectStaticData_AnyThread(Basic, ULiveLinkBasicRole::StaticClass(), MoveTemp(BasicStatic));
	Client.PushSubjectFrameData_AnyThread(Basic, FLiveLinkFrameDataStruct(FLiveLinkBaseFrameData::StaticStruct()));
	EXPECT_TRUE(Client.EvaluateFrame_AnyThread(Basic.SubjectName, ULiveLinkBasicRole::StaticClass(), Evaluated));
	EXPECT_FALSE(Client.EvaluateFrame_AnyThread(Basic.SubjectName, ULiveLinkAnimationRole::StaticClass(), Evaluated));
	EXPECT_FALSE(Client.EvaluateFrame_AnyThread(FName(TEXT("Nobody")), ULiveLinkBasicRole::StaticClass(), Evaluated));
}

TEST(LiveLinkClient, ObserverSeesEveryAcceptedFrameInOrder)
{
	FLiveLinkClient Client(2);
	const FLiveLinkSubjectKey A(FGuid::NewGuid(), FName(TEXT("A")));
	const FLiveLinkSubjectKey B(FGuid::NewGuid(), FName(TEXT("B")));
	Client.PushSubjectStaticData_AnyThread(A, ULiveLinkAnimationRole::StaticClass(), MakeSkeleton(2));
	Client.PushSubjectStaticData_AnyThread(B, ULiveLinkAnimationRole::StaticClass(), MakeSkeleton(3));
	// Pushed before an observer is set, so counter 100 must not appear in the results.
	Client.PushSubjectFrameData_AnyThread(A, MakeFrame(2, 100));

	FObservedFrames Observed;
	Client.SetFrameObserver(Observed.MakeObserver());
	for (int32 Counter = 0; Counter < 5; ++Counter)
	{
		Client.PushSubjectFrameData_AnyThread(A, MakeFrame(2, Counter));
		// Two transforms against B's three bones: refused, so 1000 must never reach the observer.
		Client.PushSubjectFrameData_AnyThread(B, MakeFrame(2, 1000));
		Client.PushSubjectFrameData_AnyThread(B, MakeFrame(3, Counter));
	}
	// Pushing only queues frames for the observer; Tick delivers them.
	EXPECT_TRUE(Observed.All.empty());
	Client.Tick();

	// Every frame arrives, also those already pushed out of the two-frame buffers; refused ones do not.
	ASSERT_EQ(Observed.All.size(), 10u);
	// Delivery follows the push order across subjects: the five rounds alternate A and B, so even
	// indexes belong to A and odd ones to B.
	for (size_t Index = 0; Index < Observed.All.size(); ++Index)
	{
		EXPECT_EQ(Observed.All[Index], Index % 2 == 0 ? A : B);
		EXPECT_EQ(Observed.BoneCounts[Index], Index % 2 == 0 ? 2 : 3);
	}
	EXPECT_EQ(Observed.Counters["A"], Range(0, 5));
	EXPECT_EQ(Observed.Counters["B"], Range(0, 5));

	Client.ClearFrameObserver();
	// Pushed while no observer is set, so it is not kept for the next one and the total stays at
	// 10.
	Client.PushSubjectFrameData_AnyThread(A, MakeFrame(2, 5));
	Client.SetFrameObserver(Observed.MakeObserver());
	Client.Tick();
	EXPECT_EQ(Observed.All.size(), 10u);
}

TEST(LiveLinkClientReference, ReachesTheRegisteredClient)
{
	FLiveLinkClientReference Reference;
	EXPECT_EQ(Reference.GetClient(), nullptr);
	{
		FLiveLinkClient Outer;
		FLiveLinkClientReference::FScopedRegistration OuterRegistration(&Outer);
		{
			FLiveLinkClient Inner;
			// Declared after Inner, so it is destroyed first and puts Outer back before Inner
			// itself goes away.
			FLiveLinkClientReference::FScopedRegistration InnerRegistration(&Inner);
			EXPECT_EQ(Reference.GetClient(), &Inner);
		}
		EXPECT_EQ(Reference.GetClient(), &Outer);
		// Clearing with null does not remove a registration that belongs to another client.
		FLiveLinkClientReference::ClearClient(nullptr);
		EXPECT_EQ(Reference.GetClient(), &Outer);
	}
	EXPECT_EQ(Reference.GetClient(), nullptr);

	{
		// Goes out of scope while still registered and without a ClearClient call; the reference
		// must then return null and not a dangling pointer.
		FLiveLinkClient Registered;
		FLiveLinkClientReference::SetClient(&Registered);
		EXPECT_EQ(Reference.GetClient(), &Registered);
	}
	EXPECT_EQ(Reference.GetClient(), nullptr);
}

TEST(LiveLinkClientConcurrency, PushersSourcesAndTheGameThreadAgree)
{
	constexpr int32 NumPushers = 3;
	constexpr int32 FramesPerPusher = 1500;
	constexpr int32 Capacity = 8;
	FLiveLinkClient Client(Capacity);
	FObservedFrames Observed;
	Client.SetFrameObserver(Observed.MakeObserver());

	// Each pusher has its own subject and skeleton size, and pushes its skeleton again halfway through.
	std::vector<FLiveLinkSubjectKey> Keys;
	for (int32 Pusher = 0; Pusher < NumPushers; ++Pusher)
	{
		Keys.emplace_back(FGuid::NewGuid(), FName(*FString::Printf(TEXT("Pusher%d"), Pusher)));
	}
	std::atomic<int32> FinishedPushers{0};
	std::vector<std::thread> Pushers;
	for (int32 Pusher = 0; Pusher < NumPushers; ++Pusher)
	{
		// Key and NumBones are copied into each thread, because the loop variable they come from
		// changes while the threads start.
		Pushers.emplace_back([&Client, &FinishedPushers, Key = Keys[Pusher], NumBones = 2 + Pusher]()
			{
				for (int32 Counter = 0; Counter < FramesPerPusher; ++Counter)
				{
					// Pushes the skeleton before frames 0 and 750. The second push empties the
					// buffer, but the counters go on rising, so the observer must still see an
					// unbroken sequence.
					if (Counter == 0 || Counter == FramesPerPusher / 2)
					{
						Client.PushSubjectStaticData_AnyThread(Key, ULiveLinkAnimationRole::StaticClass(), MakeSkeleton(NumBones));
					}
					Client.PushSubjectFrameData_AnyThread(Key, MakeFrame(NumBones, Counter));
				}
				++FinishedPushers;
			});
	}

	TSharedPtr<FThreadedSource> Streamed = MakeShared<FThreadedSource>();
	const TWeakPtr<FThreadedSource> StreamedWatch = Streamed;
	const FGuid StreamedGuid = Client.AddSource(Streamed);
	// Leaves the client as the owner, so StreamedWatch expires once the source has agreed to stop
	// and been released.
	Streamed.Reset();
	const FLiveLinkSubjectKey StreamedKey(StreamedGuid, FName(TEXT("Streamed")));
	bool bStreamedRemoved = false;

	// Starts at -1 so that a first evaluated counter of 0 passes the check that counters never go
	// backwards.
	std::vector<int32> LastEvaluated(NumPushers, -1);
	FGuid ChurnGuid;
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	// Runs until the pushers are done and the threaded source has been released. The second
	// condition needs the loop as well, because a refused shutdown is only asked for again in
	// Tick; the deadline keeps a stalled shutdown from hanging the test.
	for (int32 Iteration = 0; FinishedPushers < NumPushers || StreamedWatch.IsValid(); ++Iteration)
	{
		if (std::chrono::steady_clock::now() > Deadline)
		{
			ADD_FAILURE() << "pushers or the threaded source did not finish";
			break;
		}
		Client.Tick();

		for (int32 Pusher = 0; Pusher < NumPushers; ++Pusher)
		{
			FLiveLinkSubjectFrameData Evaluated;
			// Evaluation may fail here without being an error: the pusher may not have started
			// yet, or may have just replaced its skeleton and emptied the buffer.
			if (Client.EvaluateFrame_AnyThread(Keys[Pusher].SubjectName, ULiveLinkAnimationRole::StaticClass(), Evaluated))
			{
				EXPECT_EQ(BoneCountOf(Evaluated.StaticData), 2 + Pusher);
				EXPECT_EQ(Evaluated.FrameData.Cast<FLiveLinkAnimationFrameData>()->Transforms.Num(), 2 + Pusher);
				EXPECT_GE(CounterOf(Evaluated.FrameData), LastEvaluated[Pusher]);
				LastEvaluated[Pusher] = CounterOf(Evaluated.FrameData);
			}
			FLiveLinkSubjectStatistics Statistics;
			if (Client.GetSubjectStatistics(Keys[Pusher], Statistics))
			{
				EXPECT_LE(Statistics.BufferedFrames, Capacity);
			}
		}

		// Sources come and go on the game thread while data streams in.
		if (Iteration % 16 == 0)
		{
			if (ChurnGuid.IsValid())
			{
				Client.RemoveSource(ChurnGuid);
			}
			// One refusal makes each of these sources pass through the shutting-down state:
			// refused in RemoveSource 16 iterations later, then released by a following Tick.
			ChurnGuid = Client.AddSource(MakeShared<FFakeSource>(1));
		}
		FLiveLinkSubjectStatistics StreamedStatistics;
		// Waits for 100 accepted frames so that the observer has a meaningful sequence to check.
		// The statistics are read only after the call that fills them has succeeded.
		if (!bStreamedRemoved && Client.GetSubjectStatistics(StreamedKey, StreamedStatistics) && StreamedStatistics.FramesReceived >= 100)
		{
			Client.RemoveSource(StreamedGuid);
			bStreamedRemoved = true;
			EXPECT_FALSE(Client.IsSubjectValid(StreamedKey));
		}
		std::this_thread::yield();
	}
	for (std::thread& Pusher : Pushers)
	{
		// Needed also after the deadline, since a joinable std::thread must not be destroyed; each
		// pusher ends by itself after its fixed number of frames.
		Pusher.join();
	}
	// Delivers the frames pushed after the last Tick of the loop, without which the observed
	// sequences could lack their end.
	Client.Tick();

	for (int32 Pusher = 0; Pusher < NumPushers; ++Pusher)
	{
		SCOPED_TRACE(Pusher);
		const std::string Name = Keys[Pusher].SubjectName.ToString().GetStdString();
		// The observer must have received all 1500 counters in order, although the buffer holds
		// only 8 frames and was emptied halfway.
		EXPECT_EQ(Observed.Counters[Name], Range(0, FramesPerPusher));
		FLiveLinkSubjectStatistics Statistics;
		ASSERT_TRUE(Client.GetSubjectStatistics(Keys[Pusher], Statistics));
		EXPECT_EQ(Statistics.FramesReceived, FramesPerPusher);
		EXPECT_EQ(Statistics.FramesDropped, 0);
		// The last 8 of 1500 frames remain: counters 1492 to 1499.
		EXPECT_EQ(BufferedCounters(Client, Keys[Pusher]), Range(FramesPerPusher - Capacity, FramesPerPusher));
	}
	const std::vector<int32>& StreamedCounters = Observed.Counters["Streamed"];
	ASSERT_GE(StreamedCounters.size(), 100u);
	// The length depends on timing, but the counters must run from 0 without gaps or repeats up to
	// the point where the source was removed.
	EXPECT_EQ(StreamedCounters, Range(0, int32(StreamedCounters.size())));
	FLiveLinkSubjectStatistics Unused;
	EXPECT_FALSE(Client.GetSubjectStatistics(StreamedKey, Unused));
	EXPECT_EQ(Client.GetMissedObservedFrameCount(), 0);
}
