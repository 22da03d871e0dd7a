// Creates and removes sources of both transports in a loop on the real Live Link client while traffic flows to
// them, and checks that nothing is left behind: no receive thread, no socket, no network object.
#include "ConnectionString.h"
#include "HAL/RunnableThread.h"
#include "LiveLinkClient.h"
#include "LogCapture.h"
#include "LoopbackPeer.h"
#include "MorvaneNetwork.h"
#include "OstrelLiveLinkSource.h"
#include "PacketBuilder.h"
#include "Sockets.h"
#include "TrafficPeers.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>
#include <vector>

namespace
{
	const FName ChurnSubject(TEXT("Churn"));

	/** Rounds of the loop; each adds a UDP and a TCP source and removes the pair added WindowSize rounds before. */
	constexpr int32 Rounds = 40;
	constexpr int32 WindowSize = 2;
	/** UDP ports the sources take in turn; more than the window holds, so that no two live sources share one. */
	constexpr int32 PortCount = WindowSize + 2;

	struct FSourcePair
	{
		TSharedPtr<FOstrelLiveLinkSource> Udp;
		TSharedPtr<FOstrelLiveLinkSource> Tcp;
		FGuid UdpGuid;
		FGuid TcpGuid;
	};

	int64 FramesOf(const FLiveLinkClient& Client, const FGuid& Guid)
	{
		FLiveLinkSubjectStatistics Statistics;
		return Client.GetSubjectStatistics(FLiveLinkSubjectKey(Guid, ChurnSubject), Statistics) ? Statistics.FramesReceived : 0;
	}

	/** Removes a pair as the user would and ticks until the client has let go of both. */
	bool RemovePair(FLiveLinkClient& Client, FSourcePair& Pair)
	{
		Client.RemoveSource(Pair.UdpGuid);
		Client.RemoveSource(Pair.TcpGuid);
		const bool bReleased = OstrelTest::WaitForCondition(
			[&]() {
				Client.Tick();
				return !Client.HasSourceBeenAdded(Pair.Udp) && !Client.HasSourceBeenAdded(Pair.Tcp);
			},
			5.0);
		Pair = FSourcePair();
		return bReleased;
	}
}

TEST(OstrelLiveLinkChurn, SourcesComeAndGoWhileTrafficFlowsWithoutLeaks)
{
	FLogCapture Log;
	FLiveLinkClient Client;

	OstrelTest::FPacketBuilder Builder;
	Builder.AvatarName = "Churn";
	Builder.WithMotion(OstrelTest::MakeTestMotion(1));
	const std::vector<uint8_t> Packet = Builder.Build();

	OstrelTest::FTcpPacketBroadcaster Server;
	ASSERT_TRUE(Server.IsListening());
	Server.Start({Packet}, std::chrono::microseconds(500));

	std::vector<uint16_t> Ports;
	for (int32 Index = 0; Index < PortCount; ++Index)
	{
		Ports.push_back(OstrelTest::FindFreeUdpPort());
	}
	std::atomic<bool> bSpraying{true};
	std::thread Sprayer([&]() {
		OstrelTest::FLoopbackUdpPeer Peer;
		auto Next = std::chrono::steady_clock::now();
		while (bSpraying.load())
		{
			for (const uint16_t Port : Ports)
			{
				if (!getenv("NOUDP")) Peer.SendTo(Port, Packet);
			}
			Next += std::chrono::microseconds(500);
			std::this_thread::sleep_until(Next);
		}
	});

	std::deque<FSourcePair> Live;
	int32 RoundsWithFrames = 0;
	int32 ThreadsBefore = 0;
	int32 SocketsBefore = 0;
	int32 NetworksBefore = 0;
	int32 ObjectsBefore = 0;
	// Round -1 warms up: the first sources make objects that live for the whole process (the transient package, for
	// one), so the counts are taken after it.
	for (int32 Round = -1; Round < Rounds; ++Round)
	{
		if (Round == 0)
		{
			CollectGarbage();
			ThreadsBefore = FRunnableThread::GetNumLiveThreads();
			SocketsBefore = FSocket::GetNumLiveSockets();
			NetworksBefore = GetNumLiveObjects(UMorvaneNetwork::StaticClass());
			ObjectsBefore = GetNumLiveObjects();
		}
		SCOPED_TRACE(Round);
		if (int32(Live.size()) == WindowSize)
		{
			ASSERT_TRUE(RemovePair(Client, Live.front()));
			Live.pop_front();
		}
		FSourcePair Pair;
		Pair.Udp = ParseConnectionString(FString::Printf(TEXT("127.0.0.1:%d, 1, 127.0.0.1:%d"), int32(Ports[(Round + PortCount) % PortCount]), int32(Server.GetPort())));
		Pair.Tcp = ParseConnectionString(FString::Printf(TEXT("127.0.0.1:0, 0, 127.0.0.1:%d"), int32(Server.GetPort())));
		ASSERT_TRUE(Pair.Udp.IsValid() && Pair.Tcp.IsValid());
		Pair.UdpGuid = Client.AddSource(Pair.Udp);
		Pair.TcpGuid = Client.AddSource(Pair.Tcp);
		EXPECT_TRUE(Pair.Udp->IsSourceStillValid());

		// Every other pair goes again at once; the others stay until frames flow through both, and a collection
		// in the middle of that must leave their network objects alone.
		if (Round % 2 == 0 || Round < 0)
		{
			EXPECT_TRUE(OstrelTest::WaitForCondition(
				[&]() { return FramesOf(Client, Pair.UdpGuid) > 0 && FramesOf(Client, Pair.TcpGuid) > 0; }, 10.0));
			CollectGarbage();
			EXPECT_TRUE(Pair.Udp->IsSourceStillValid());
			const int64 TcpFrames = FramesOf(Client, Pair.TcpGuid);
			EXPECT_TRUE(OstrelTest::WaitForCondition([&]() { return FramesOf(Client, Pair.TcpGuid) > TcpFrames; }, 10.0));
			RoundsWithFrames += Round >= 0 ? 1 : 0;
		}
		Live.push_back(Pair);
		if (Round % 2 != 0)
		{
			ASSERT_TRUE(RemovePair(Client, Live.back()));
			Live.pop_back();
		}
	}
	while (!Live.empty())
	{
		ASSERT_TRUE(RemovePair(Client, Live.front()));
		Live.pop_front();
	}
	bSpraying.store(false);
	Sprayer.join();
	// The server may not have taken the last connections off its queue yet.
	EXPECT_TRUE(OstrelTest::WaitForCondition([&]() { return Server.GetAcceptedCount() >= Rounds + 1; }, 5.0));
	Server.Stop();
	std::printf("churn: %d rounds (%d with frames on both transports), %lld TCP connections accepted, %lld packets streamed\n", Rounds,
		RoundsWithFrames, (long long)Server.GetAcceptedCount(), (long long)Server.GetPacketsSent());

	EXPECT_EQ(Server.GetAcceptedCount(), Rounds + 1) << "one connection per TCP source, none reconnected";
	CollectGarbage();
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), ThreadsBefore);
	EXPECT_EQ(FSocket::GetNumLiveSockets(), SocketsBefore);
	EXPECT_EQ(GetNumLiveObjects(UMorvaneNetwork::StaticClass()), NetworksBefore);
	EXPECT_EQ(GetNumLiveObjects(), ObjectsBefore);
	for (const FCapturedLine& Line : Log.Lines())
	{
		EXPECT_NE(Line.Verbosity, ELogVerbosity::Error) << Line.Message;
	}
}
