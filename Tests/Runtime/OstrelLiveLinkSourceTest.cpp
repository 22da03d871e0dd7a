/*
 * Feeds frames into FOstrelLiveLinkSource through PushFrameData and compares what reaches a
 * recording client: the kind, subject and payload of each call, in order. Frames reach a client
 * once ReceiveClient has supplied one, and RequestSourceShutdown ends the session; a small fixture
 * pairs these two calls for the tests that need no other order. Further tests count live network
 * objects and threads around a source's lifetime. The last one loads the runtime module and runs a
 * push and a retarget on two threads while the package-saving flag is set.
 */
#include "BoneLists.h"
#include "HAL/RunnableThread.h"
#include "LiveLinkRetargetEvaluator.h"
#include "LogCapture.h"
#include "Modules/ModuleManager.h"
#include "MorvaneNetwork.h"
#include "OstrelLiveLinkRemapAsset.h"
#include "OstrelLiveLinkSource.h"
#include "RecordingLiveLinkClient.h"
#include "ReferenceSkeleton.h"
#include "Roles/LiveLinkAnimationRole.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "UObject/GCObject.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
	// Port 0 makes the operating system pick a free port, so a test does not fail because a fixed
	// one is taken.
	const FIPv4Endpoint AnyLoopbackPort(FIPv4Address::InternalLoopback, 0);

	/** A frame whose root translation X carries Marker, so tests can tell frames apart. */
	FLiveLinkFrameDataStruct MakeFrame(float Marker)
	{
		FLiveLinkFrameDataStruct Frame(FLiveLinkAnimationFrameData::StaticStruct());
		// One transform is enough although the skeleton has 59 bones: these tests expect the
		// source to pass a frame on without matching its transform count to the skeleton.
		Frame.Cast<FLiveLinkAnimationFrameData>()->Transforms.Add(FTransform(FVector(Marker, 0.f, 0.f)));
		return Frame;
	}

	/** A UDP source on a free loopback port, adopted by a recording client. */
	struct FAdoptedSource
	{
		// Declared before Source and therefore destroyed after it, so the raw pointer given to
		// ReceiveClient stays good until the fixture has let go of the source.
		FRecordingLiveLinkClient Client{false};
		TSharedPtr<FOstrelLiveLinkSource> Source = MakeShared<FOstrelLiveLinkSource>(AnyLoopbackPort, true, AnyLoopbackPort);
		FGuid Guid = FGuid::NewGuid();

		FAdoptedSource() { Source->ReceiveClient(&Client, Guid); }
		// A destructor body runs before the members are destroyed, so the shutdown still finds
		// both the source and its client alive.
		~FAdoptedSource() { Source->RequestSourceShutdown(); }
	};
}

TEST(OstrelLiveLinkSource, PublishesTheSkeletonOnceBeforeTheFirstFrameOfEachSubject)
{
	FLogCapture Log;
	FAdoptedSource Adopted;
	FLiveLinkFrameDataStruct First = MakeFrame(1.f);
	// PushFrameData takes the frame by reference and empties it, although the call shows no
	// MoveTemp. A caller that needs the frame again has to build a new one, as Second is below.
	Adopted.Source->PushFrameData(FName(TEXT("Actor")), First);
	EXPECT_FALSE(First.IsValid()) << "the frame is moved into the client";

	// A local copy, so the reference into it stays good and its size stays 2 when the push further
	// down adds a third call.
	const std::vector<FRecordedLiveLinkCall> Calls = Adopted.Client.Calls();
	ASSERT_EQ(Calls.size(), 2u);
	const FRecordedLiveLinkCall& Static = Calls[0];
	EXPECT_EQ(Static.Kind, ERecordedLiveLinkCall::PushStaticData);
	EXPECT_EQ(Static.SubjectKey, FLiveLinkSubjectKey(Adopted.Guid, FName(TEXT("Actor"))));
	EXPECT_EQ(Static.Role, ULiveLinkAnimationRole::StaticClass());
	EXPECT_EQ(Static.DataStruct, FLiveLinkSkeletonStaticData::StaticStruct());
	ASSERT_EQ(Static.BoneNames.Num(), 59);
	// Literal names pin the first bone, the last and one in between. The loop below compares with
	// the OstrelBones tables and could agree with a mistake made in them.
	EXPECT_EQ(Static.BoneNames[0], FName(TEXT("Hips")));
	EXPECT_EQ(Static.BoneNames[17], FName(TEXT("RightHandThumb1")));
	EXPECT_EQ(Static.BoneNames[58], FName(TEXT("LeftHandPinky3")));
	ASSERT_EQ(Static.BoneParents.Num(), 59);
	for (int32 Bone = 0; Bone < 59; ++Bone)
	{
		EXPECT_EQ(Static.BoneParents[Bone], OstrelBones::Parents[Bone]);
		EXPECT_EQ(Static.BoneNames[Bone], OstrelBones::GetBoneName(uint8(Bone)));
	}
	EXPECT_EQ(Calls[1].Kind, ERecordedLiveLinkCall::PushFrameData);
	ASSERT_EQ(Calls[1].Transforms.Num(), 1);
	EXPECT_EQ(Calls[1].Transforms[0].GetTranslation().X, 1.f);

	FLiveLinkFrameDataStruct Second = MakeFrame(2.f);
	Adopted.Source->PushFrameData(FName(TEXT("actor")), Second);
	EXPECT_EQ(KindsAndSubjects(Adopted.Client), (std::vector<std::string>{"static Actor", "frame Actor", "frame Actor"}))
		<< "names compare without regard to case";
}

TEST(OstrelLiveLinkSource, AlternatingSubjectsEachGetTheirStaticDataOnce)
{
	FAdoptedSource Adopted;
	// Each name comes back only after two others, so a source that remembered just the latest
	// subject would send static data again. Three names pushed twice give 3 static and 6 frame
	// calls. The empty name counts as a subject like the others and is listed as None.
	const FName Names[] = {FName(TEXT("Actor")), FName(TEXT("Actor2")), FName(), FName(TEXT("Actor")), FName(TEXT("Actor2")), FName()};
	for (int32 Index = 0; Index < 6; ++Index)
	{
		FLiveLinkFrameDataStruct Frame = MakeFrame(float(Index));
		Adopted.Source->PushFrameData(Names[Index], Frame);
	}
	EXPECT_EQ(KindsAndSubjects(Adopted.Client), (std::vector<std::string>{"static Actor", "frame Actor", "static Actor2", "frame Actor2",
													"static None", "frame None", "frame Actor", "frame Actor2", "frame None"}));
}

TEST(OstrelLiveLinkSource, FramesBeforeAClientArePushedNowhereAndNotRemembered)
{
	FRecordingLiveLinkClient Client(false);
	TSharedPtr<FOstrelLiveLinkSource> Source = MakeShared<FOstrelLiveLinkSource>(AnyLoopbackPort, true, AnyLoopbackPort);
	FLiveLinkFrameDataStruct Early = MakeFrame(1.f);
	// This push must not mark Actor as announced. If it did, the later frame would reach the
	// client without a skeleton before it.
	Source->PushFrameData(FName(TEXT("Actor")), Early);
	EXPECT_TRUE(Client.Calls().empty());

	Source->ReceiveClient(&Client, FGuid::NewGuid());
	FLiveLinkFrameDataStruct Late = MakeFrame(2.f);
	Source->PushFrameData(FName(TEXT("Actor")), Late);
	EXPECT_EQ(KindsAndSubjects(Client), (std::vector<std::string>{"static Actor", "frame Actor"}));
	Source->RequestSourceShutdown();
}

TEST(OstrelLiveLinkSource, ShowsTypeMachineNameAndStatus)
{
	const FIPv4Endpoint Local(FIPv4Address::Any, 7002);
	const FIPv4Endpoint Remote(FIPv4Address::InternalLoopback, 7001);
	// Local and Remote differ in address and port, so the machine name shows which one it was made
	// from: the local endpoint for UDP, the remote one for TCP.
	const FOstrelLiveLinkSource Udp(Local, true, Remote);
	const FOstrelLiveLinkSource Tcp(Local, false, Remote);
	EXPECT_STREQ(*Udp.GetSourceMachineName().ToString(), "0.0.0.0:7002");
	EXPECT_STREQ(*Tcp.GetSourceMachineName().ToString(), "127.0.0.1:7001");
	for (const FOstrelLiveLinkSource* Source : {&Udp, &Tcp})
	{
		const FText Type = Source->GetSourceType();
		EXPECT_STREQ(*Type.ToString(), "Velcast Live");
		// Namespace and key are what translations are looked up by, so changing them would detach
		// existing translations even if the visible text stayed the same.
		EXPECT_STREQ(*Type.GetNamespace(), "FOstrelLiveLinkModule");
		EXPECT_STREQ(*Type.GetKey(), "SourceType");
		const FText Status = Source->GetSourceStatus();
		EXPECT_STREQ(*Status.ToString(), "Running");
		EXPECT_STREQ(*Status.GetKey(), "SourceStatus");
		EXPECT_FALSE(Source->IsSourceStillValid()) << "no network object before ReceiveClient";
	}
}

TEST(OstrelLiveLinkSource, ShutdownBeforeReceiveClientOnlyLogsAndAnswersTrue)
{
	FLogCapture Log;
	FOstrelLiveLinkSource Source(AnyLoopbackPort, false, AnyLoopbackPort);
	EXPECT_TRUE(Source.RequestSourceShutdown());
	// The whole list is compared, not one count, so a disconnect message would fail here: without
	// ReceiveClient there is no network object to disconnect.
	EXPECT_EQ(Log.Messages("OstrelLiveLink"), (std::vector<std::string>{"RequestSourceShutdown"}));
}

TEST(OstrelLiveLinkSource, ReceiveClientTwiceKeepsOneNetworkObjectAliveThroughGarbageCollection)
{
	FLogCapture Log;
	// Network objects of sources that earlier tests let go are still waiting for a collection.
	CollectGarbage();
	const int32 Before = GetNumLiveObjects(UMorvaneNetworkUDP::StaticClass());
	{
		FAdoptedSource Adopted;
		EXPECT_TRUE(Adopted.Source->IsSourceStillValid());
		Adopted.Source->ReceiveClient(&Adopted.Client, Adopted.Guid);
		// Collecting after the second ReceiveClient does two jobs. It removes a network object
		// that the call might have replaced, and it would remove the current one too if the source
		// did not report it to the collector. Exactly one more than Before rules out both.
		CollectGarbage();
		EXPECT_EQ(GetNumLiveObjects(UMorvaneNetworkUDP::StaticClass()), Before + 1);
		EXPECT_TRUE(Adopted.Source->IsSourceStillValid());
	}
	CollectGarbage();
	EXPECT_EQ(GetNumLiveObjects(UMorvaneNetworkUDP::StaticClass()), Before) << "unreported once the source is gone";
	// One message for two ReceiveClient calls: only the shutdown disconnects, not the repeated
	// call.
	EXPECT_EQ(Log.Count("OstrelLiveLink", "Network DisConnect."), 1);
	EXPECT_EQ(Log.Count("OstrelLiveLink", "RequestSourceShutdown"), 1);
}

TEST(OstrelLiveLinkSource, DestroyedWithoutAShutdownRequestStopsItsReceiveThread)
{
	FLogCapture Log;
	const int32 ThreadsBefore = FRunnableThread::GetNumLiveThreads();
	FRecordingLiveLinkClient Client(false);
	TSharedPtr<FOstrelLiveLinkSource> Source = MakeShared<FOstrelLiveLinkSource>(AnyLoopbackPort, true, AnyLoopbackPort);
	Source->ReceiveClient(&Client, FGuid::NewGuid());
	ASSERT_TRUE(Source->IsSourceStillValid());
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), ThreadsBefore + 1);

	// Drops the only reference, so the destructor runs here. The thread count is read straight
	// afterwards, so the destructor has to wait for the receive thread to end, not merely ask it
	// to stop.
	Source.Reset();
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), ThreadsBefore) << "no receive thread is left to call a destroyed source";
	EXPECT_EQ(Log.Count("OstrelLiveLink", "RequestSourceShutdown"), 0);
}

TEST(OstrelLiveLinkSource, BoneNamesAreResolvedAtStartUpSoThatASaveNeverMeetsALookUp)
{
	FModuleManager& Manager = FModuleManager::Get();
	Manager.AddBinariesDirectory(TEXT(OSTREL_LIBRARY_DIR));
	const FName ModuleName(TEXT("OstrelLiveLinkRuntime"));
	// Has to come before the saving flag is set, because loading the module is what resolves the
	// bone names.
	ASSERT_NE(Manager.LoadModule(ModuleName), nullptr);

	{
		// From here on any object lookup by name is fatal, as it is in the engine while the editor saves a package.
		struct FSaving
		{
			// The flag is global, so a guard clears it even when an ASSERT leaves the block early;
			// otherwise later tests would run as if a save were still going on.
			FSaving() { GIsSavingPackage = true; }
			~FSaving() { GIsSavingPackage = false; }
		} Saving;

		FAdoptedSource Adopted;
		FReferenceSkeleton Skeleton;
		// The modifier is a temporary that ends with this statement, so the skeleton is complete
		// before the evaluator is built from it.
		FReferenceSkeletonModifier(Skeleton).Add(FName(TEXT("Hips")), INDEX_NONE, FTransform::Identity);
		const FLiveLinkRetargetEvaluator Evaluator(Skeleton);
		UOstrelLiveLinkRemapAsset* Asset = NewObject<UOstrelLiveLinkRemapAsset>();
		// A new performer appears on one thread while a mesh is animated on another.
		std::thread Receive([&] {
			FLiveLinkFrameDataStruct Frame = MakeFrame(1.f);
			Adopted.Source->PushFrameData(FName(TEXT("Newcomer")), Frame);
		});
		std::thread Animate([&] {
			FLiveLinkSkeletonStaticData StaticData;
			StaticData.SetBoneNames({OstrelBones::GetBoneName(0)});
			FLiveLinkAnimationFrameData FrameData;
			FrameData.Transforms = {FTransform(FVector(1.f, 2.f, 3.f))};
			FLiveLinkRetargetResult Result;
			Evaluator.Evaluate(*Asset, &StaticData, &FrameData, 0.f, Result);
		});
		// Both threads are joined before the recorded calls are read, and before the locals they
		// captured by reference go out of scope.
		Receive.join();
		Animate.join();

		EXPECT_EQ(KindsAndSubjects(Adopted.Client), (std::vector<std::string>{"static Newcomer", "frame Newcomer"}));
		const std::vector<FRecordedLiveLinkCall> Calls = Adopted.Client.Calls();
		ASSERT_EQ(Calls[0].BoneNames.Num(), 59);
		EXPECT_EQ(Calls[0].BoneNames[58], FName(TEXT("LeftHandPinky3")));
		EXPECT_EQ(OstrelBones::GetBoneName(59), FName(TEXT("Invalid"))) << "every value the enumeration knows";
		EXPECT_EQ(OstrelBones::GetBoneName(60), FName()) << "a value it does not know has the empty name";
	}
	// The module object is the test's to release, as the engine releases it at shut-down.
	EXPECT_TRUE(Manager.UnloadModule(ModuleName));
}
