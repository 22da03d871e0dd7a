/*
 * Drives the module from the Blueprint node to evaluated animation frames, using real loopback
 * sockets and the real Live Link client. FSession holds the shared state, and its methods must run
 * in the order AddSource, StreamTwoPerformers, RemoveSource, since the later two need the handle
 * and GUID that the first one stores. The UDP and TCP tests differ in how they deliver packets and
 * in the expected log lines. The last test covers sources that cannot bind or connect. Live thread
 * counts, compared with a count taken beforehand, show whether a receive thread is running.
 */
#include "BoneLists.h"
#include "Common/TcpSocketBuilder.h"
#include "Common/UdpSocketBuilder.h"
#include "FreeUdpPort.h"
#include "HAL/RunnableThread.h"
#include "LiveLinkClient.h"
#include "LiveLinkClientReference.h"
#include "LogCapture.h"
#include "OstrelLiveLinkBPLibrary.h"
#include "PacketBuilder.h"
#include "Roles/LiveLinkAnimationRole.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "SocketSubsystem.h"
#include "Sockets.h"
#include "UObject/UnrealType.h"

#include "EngineSocketPtr.h"
#include "WaitForCondition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace
{
	using OstrelTest::FSocketPtr;

	// Reads the port back from the socket, because sockets here are bound to port 0 and the system
	// picks the real number.
	FIPv4Endpoint LoopbackEndpoint(FSocket& Socket)
	{
		return FIPv4Endpoint(FIPv4Address::InternalLoopback, uint16(Socket.GetPortNo()));
	}

	FSocketPtr MakeUdpSocket(const TCHAR* Description)
	{
		return FSocketPtr(FUdpSocketBuilder(Description).BoundToEndpoint(FIPv4Endpoint(FIPv4Address::InternalLoopback, 0)).Build());
	}

	/** Calls the Blueprint node the way a Blueprint graph does: through its reflected function and parameter block. */
	FLiveLinkSourceHandle CallCreateSourceNode(const FString& ConnectionString)
	{
		const UFunction* Function = UOstrelLiveLinkBPLibrary::StaticClass()->FindFunctionByName(FName(TEXT("CreateSource")));
		// The parameters are reached by position below, 0 for the string and 1 for the handle, so
		// a changed signature must stop here.
		check(Function && Function->GetOwnProperties().Num() == 2);
		alignas(std::max_align_t) uint8 Parms[256];
		check(Function->GetPropertiesSize() <= int32(sizeof(Parms)) && Function->GetMinAlignment() <= int32(alignof(std::max_align_t)));
		for (UProperty* Property : Function->GetOwnProperties())
		{
			// Parms is raw storage. The string and the handle must be constructed in it before one
			// is assigned and the other written by the call.
			Property->InitializeValue_InContainer(Parms);
		}
		*Function->GetOwnProperties()[0]->ContainerPtrToValuePtr<FString>(Parms) = ConnectionString;
		// The function is static, so no object is passed.
		Function->Invoke(nullptr, Parms);
		// The handle is copied out before the block's own values are destroyed; the copy keeps its
		// share of the source.
		const FLiveLinkSourceHandle Handle = *Function->GetOwnProperties()[1]->ContainerPtrToValuePtr<FLiveLinkSourceHandle>(Parms);
		for (UProperty* Property : Function->GetOwnProperties())
		{
			Property->DestroyValue_InContainer(Parms);
		}
		return Handle;
	}

	/** The module's log lines as "<Verbosity> <Message>". */
	std::vector<std::string> ModuleLines(const FLogCapture& Log)
	{
		std::vector<std::string> Lines;
		for (const FCapturedLine& Line : Log.Lines())
		{
			// The tests compare the whole list of lines exactly, so lines of other categories must
			// not get in.
			if (Line.Category == "OstrelLiveLink")
			{
				Lines.push_back((Line.Verbosity == ELogVerbosity::Error ? "Error " : Line.Verbosity == ELogVerbosity::Log ? "Log " : "Other ") +
					Line.Message);
			}
		}
		return Lines;
	}

	const char* const Performers[] = {"Alice", "Bob"};
	// Two performers with 4 frames make 8 packets. The TCP test writes packets in pairs, so the
	// total must stay even or the last one would never be sent.
	constexpr int32 FramesPerPerformer = 4;

	/**
	 * A Live Link client registered as the running one, with one source of this module added through the Blueprint
	 * node, fed packets of two performers and then removed.
	 */
	struct FSession
	{
		// Member order matters: the log captures from the start, the registration needs the
		// constructed client and ends before it, and the thread count is taken once the client
		// exists but before a source does.
		FLogCapture Log;
		FLiveLinkClient Client;
		FLiveLinkClientReference::FScopedRegistration Registration{&Client};
		const int32 ThreadsBefore = FRunnableThread::GetNumLiveThreads();
		FLiveLinkSourceHandle Handle;
		FGuid SourceGuid;

		/** Adds the source and checks that the client shows it running and valid. */
		void AddSource(const FString& ConnectionString, const FString& MachineName)
		{
			Handle = CallCreateSourceNode(ConnectionString);
			ASSERT_TRUE(Handle.SourcePointer.IsValid());
			ASSERT_TRUE(Client.HasSourceBeenAdded(Handle.SourcePointer));
			const TArray<FLiveLinkSourceInfo> Infos = Client.GetSourceInfos();
			ASSERT_EQ(Infos.Num(), 1);
			// Kept because subjects are looked up and the source is removed by this GUID.
			SourceGuid = Infos[0].SourceGuid;
			EXPECT_TRUE(Infos[0].bIsValid);
			EXPECT_EQ(Infos[0].SourceType.ToString().GetStdString(), "Velcast Live");
			// The UDP test passes the local endpoint as the expected machine name, the TCP test
			// the remote one.
			EXPECT_EQ(Infos[0].MachineName.ToString().GetStdString(), MachineName.GetStdString());
			EXPECT_EQ(Infos[0].Status.ToString().GetStdString(), "Running");
			EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), ThreadsBefore + 1) << "one receive thread";
		}

		/** Sends the performers' packets, interleaved, and waits until the client has accepted every frame. */
		void StreamTwoPerformers(const std::function<void(const std::vector<uint8_t>&)>& Send)
		{
			for (int32 Index = 0; Index < FramesPerPerformer; ++Index)
			{
				for (int32 Performer = 0; Performer < 2; ++Performer)
				{
					OstrelTest::FPacketBuilder Packet;
					Packet.AvatarName = Performers[Performer];
					Packet.Sequence = uint32(Index);
					// Gives all eight packets a different argument: Alice gets 0, 2, 4, 6 and Bob
					// 1, 3, 5, 7.
					Packet.WithMotion(OstrelTest::MakeTestMotion(Index * 2 + Performer));
					Send(Packet.Build());
				}
			}
			for (const char* Performer : Performers)
			{
				const FLiveLinkSubjectKey Key(SourceGuid, FName(Performer));
				FLiveLinkSubjectStatistics Statistics;
				// Packets are handled on the receive thread, so the count is polled. Statistics
				// lives outside the lambda so that a failure can print the last count seen.
				EXPECT_TRUE(OstrelTest::WaitForCondition([&] { return Client.GetSubjectStatistics(Key, Statistics) && Statistics.FramesReceived == FramesPerPerformer; }))
					<< Performer << " received " << Statistics.FramesReceived;
				EXPECT_EQ(Statistics.FramesDropped, 0);

				FLiveLinkSubjectFrameData Frame;
				ASSERT_TRUE(Client.EvaluateFrame_AnyThread(FName(Performer), ULiveLinkAnimationRole::StaticClass(), Frame)) << Performer;
				const FLiveLinkSkeletonStaticData* Skeleton = Frame.StaticData.Cast<FLiveLinkSkeletonStaticData>();
				const FLiveLinkAnimationFrameData* Pose = Frame.FrameData.Cast<FLiveLinkAnimationFrameData>();
				ASSERT_NE(Skeleton, nullptr);
				ASSERT_NE(Pose, nullptr);
				ASSERT_EQ(Skeleton->GetBoneNames().Num(), 59);
				EXPECT_EQ(Skeleton->GetBoneNames()[0], FName(TEXT("Hips")));
				// Index 58 is the last of the 59 bones, so both ends of the list are checked by
				// name.
				EXPECT_EQ(Skeleton->GetBoneNames()[58], FName(TEXT("LeftHandPinky3")));
				EXPECT_EQ(Skeleton->GetBoneParents(), TArray<int32>(OstrelBones::Parents, OstrelBones::Count));
				EXPECT_EQ(Pose->Transforms.Num(), 59);
			}
			EXPECT_EQ(Client.GetSubjects(true, false).Num(), 2);
			EXPECT_EQ(Client.GetDroppedFrameCount(), 0);
		}

		/** Removes the source as the client's user would and checks that its thread is gone and the client let it go. */
		void RemoveSource()
		{
			// A weak pointer lets the test watch the source without keeping it alive.
			const TWeakPtr<ILiveLinkSource> Source = Handle.SourcePointer;
			Client.RemoveSource(SourceGuid);
			// Gives the client a tick to finish the removal before its sources and subjects are
			// checked.
			Client.Tick();
			EXPECT_FALSE(Client.HasSourceBeenAdded(Source.Pin()));
			EXPECT_EQ(Client.GetSubjects(true, false).Num(), 0);
			EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), ThreadsBefore) << "the receive thread has ended: nothing pushes any more";
			ASSERT_TRUE(Source.IsValid()) << "the Blueprint handle still shares the source";
			EXPECT_FALSE(Source.Pin()->IsSourceStillValid());
			// Drops the last shared reference. Had the client or a thread kept one, the weak
			// pointer would still be valid.
			Handle.SetSourcePointer(nullptr);
			EXPECT_FALSE(Source.IsValid()) << "once the handle lets go, nothing holds the source";
		}
	};
}

TEST(LiveLinkSourceEndToEnd, UdpSourcePublishesTwoPerformersUntilRemoved)
{
	FSession Session;
	// The port has to be known before the source exists, because it goes into the connection
	// string; 0 means none was found.
	const uint16 Port = FindFreeUdpPort();
	ASSERT_NE(Port, 0);
	const FString Local = FIPv4Endpoint(FIPv4Address::InternalLoopback, Port).ToString();
	Session.AddSource(Local + TEXT(", 1, 127.0.0.1:7001"), Local);

	// This socket gets a port from the system and does not use the 7001 named as remote in the
	// string; its packets are expected to arrive all the same.
	FSocketPtr Sender = MakeUdpSocket(TEXT("Capture server"));
	ASSERT_NE(Sender, nullptr);
	const TSharedRef<FInternetAddr> Destination = FIPv4Endpoint(FIPv4Address::InternalLoopback, Port).ToInternetAddr();
	Session.StreamTwoPerformers(
		[&](const std::vector<uint8_t>& Packet)
		{
			int32 Sent = 0;
			ASSERT_TRUE(Sender->SendTo(Packet.data(), int32(Packet.size()), Sent, *Destination));
			ASSERT_EQ(Sent, int32(Packet.size()));
		});
	Session.RemoveSource();

	EXPECT_EQ(ModuleLines(Session.Log), (std::vector<std::string>{"Log Bound to Local " + Local.GetStdString() + " success.",
											"Log Network DisConnect.", "Log RequestSourceShutdown"}));
}

TEST(LiveLinkSourceEndToEnd, TcpSourcePublishesTwoPerformersUntilRemoved)
{
	// The server must be listening before AddSource, which starts the connection.
	FSocketPtr Server(FTcpSocketBuilder(TEXT("Capture server")).BoundToEndpoint(FIPv4Endpoint(FIPv4Address::InternalLoopback, 0)).Listening(1));
	ASSERT_NE(Server, nullptr);
	const FString Remote = LoopbackEndpoint(*Server).ToString();

	FSession Session;
	Session.AddSource(TEXT("127.0.0.1:7002, 0, ") + Remote, Remote);
	bool bPending = false;
	// Both results matter: the call can succeed while the flag says that nobody connected in five
	// seconds.
	ASSERT_TRUE(Server->WaitForPendingConnection(bPending, FTimespan::FromSeconds(5)));
	ASSERT_TRUE(bPending);
	FSocketPtr Connection(Server->Accept(TEXT("Capture connection")));
	ASSERT_NE(Connection, nullptr);

	// Packets go back to back, two to a write, so the receiver has to cut the stream itself.
	std::vector<uint8_t> Pending;
	Session.StreamTwoPerformers(
		[&](const std::vector<uint8_t>& Packet)
		{
			Pending.insert(Pending.end(), Packet.begin(), Packet.end());
			// The first packet of a pair is shorter than twice its own length and waits; the
			// second fills the buffer to two packets, which then go out in one write.
			if (Pending.size() < 2 * Packet.size())
			{
				return;
			}
			int32 Sent = 0;
			ASSERT_TRUE(Connection->Send(Pending.data(), int32(Pending.size()), Sent));
			ASSERT_EQ(Sent, int32(Pending.size()));
			Pending.clear();
		});
	Session.RemoveSource();

	EXPECT_EQ(ModuleLines(Session.Log), (std::vector<std::string>{"Log Bound to Remote " + Remote.GetStdString() + " success.",
											"Log Network DisConnect.", "Log RequestSourceShutdown"}));
}

TEST(LiveLinkSourceEndToEnd, ASourceThatCannotBindOrConnectIsInvalidButStillRunning)
{
	// Holder lives until the end of the test, so its port stays taken while the UDP case tries to
	// bind to it.
	FSocketPtr Holder = MakeUdpSocket(TEXT("Port holder"));
	ASSERT_NE(Holder, nullptr);
	const FString Taken = LoopbackEndpoint(*Holder).ToString();
	FString Refusing;
	{
		// Listening briefly yields a real port number. The socket closes at the end of this block,
		// so a later connection to that port is refused.
		FSocketPtr Closed(FTcpSocketBuilder(TEXT("Closed server")).BoundToEndpoint(FIPv4Endpoint(FIPv4Address::InternalLoopback, 0)).Listening(1));
		ASSERT_NE(Closed, nullptr);
		Refusing = LoopbackEndpoint(*Closed).ToString();
	}
	struct FFailureCase
	{
		FString ConnectionString;
		std::string BoundLine;
		/** The non-blocking connect request is accepted, so the refusal shows only in the connection state. */
		int32 ReceiveThreads;
	};
	// The bind fails at once, so that source has an error line and no thread. The connecting
	// source logs success and starts its thread before the refusal is known.
	const FFailureCase Cases[] = {
		{Taken + TEXT(", 1, 127.0.0.1:7001"), "Error Bound to Local " + Taken.GetStdString() + " failure.", 0},
		{TEXT("127.0.0.1:7002, 0, ") + Refusing, "Log Bound to Remote " + Refusing.GetStdString() + " success.", 1},
	};
	for (const FFailureCase& Case : Cases)
	{
		// Log, client and registration are made anew for each case, so lines and sources of one
		// case cannot show up in the next.
		FLogCapture Log;
		FLiveLinkClient Client;
		FLiveLinkClientReference::FScopedRegistration Registration(&Client);
		const int32 ThreadsBefore = FRunnableThread::GetNumLiveThreads();
		const FLiveLinkSourceHandle Handle = CallCreateSourceNode(Case.ConnectionString);
		ASSERT_TRUE(Handle.SourcePointer.IsValid()) << "a well-formed string gives a source even when it cannot start";
		EXPECT_EQ(ModuleLines(Log), std::vector<std::string>{Case.BoundLine});
		EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), ThreadsBefore + Case.ReceiveThreads);

		// Polled because the TCP refusal shows up only some time after the node has returned.
		EXPECT_TRUE(OstrelTest::WaitForCondition([&] { return !Client.GetSourceInfos()[0].bIsValid; })) << Case.BoundLine;
		// The status text does not follow validity: it reads "Running" even for a source that
		// failed.
		EXPECT_EQ(Client.GetSourceInfos()[0].Status.ToString().GetStdString(), "Running");
	}
}
