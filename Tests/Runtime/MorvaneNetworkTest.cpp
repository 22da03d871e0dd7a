/*
 * Runs the UDP and TCP network objects over real loopback sockets and checks what reaches a
 * recording LiveLink client. A packet travels from a test peer through the network object's
 * receive thread to the source, which pushes static and frame data to the client. Because that
 * happens on another thread, the tests wait for recorded calls before they compare anything. Live
 * thread and socket counts taken beforehand show whether Start, Stop and garbage collection leave
 * something behind. The source holds a plain pointer to the client, and a network object one to
 * its source, so reception must end before either is destroyed.
 */
#include "HAL/RunnableThread.h"
#include "LogCapture.h"
#include "LoopbackPeer.h"
#include "MorvaneHelper.h"
#include "MorvaneNetwork.h"
#include "OstrelLiveLinkSource.h"
#include "PacketBuilder.h"
#include "RecordingLiveLinkClient.h"
#include "Sockets.h"
#include "UObject/GCObject.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"

#include "WaitForCondition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>

using OstrelTest::FLoopbackTcpServer;
using OstrelTest::FLoopbackUdpPeer;
using OstrelTest::FPacketBuilder;
using OstrelTest::FPacketMotion;

namespace
{
	using FClock = std::chrono::steady_clock;
	using FBytes = std::vector<uint8_t>;

	const std::string ParseFailed = "Parse received data failed. Please check the server version.";
	/** The receive threads' names as the system keeps them: cut to 15 characters. */
	const std::string UdpThreadName = "Morvane UDP rec";
	const std::string TcpThreadName = "Morvane TCP rec";

	FIPv4Endpoint Loopback(uint16 Port)
	{
		return FIPv4Endpoint(FIPv4Address::InternalLoopback, Port);
	}

	// Uses the steady clock, so a change of the system time cannot distort the limits measured
	// with it.
	double SecondsSince(FClock::time_point Start)
	{
		return std::chrono::duration<double>(FClock::now() - Start).count();
	}

	/** How many threads of this process run under the system thread name Name. */
	int CountThreadsNamed(const std::string& Name)
	{
		int Count = 0;
		// Linux lists each thread of the process as a directory here, with its name in the file
		// comm. If the listing cannot be opened, the result is 0.
		if (DIR* Tasks = opendir("/proc/self/task"))
		{
			while (const dirent* Entry = readdir(Tasks))
			{
				std::ifstream Comm(std::string("/proc/self/task/") + Entry->d_name + "/comm");
				std::string ThreadName;
				// A thread that ends between the listing and the read makes getline fail and is
				// not counted. The dot test matters for "..", which leads to /proc/self/comm and
				// would count the main thread's name a second time.
				if (Entry->d_name[0] != '.' && std::getline(Comm, ThreadName) && ThreadName == Name)
				{
					++Count;
				}
			}
			closedir(Tasks);
		}
		return Count;
	}

	/** A valid packet of the plain layout carrying the test motion of Seed for the performer Name. */
	FBytes GoodPacket(int Seed, const char* Name = "Actor")
	{
		FPacketBuilder Builder;
		Builder.AvatarName = Name;
		// The sequence number and the motion both follow from Seed, so ExpectFrameOf can rebuild
		// the expected values from that number alone.
		Builder.Sequence = uint32_t(Seed);
		Builder.WithMotion(OstrelTest::MakeTestMotion(Seed));
		return Builder.Build();
	}

	/** A recorded frame push carries the 59 transforms of the test motion of Seed. */
	void ExpectFrameOf(const FRecordedLiveLinkCall& Frame, int Seed)
	{
		const FPacketMotion Motion = OstrelTest::MakeTestMotion(Seed);
		// A failed ASSERT leaves only this helper, not the calling test. It is needed here because
		// the loop below indexes 59 transforms.
		ASSERT_EQ(Frame.Kind, ERecordedLiveLinkCall::PushFrameData);
		ASSERT_EQ(Frame.Transforms.Num(), 59);
		for (int32 Bone = 0; Bone < 59; ++Bone)
		{
			const OstrelTest::FTriple& Rotation = Motion.Rotations[Bone];
			const OstrelTest::FTriple& Position = Motion.Positions[Bone];
			// This is exact equality with no tolerance: the frame must hold the very quaternion
			// the single conversion returns for the packet's triple.
			EXPECT_EQ(Frame.Transforms[Bone].GetRotation(), FMorvaneHelper::GetQuaternion(Rotation[0], Rotation[1], Rotation[2])) << "bone " << Bone;
			// Only bone 0 carries a translation, with its second component negated: (1, 2, 3)
			// becomes (1, -2, 3). The packet has positions for the other bones too, but their
			// translation must be zero.
			const FVector Expected = Bone == 0 ? FVector(Position[0], -Position[1], Position[2]) : FVector::ZeroVector;
			EXPECT_EQ(Frame.Transforms[Bone].GetTranslation(), Expected) << "bone " << Bone;
		}
	}

	int32 Frames(const FRecordingLiveLinkClient& Client)
	{
		return Client.Count(ERecordedLiveLinkCall::PushFrameData);
	}

	/** A UDP source on a free loopback port, adopted by a client that records what the source pushes. */
	struct FUdpSource
	{
		// Client and Port are declared before Source because members are initialised in this order
		// and Source is built from Port. Destruction runs the other way, so the client outlives
		// the source that points at it.
		FRecordingLiveLinkClient Client{false};
		FGuid Guid = FGuid::NewGuid();
		uint16 Port = OstrelTest::FindFreeUdpPort();
		TSharedPtr<FOstrelLiveLinkSource> Source = MakeShared<FOstrelLiveLinkSource>(Loopback(Port), true, Loopback(1));

		FUdpSource() { Source->ReceiveClient(&Client, Guid); }
		// Ends the receive thread while Client still exists, since that thread pushes into it.
		~FUdpSource() { Source->RequestSourceShutdown(); }
	};

	/** A TCP source adopted by a recording client, connected to a test server that has accepted it. */
	struct FTcpSource
	{
		// Must come first: the remote endpoint of Source is built from this server's port.
		FLoopbackTcpServer Server;
		FRecordingLiveLinkClient Client{false};
		FGuid Guid = FGuid::NewGuid();
		TSharedPtr<FOstrelLiveLinkSource> Source = MakeShared<FOstrelLiveLinkSource>(Loopback(0), false, Loopback(Server.GetPort()));
		bool bAccepted = false;

		FTcpSource()
		{
			Source->ReceiveClient(&Client, Guid);
			// Fatal gtest assertions cannot be used in a constructor, so the outcome is kept in
			// bAccepted for the test to assert. The wait is needed because the source may report
			// the connection a little later than the server accepts it.
			bAccepted = Server.Accept() && OstrelTest::WaitForCondition([this] { return Source->IsSourceStillValid(); });
		}
		~FTcpSource() { Source->RequestSourceShutdown(); }
	};

	/**
	 * A source that publishes to a recording client while the test drives network objects of its own on the
	 * source's endpoints: adopting the source starts its own network object, which is stopped again at once.
	 */
	struct FPublishingSource
	{
		FRecordingLiveLinkClient Client{false};
		FGuid Guid = FGuid::NewGuid();
		uint16 LocalPort;
		TSharedPtr<FOstrelLiveLinkSource> Source;

		FPublishingSource(uint16 InLocalPort, uint16 RemotePort)
			: LocalPort(InLocalPort)
			, Source(MakeShared<FOstrelLiveLinkSource>(Loopback(InLocalPort), true, Loopback(RemotePort)))
		{
			Source->ReceiveClient(&Client, Guid);
			// Frees the local UDP port for the object the test will start there. The source keeps
			// its client after this, so frames handed to it are still recorded.
			Source->RequestSourceShutdown();
		}
	};

	/** Keeps one engine object alive for the garbage collector while it points at it. */
	struct FReporter : public FGCObject
	{
		// Setting this to null withdraws the reference, and the next collection may then destroy
		// the object.
		UObject* Object = nullptr;
		void AddReferencedObjects(FReferenceCollector& Collector) override { Collector.AddReferencedObject(Object); }
	};

	/** Sends one packet on a background thread, over and over, until told to stop or a bound is reached. */
	struct FFloodingSender
	{
		// Both atomics are shared between the sending thread and the test, and are initialised
		// before the constructor body starts the thread.
		std::atomic<bool> bSending{true};
		std::atomic<int> Sent{0};
		std::thread Thread;

		FFloodingSender(uint16 Port, FBytes Packet)
		{
			// The thread works on this object through the captured this, so the object must stay
			// in place until the join. Port and Packet are copied and need not outlive the
			// constructor.
			Thread = std::thread([this, Port, Packet] {
				FLoopbackUdpPeer Peer;
				const FClock::time_point Deadline = FClock::now() + std::chrono::seconds(30);
				// The count and the 30 seconds bound the loop even if the test is slow to call
				// Finish.
				while (bSending && Sent < 2000000 && FClock::now() < Deadline)
				{
					Peer.SendTo(Port, Packet);
					++Sent;
				}
			});
		}
		// Destroying a std::thread that is still joinable terminates the process, so a test that
		// returns early from a failed ASSERT relies on this join.
		~FFloodingSender() { Finish(); }

		// May be called repeatedly: after the first join the thread is no longer joinable, and the
		// destructor's call does nothing more.
		void Finish()
		{
			bSending = false;
			if (Thread.joinable())
			{
				Thread.join();
			}
		}
	};
}

TEST(MorvaneNetworkUDP, EachDatagramFromAnySenderBecomesOneFrameOfItsPerformer)
{
	FLogCapture Log;
	FUdpSource Udp;
	ASSERT_TRUE(Udp.Source->IsSourceStillValid()) << "a bound datagram socket counts as connected";
	FLoopbackUdpPeer FromLoopback;
	// A second loopback address gives a different sender, so a socket tied to the first peer would
	// miss its packet.
	FLoopbackUdpPeer FromElsewhere("127.0.0.2");
	ASSERT_TRUE(FromLoopback.IsOpen() && FromElsewhere.IsOpen());

	ASSERT_TRUE(FromLoopback.SendTo(Udp.Port, GoodPacket(1)));
	// Waiting for the first frame before the second peer sends fixes the order of the recorded
	// calls compared below.
	ASSERT_TRUE(Udp.Client.WaitForCount(ERecordedLiveLinkCall::PushFrameData, 1));
	ASSERT_TRUE(FromElsewhere.SendTo(Udp.Port, GoodPacket(2, "Actor2")));
	ASSERT_TRUE(Udp.Client.WaitForCount(ERecordedLiveLinkCall::PushFrameData, 2));

	// Static data is expected once for each performer, directly before that performer's first
	// frame.
	EXPECT_EQ(KindsAndSubjects(Udp.Client), (std::vector<std::string>{"static Actor", "frame Actor", "static Actor2", "frame Actor2"}));
	const std::vector<FRecordedLiveLinkCall> Pushed = Udp.Client.Calls(ERecordedLiveLinkCall::PushFrameData);
	EXPECT_EQ(Pushed[0].SubjectKey.Source, Udp.Guid);
	ExpectFrameOf(Pushed[0], 1);
	ExpectFrameOf(Pushed[1], 2);
	EXPECT_EQ(Log.Count("OstrelLiveLink", ParseFailed), 0);
}

TEST(MorvaneNetworkUDP, EachRefusedDatagramGetsOneErrorLineAndTheNextGoodOneIsDecoded)
{
	const FBytes Good = GoodPacket(3);
	FBytes OneByteTooMany = Good;
	OneByteTooMany.push_back(0);
	FBytes TwoPackets = Good;
	TwoPackets.insert(TwoPackets.end(), Good.begin(), Good.end());
	struct FCase
	{
		const char* Name;
		FBytes Datagram;
	};
	const FCase Cases[] = {
		{"one byte more than the header announces", OneByteTooMany},
		{"a packet cut short", FBytes(Good.begin(), Good.begin() + 100)},
		{"two packets in one datagram", TwoPackets},
		{"foreign traffic", FBytes(100, 0xAB)},
		{"an empty datagram", FBytes()},
	};

	FLogCapture Log;
	FUdpSource Udp;
	ASSERT_TRUE(Udp.Source->IsSourceStillValid());
	FLoopbackUdpPeer Peer;
	int32 Index = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_TRUE(Peer.SendTo(Udp.Port, Case.Datagram));
		// The good packet doubles as a marker. It follows the bad one from the same peer, so once
		// its frame is recorded the refused one has been dealt with and the counts can be read
		// without a pause.
		ASSERT_TRUE(Peer.SendTo(Udp.Port, GoodPacket(10 + Index)));
		ASSERT_TRUE(Udp.Client.WaitForCount(ERecordedLiveLinkCall::PushFrameData, Index + 1));
		++Index;
		EXPECT_EQ(Frames(Udp.Client), Index) << "nothing pushed for the refused datagram";
		EXPECT_EQ(Log.Count("OstrelLiveLink", ParseFailed), Index);
		// Index has already been raised, so the seed just sent is one lower: in the first case
		// Index is now 1 and the seed was 10.
		ExpectFrameOf(Udp.Client.Calls(ERecordedLiveLinkCall::PushFrameData).back(), 10 + Index - 1);
	}
}

TEST(MorvaneNetworkUDP, BindingATakenPortFailsWithTheBuildersLineAndStopIsHarmless)
{
	// Holder keeps its port for the whole test, so the bind to the same address has to fail.
	FLoopbackUdpPeer Holder;
	ASSERT_TRUE(Holder.IsOpen());
	FOstrelLiveLinkSource Source(Loopback(Holder.GetPort()), true, Loopback(1));
	// Both baselines are taken after the holder and the source exist, so any difference later
	// comes from the network object.
	const int32 Threads = FRunnableThread::GetNumLiveThreads();
	const int32 Sockets = FSocket::GetNumLiveSockets();

	FLogCapture Log;
	UMorvaneNetworkUDP* Network = NewObject<UMorvaneNetworkUDP>(GetTransientPackage());
	Network->pSource = &Source;
	EXPECT_FALSE(Network->Start());
	EXPECT_FALSE(Network->IsConnected());
	Network->Stop();
	EXPECT_FALSE(Network->IsConnected());

	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads);
	EXPECT_EQ(FSocket::GetNumLiveSockets(), Sockets) << "the half-built socket is gone";
	const std::vector<std::string> SocketLines = Log.Messages("LogSockets");
	// Guards the access to the first element below. Only the first socket line is compared; others
	// may follow it.
	ASSERT_FALSE(SocketLines.empty());
	EXPECT_EQ(SocketLines[0], "FUdpSocketBuilder: Failed to bind Morvane UDP Network to 127.0.0.1:" + std::to_string(Holder.GetPort()));
	EXPECT_TRUE(Log.Messages("OstrelLiveLink").empty()) << "Start adds no line of its own";
}

TEST(MorvaneNetworkUDP, NothingIsPushedAfterStopReturnsWhileDatagramsKeepArriving)
{
	FUdpSource Udp;
	ASSERT_TRUE(Udp.Source->IsSourceStillValid());
	// Taken while the receive thread runs, so a joined thread shows as one less. The flooding
	// sender uses a std::thread, which this count does not include.
	const int32 Threads = FRunnableThread::GetNumLiveThreads();
	FFloodingSender Sender(Udp.Port, GoodPacket(5));
	// Twenty frames prove that reception is in full swing when the shutdown comes.
	EXPECT_TRUE(Udp.Client.WaitForCount(ERecordedLiveLinkCall::PushFrameData, 20, 10.0));

	Udp.Source->RequestSourceShutdown();
	// Read right after the shutdown returns. A push from a thread still at work would raise the
	// count above this value by the end of the test.
	const int32 FramesAtStop = Frames(Udp.Client);
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads - 1) << "Stop has joined the receive thread";
	EXPECT_EQ(CountThreadsNamed(UdpThreadName), 0);
	EXPECT_FALSE(Udp.Source->IsSourceStillValid());

	const int SentAtStop = Sender.Sent;
	const FClock::time_point StopTime = FClock::now();
	// Both conditions must hold: if 500 datagrams were sent at the stop, it waits for 1500 and for
	// at least 0.3 seconds, leaving a late push time to appear.
	EXPECT_TRUE(OstrelTest::WaitForCondition([&] { return Sender.Sent >= SentAtStop + 1000 && SecondsSince(StopTime) >= 0.3; }, 30.0))
		<< "the sender keeps going after Stop";
	Sender.Finish();
	EXPECT_EQ(Frames(Udp.Client), FramesAtStop);
}

TEST(MorvaneNetwork, ObjectsThatNeverRanStartNothingAndStopHarmlessly)
{
	FOstrelLiveLinkSource Source(Loopback(0), true, Loopback(1));
	const int32 Threads = FRunnableThread::GetNumLiveThreads();
	const int32 Sockets = FSocket::GetNumLiveSockets();
	FLogCapture Log;

	UMorvaneNetwork* Base = NewObject<UMorvaneNetwork>(GetTransientPackage());
	Base->pSource = &Source;
	EXPECT_FALSE(Base->Start()) << "the base receives nothing";

	// The UDP and TCP objects are not given a pSource here, so Stop has to cope without one as
	// well as without a thread or socket.
	UMorvaneNetwork* const Objects[] = {Base, NewObject<UMorvaneNetworkUDP>(GetTransientPackage()), NewObject<UMorvaneNetworkTCP>(GetTransientPackage())};
	std::vector<TWeakObjectPtr<UMorvaneNetwork>> Weak;
	for (UMorvaneNetwork* Network : Objects)
	{
		SCOPED_TRACE(*Network->GetClass()->GetName());
		EXPECT_FALSE(Network->IsConnected());
		Network->Stop();
		Network->Stop();
		EXPECT_FALSE(Network->IsConnected());
		// Weak pointers do not keep the objects alive, yet can still tell after the collection
		// whether they are gone.
		Weak.emplace_back(Network);
	}
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads);
	EXPECT_EQ(FSocket::GetNumLiveSockets(), Sockets);
	EXPECT_TRUE(Log.Lines().empty());

	// The raw pointers in Objects do not count as references for the engine's collector, so
	// nothing holds the three objects now.
	CollectGarbage();
	for (const TWeakObjectPtr<UMorvaneNetwork>& Object : Weak)
	{
		EXPECT_FALSE(Object.IsValid()) << "destroyed once nothing keeps it";
	}
	EXPECT_TRUE(Log.Lines().empty());
}

TEST(MorvaneNetworkUDP, StopTwiceLeavesItStoppedAndALaterStartBindsAFreshSocket)
{
	FPublishingSource Sink(OstrelTest::FindFreeUdpPort(), 1);
	const int32 Threads = FRunnableThread::GetNumLiveThreads();
	const int32 Sockets = FSocket::GetNumLiveSockets();
	FLoopbackUdpPeer Peer;

	UMorvaneNetworkUDP* Network = NewObject<UMorvaneNetworkUDP>(GetTransientPackage());
	Network->pSource = Sink.Source.Get();
	ASSERT_TRUE(Network->Start());
	EXPECT_TRUE(Network->IsConnected());
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads + 1);

	Network->Stop();
	Network->Stop();
	EXPECT_FALSE(Network->IsConnected());
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads);
	EXPECT_EQ(FSocket::GetNumLiveSockets(), Sockets) << "the closed socket is released";

	ASSERT_TRUE(Network->Start()) << "the same port binds again";
	EXPECT_TRUE(Network->IsConnected());
	// A decoded frame shows that the second Start produced a working socket and thread, beyond
	// what IsConnected alone tells.
	ASSERT_TRUE(Peer.SendTo(Sink.LocalPort, GoodPacket(7)));
	ASSERT_TRUE(Sink.Client.WaitForCount(ERecordedLiveLinkCall::PushFrameData, 1));
	ExpectFrameOf(Sink.Client.Calls(ERecordedLiveLinkCall::PushFrameData)[0], 7);
	// The object still points at the source owned by Sink, so it must be stopped before Sink goes
	// out of scope.
	Network->Stop();
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads);
	EXPECT_EQ(FSocket::GetNumLiveSockets(), Sockets);
}

TEST(MorvaneNetworkUDP, StartingARunningObjectWhileDatagramsArriveEndsTheOldReceptionFirst)
{
	FPublishingSource Sink(OstrelTest::FindFreeUdpPort(), 1);
	const int32 Threads = FRunnableThread::GetNumLiveThreads();
	const int32 Sockets = FSocket::GetNumLiveSockets();
	UMorvaneNetworkUDP* Network = NewObject<UMorvaneNetworkUDP>(GetTransientPackage());
	Network->pSource = Sink.Source.Get();
	ASSERT_TRUE(Network->Start());

	FFloodingSender Sender(Sink.LocalPort, GoodPacket(8));
	// Start is called again with no Stop in between. An old reception left running would show at
	// once as Threads + 2, and each further restart would add another.
	for (int Restart = 0; Restart < 10; ++Restart)
	{
		const int32 Before = Frames(Sink.Client);
		ASSERT_TRUE(Network->Start());
		EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads + 1) << "one receive thread at a time";
		EXPECT_EQ(FSocket::GetNumLiveSockets(), Sockets + 1);
		EXPECT_TRUE(Sink.Client.WaitForCount(ERecordedLiveLinkCall::PushFrameData, Before + 1, 10.0)) << "restart " << Restart;
	}
	// Stops while the sender is still active, so the final stop happens under load too.
	Network->Stop();
	Sender.Finish();
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads);
	EXPECT_EQ(FSocket::GetNumLiveSockets(), Sockets);
}

TEST(MorvaneNetwork, GarbageCollectionKeepsAReportedRunningObjectAndJoinsItsThreadOnceUnreported)
{
	FLoopbackTcpServer Server;
	ASSERT_TRUE(Server.IsListening());
	// One sink serves both passes: UDP binds its local port, and TCP connects to the server
	// through its remote port.
	FPublishingSource Sink(OstrelTest::FindFreeUdpPort(), Server.GetPort());
	FLoopbackUdpPeer Peer;
	for (const bool bTcp : {false, true})
	{
		SCOPED_TRACE(bTcp ? "TCP" : "UDP");
		const int32 Threads = FRunnableThread::GetNumLiveThreads();
		const int32 Sockets = FSocket::GetNumLiveSockets();
		const int32 FramesBefore = Frames(Sink.Client);

		FReporter Reporter;
		UMorvaneNetwork* Network = bTcp ? static_cast<UMorvaneNetwork*>(NewObject<UMorvaneNetworkTCP>(GetTransientPackage()))
										: static_cast<UMorvaneNetwork*>(NewObject<UMorvaneNetworkUDP>(GetTransientPackage()));
		// Must be set before the first collection, because the local pointer Network does not keep
		// the object alive.
		Reporter.Object = Network;
		const TWeakObjectPtr<UMorvaneNetwork> Weak(Network);
		Network->pSource = Sink.Source.Get();
		ASSERT_TRUE(Network->Start());
		if (bTcp)
		{
			// The server can send only on an accepted connection, so this comes before the packet
			// below.
			ASSERT_TRUE(Server.Accept());
		}

		CollectGarbage();
		ASSERT_TRUE(Weak.IsValid()) << "kept while reported";
		EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads + 1);
		EXPECT_TRUE(OstrelTest::WaitForCondition([&] { return Network->IsConnected(); }));
		ASSERT_TRUE(bTcp ? Server.Send(GoodPacket(9)) : Peer.SendTo(Sink.LocalPort, GoodPacket(9)));
		// The sink is shared by the passes, so the count goes on: the UDP pass waits for frame 1,
		// the TCP pass for frame 2.
		EXPECT_TRUE(Sink.Client.WaitForCount(ERecordedLiveLinkCall::PushFrameData, FramesBefore + 1)) << "still receiving";

		// Stop is deliberately not called: destroying the object has to end the thread and release
		// the socket by itself.
		Reporter.Object = nullptr;
		CollectGarbage();
		EXPECT_FALSE(Weak.IsValid());
		EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads) << "the receive thread is joined";
		EXPECT_EQ(FSocket::GetNumLiveSockets(), Sockets);
		EXPECT_EQ(Frames(Sink.Client), FramesBefore + 1);
		Server.CloseConnection();
	}
}

TEST(MorvaneNetworkTCP, PacketsWrittenInSmallPiecesAreDecodedInStreamOrder)
{
	FLogCapture Log;
	FTcpSource Tcp;
	ASSERT_TRUE(Tcp.bAccepted);

	FPacketBuilder Refused;
	// Only the header mark is wrong and the length stays right, so the stream can still be cut
	// correctly at the packet after it.
	Refused.HeaderBegin = 0x1234;
	Refused.WithMotion(OstrelTest::MakeTestMotion(99));
	const char* const Names[] = {"Actor0", "Actor1", "Actor2", "Actor3", "Actor4", "Actor5"};
	FBytes Stream;
	for (int Seed = 0; Seed < 6; ++Seed)
	{
		if (Seed == 3)
		{
			// Cut at the right place but refused by the decoder: logged once, and the stream goes on.
			const FBytes Bytes = Refused.Build();
			Stream.insert(Stream.end(), Bytes.begin(), Bytes.end());
		}
		const FBytes Bytes = GoodPacket(Seed, Names[Seed]);
		Stream.insert(Stream.end(), Bytes.begin(), Bytes.end());
	}
	size_t Piece = 1;
	// Piece runs from 1 to 13 and then starts again, since 13 % 13 + 1 is 1, so the pieces do not
	// follow the packet borders. The offset must move by the piece just sent before Piece changes,
	// and the minimum trims the last one.
	for (size_t Offset = 0; Offset < Stream.size(); Offset += Piece, Piece = Piece % 13 + 1)
	{
		ASSERT_TRUE(Tcp.Server.Send(Stream.data() + Offset, std::min(Piece, Stream.size() - Offset)));
	}

	// Seven packets were sent but six frames are expected, because the refused one yields only a
	// log line.
	ASSERT_TRUE(Tcp.Client.WaitForCount(ERecordedLiveLinkCall::PushFrameData, 6));
	const std::vector<FRecordedLiveLinkCall> Pushed = Tcp.Client.Calls(ERecordedLiveLinkCall::PushFrameData);
	ASSERT_EQ(Pushed.size(), 6u);
	for (int Seed = 0; Seed < 6; ++Seed)
	{
		EXPECT_EQ(Pushed[Seed].SubjectKey, FLiveLinkSubjectKey(Tcp.Guid, FName(Names[Seed])));
		ExpectFrameOf(Pushed[Seed], Seed);
	}
	EXPECT_EQ(Log.Count("OstrelLiveLink", ParseFailed), 1);
	EXPECT_TRUE(Tcp.Source->IsSourceStillValid());
}

TEST(MorvaneNetworkTCP, ConnectingWhereNothingListensFailsAtOnceOrShowsAsNotConnected)
{
	// The probe server exists only to obtain a port number. It is gone at the end of the inner
	// block, so nothing listens there when the source connects.
	uint16 Port = 0;
	{
		FLoopbackTcpServer Probe;
		Port = Probe.GetPort();
	}
	FOstrelLiveLinkSource Source(Loopback(0), false, Loopback(Port));
	const int32 Threads = FRunnableThread::GetNumLiveThreads();
	FLogCapture Log;
	UMorvaneNetworkTCP* Network = NewObject<UMorvaneNetworkTCP>(GetTransientPackage());
	Network->pSource = &Source;
	// A connect that does not block may be refused at once or only later, depending on the system,
	// so both outcomes are accepted. Only the immediate failure logs a line.
	if (Network->Start())
	{
		EXPECT_TRUE(OstrelTest::WaitForCondition([&] { return !Network->IsConnected(); }));
		EXPECT_TRUE(OstrelTest::WaitForCondition([] { return CountThreadsNamed(TcpThreadName) == 0; })) << "the receive loop ends on the failed connection";
		EXPECT_EQ(Log.Count("OstrelLiveLink", "Connect to remote server failed."), 0);
	}
	else
	{
		EXPECT_EQ(Log.Messages("OstrelLiveLink"), (std::vector<std::string>{"Connect to remote server failed."}));
		EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads) << "no receive thread";
		EXPECT_FALSE(Network->IsConnected());
	}
	const FClock::time_point StopStart = FClock::now();
	Network->Stop();
	EXPECT_LT(SecondsSince(StopStart), 1.0);
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads);
	EXPECT_FALSE(Network->IsConnected());
}

TEST(MorvaneNetworkTCP, TheServerClosingEndsTheReceiveLoopAfterTheLastPacketAndStopStaysPrompt)
{
	// Counted before the source exists, so after the shutdown the number must be back to exactly
	// this.
	const int32 Threads = FRunnableThread::GetNumLiveThreads();
	FTcpSource Tcp;
	ASSERT_TRUE(Tcp.bAccepted);
	EXPECT_EQ(CountThreadsNamed(TcpThreadName), 1);
	ASSERT_TRUE(Tcp.Server.Send(GoodPacket(1)));
	ASSERT_TRUE(Tcp.Client.WaitForCount(ERecordedLiveLinkCall::PushFrameData, 1));

	// The packet and the close follow each other without a wait. TCP delivers bytes sent before an
	// orderly close, so the loop must drain them before it treats the connection as ended.
	ASSERT_TRUE(Tcp.Server.Send(GoodPacket(2)));
	Tcp.Server.CloseConnection();
	ASSERT_TRUE(Tcp.Client.WaitForCount(ERecordedLiveLinkCall::PushFrameData, 2)) << "bytes sent before the close still arrive";
	ExpectFrameOf(Tcp.Client.Calls(ERecordedLiveLinkCall::PushFrameData)[1], 2);
	// The socket still reports itself connected, as the engine's does: only the failed receive tells the end, and
	// the thread that met it is gone, so nothing turns without a wait.
	EXPECT_TRUE(OstrelTest::WaitForCondition([&] { return !Tcp.Source->IsSourceStillValid(); }));
	EXPECT_TRUE(OstrelTest::WaitForCondition([] { return CountThreadsNamed(TcpThreadName) == 0; })) << "the loop ends instead of turning without pause";

	// The receive thread has already ended by itself here, and the shutdown must still clean up
	// after it without a long wait.
	const FClock::time_point StopStart = FClock::now();
	Tcp.Source->RequestSourceShutdown();
	EXPECT_LT(SecondsSince(StopStart), 1.0);
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), Threads);
	EXPECT_EQ(Frames(Tcp.Client), 2);
}
