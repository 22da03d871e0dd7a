// Floods several UDP sources of the real Live Link client with good packets mixed with foreign and malformed
// datagrams, at whatever rate the machine sustains, and accounts for every datagram: a frame for each good one, a
// log line for each bad one, and the kernel's receive-buffer drops for the rest. Rates are printed, not asserted.
#include "ConnectionString.h"
#include "LiveLinkClient.h"
#include "LogCapture.h"
#include "LoopbackPeer.h"
#include "OstrelLiveLinkSource.h"
#include "PacketBuilder.h"
#include "TrafficPeers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using OstrelTest::FPacketBuilder;

namespace
{
	const std::string ParseFailed = "Parse received data failed. Please check the server version.";
	constexpr int32 SourceCount = 3;
	const FName FloodSubject(TEXT("Flood"));
	const FName EndSubject(TEXT("FloodEnd"));

	struct FDatagram
	{
		std::vector<uint8_t> Bytes;
		bool bGood = false;
	};

	FPacketBuilder MakeGood(int32 Layout, const char* Name)
	{
		FPacketBuilder Builder;
		Builder.AvatarName = Name;
		Builder.WithDisplacement = uint8_t(Layout & 1);
		Builder.WithReference = uint8_t((Layout >> 1) & 1);
		Builder.WithMotion(OstrelTest::MakeTestMotion(Layout));
		return Builder;
	}

	/** What every sender cycles through: good packets of all four layouts, then one bad datagram of each kind in turn. */
	std::vector<FDatagram> MakeCycle()
	{
		std::vector<std::vector<uint8_t>> Bad;
		Bad.push_back({});
		Bad.push_back(std::vector<uint8_t>(37, uint8_t('x')));
		const std::vector<uint8_t> Good = MakeGood(0, "Flood").Build();
		Bad.push_back(std::vector<uint8_t>(Good.begin(), Good.begin() + 500));
		std::vector<uint8_t> Longer = Good;
		Longer.push_back(0);
		Bad.push_back(Longer);
		FPacketBuilder WrongMarker = MakeGood(0, "Flood");
		WrongMarker.HeaderBegin = 0xFFDD;
		Bad.push_back(WrongMarker.Build());
		FPacketBuilder WrongCount = MakeGood(1, "Flood");
		WrongCount.DataCount = uint16_t(WrongCount.Body.size() + 1);
		Bad.push_back(WrongCount.Build());
		FPacketBuilder HeaderOnly;
		HeaderOnly.AvatarName = "Flood";
		Bad.push_back(HeaderOnly.Build());
		FPacketBuilder TooFew = MakeGood(0, "Flood");
		TooFew.WithDisplacement = 1;
		Bad.push_back(TooFew.Build());

		std::vector<FDatagram> Cycle;
		for (const std::vector<uint8_t>& Datagram : Bad)
		{
			for (int32 Layout = 0; Layout < 4; ++Layout)
			{
				Cycle.push_back({MakeGood(Layout, "Flood").Build(), true});
			}
			Cycle.push_back({Datagram, false});
		}
		return Cycle;
	}

	/** Sends the cycle to one port as fast as it goes, on a thread of its own, until told to stop. */
	class FFloodSender
	{
	public:
		FFloodSender(uint16_t InPort, const std::vector<FDatagram>& InCycle) : Port(InPort), Cycle(InCycle) {}
		~FFloodSender() { Stop(); }

		void Start(double MaxSeconds)
		{
			bStopping.store(false);
			Thread = std::thread([this, MaxSeconds]() {
				OstrelTest::FLoopbackUdpPeer Peer;
				const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>(MaxSeconds);
				for (size_t Index = 0; !bStopping.load() && std::chrono::steady_clock::now() < End; ++Index)
				{
					const FDatagram& Datagram = Cycle[Index % Cycle.size()];
					if (Peer.SendTo(Port, Datagram.Bytes))
					{
						(Datagram.bGood ? Good : Bad).fetch_add(1);
					}
				}
			});
		}
		/** Waits for the sender to run out its time. */
		void Join()
		{
			if (Thread.joinable())
			{
				Thread.join();
			}
		}
		void Stop()
		{
			bStopping.store(true);
			Join();
		}
		int64 Sent() const { return Good.load() + Bad.load(); }

		const uint16_t Port;
		std::atomic<int64> Good{0};
		std::atomic<int64> Bad{0};

	private:
		const std::vector<FDatagram>& Cycle;
		std::thread Thread;
		std::atomic<bool> bStopping{false};
	};

	struct FFloodedSource
	{
		TSharedPtr<FOstrelLiveLinkSource> Source;
		FGuid Guid;
		std::unique_ptr<FFloodSender> Sender;
	};

	int64 FramesOf(const FLiveLinkClient& Client, const FGuid& Guid, FName Subject)
	{
		FLiveLinkSubjectStatistics Statistics;
		return Client.GetSubjectStatistics(FLiveLinkSubjectKey(Guid, Subject), Statistics) ? Statistics.FramesReceived : 0;
	}
}

TEST(OstrelLiveLinkLoad, EveryDeliveredDatagramOfAFloodBecomesAFrameOrALogLine)
{
	FLogCapture Log;
	FLiveLinkClient Client;
	const std::vector<FDatagram> Cycle = MakeCycle();
	std::vector<FFloodedSource> Sources(SourceCount);
	for (FFloodedSource& Flooded : Sources)
	{
		const uint16_t Port = OstrelTest::FindFreeUdpPort();
		Flooded.Source = ParseConnectionString(FString::Printf(TEXT("127.0.0.1:%d, 1, 127.0.0.1:7001"), int32(Port)));
		ASSERT_TRUE(Flooded.Source.IsValid());
		Flooded.Guid = Client.AddSource(Flooded.Source);
		ASSERT_TRUE(Flooded.Source->IsSourceStillValid()) << "port " << Port;
		Flooded.Sender = std::make_unique<FFloodSender>(Port, Cycle);
	}

	const OstrelTest::FUdpKernelCounters KernelBefore = OstrelTest::FUdpKernelCounters::Read();
	const auto FloodStart = std::chrono::steady_clock::now();
	for (FFloodedSource& Flooded : Sources)
	{
		Flooded.Sender->Start(1.0);
	}
	for (FFloodedSource& Flooded : Sources)
	{
		Flooded.Sender->Join();
	}
	const double FloodSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - FloodStart).count();

	// Datagrams of one socket are handled in order: once a last packet of its own subject has become a frame,
	// everything sent before it has been handled or dropped. The last packet may be dropped too, so it is sent again
	// until it shows; those count as well.
	OstrelTest::FLoopbackUdpPeer Closer;
	const std::vector<uint8_t> EndPacket = MakeGood(0, "FloodEnd").Build();
	int64 EndSent = 0;
	for (FFloodedSource& Flooded : Sources)
	{
		ASSERT_TRUE(OstrelTest::WaitForCondition(
			[&]() {
				EndSent += Closer.SendTo(Flooded.Sender->Port, EndPacket) ? 1 : 0;
				return FramesOf(Client, Flooded.Guid, EndSubject) > 0;
			},
			20.0));
	}

	int64 GoodSent = 0;
	int64 BadSent = 0;
	for (FFloodedSource& Flooded : Sources)
	{
		GoodSent += Flooded.Sender->Good.load();
		BadSent += Flooded.Sender->Bad.load();
	}
	int64 Frames = 0;
	int64 EndFrames = 0;
	int64 Lines = 0;
	int64 SocketDrops = 0;
	// The count the sources' sockets overflowed by, with what became frames and log lines, accounts for every
	// datagram sent, once the last of the end packets have been handled.
	const bool bAccounted = OstrelTest::WaitForCondition(
		[&]() {
			Frames = 0;
			EndFrames = 0;
			SocketDrops = 0;
			for (FFloodedSource& Flooded : Sources)
			{
				Frames += FramesOf(Client, Flooded.Guid, FloodSubject);
				EndFrames += FramesOf(Client, Flooded.Guid, EndSubject);
				SocketDrops += OstrelTest::FUdpKernelCounters::ReadSocketDrops(Flooded.Sender->Port);
			}
			Lines = Log.Count("OstrelLiveLink", ParseFailed);
			return Frames + EndFrames + Lines + SocketDrops == GoodSent + BadSent + EndSent;
		},
		10.0);
	const OstrelTest::FUdpKernelCounters KernelAfter = OstrelTest::FUdpKernelCounters::Read();
	std::printf("flood: %.2f s, %lld good + %lld bad datagrams sent (%.0f/s), %lld frames, %lld refusal lines, %lld dropped by the "
				"sources' sockets (%lld receive-buffer overflows on the whole machine)\n",
		FloodSeconds, (long long)GoodSent, (long long)BadSent, double(GoodSent + BadSent) / FloodSeconds, (long long)Frames, (long long)Lines,
		(long long)SocketDrops, (long long)(KernelAfter.RcvbufErrors - KernelBefore.RcvbufErrors));

	EXPECT_TRUE(bAccounted) << "sent " << GoodSent + BadSent + EndSent << ", accounted for " << Frames + EndFrames + Lines + SocketDrops;
	for (FFloodedSource& Flooded : Sources)
	{
		EXPECT_GT(FramesOf(Client, Flooded.Guid, FloodSubject), 0);
		EXPECT_LE(FramesOf(Client, Flooded.Guid, FloodSubject), Flooded.Sender->Good.load());
	}
	EXPECT_LE(Lines, BadSent);
	EXPECT_EQ(Client.GetDroppedFrameCount(), 0);
	EXPECT_EQ(Log.Count("OstrelLiveLink", "Parse packet header failed."), 0);

	// Stop under flood: once the shutdown request has returned, nothing of that source moves any more.
	for (FFloodedSource& Flooded : Sources)
	{
		Flooded.Sender->Start(30.0);
	}
	for (FFloodedSource& Flooded : Sources)
	{
		const int64 Before = FramesOf(Client, Flooded.Guid, FloodSubject);
		ASSERT_TRUE(OstrelTest::WaitForCondition([&]() { return FramesOf(Client, Flooded.Guid, FloodSubject) > Before; }, 10.0));
	}
	std::vector<int64> FramesAtStop;
	for (FFloodedSource& Flooded : Sources)
	{
		const auto StopStart = std::chrono::steady_clock::now();
		EXPECT_TRUE(Flooded.Source->RequestSourceShutdown());
		EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - StopStart).count(), 5.0);
		FramesAtStop.push_back(FramesOf(Client, Flooded.Guid, FloodSubject));
	}
	const int64 LinesAtStop = Log.Count("OstrelLiveLink", ParseFailed);
	for (FFloodedSource& Flooded : Sources)
	{
		const int64 SentAtStop = Flooded.Sender->Sent();
		EXPECT_TRUE(OstrelTest::WaitForCondition([&]() { return Flooded.Sender->Sent() > SentAtStop + 5000; }, 10.0));
	}
	for (FFloodedSource& Flooded : Sources)
	{
		Flooded.Sender->Stop();
	}
	for (int32 Index = 0; Index < SourceCount; ++Index)
	{
		EXPECT_EQ(FramesOf(Client, Sources[Index].Guid, FloodSubject), FramesAtStop[Index]) << "source " << Index;
		EXPECT_FALSE(Sources[Index].Source->IsSourceStillValid());
	}
	EXPECT_EQ(Log.Count("OstrelLiveLink", ParseFailed), LinesAtStop);

	for (FFloodedSource& Flooded : Sources)
	{
		Client.RemoveSource(Flooded.Guid);
	}
	EXPECT_TRUE(OstrelTest::WaitForCondition(
		[&]() {
			Client.Tick();
			return Client.GetSourceInfos().Num() == 0;
		},
		5.0));
}

TEST(OstrelLiveLinkLoad, SteadyStreamThatTheReceiverKeepsUpWithIsDeliveredWhole)
{
	// A receiver that keeps up keeps finding its queue empty just as the next datagram arrives: every one of them
	// must still arrive whole. Only good packets are sent, so any refusal line is a packet that was damaged here.
	FLogCapture Log;
	FLiveLinkClient Client;
	const uint16_t Port = OstrelTest::FindFreeUdpPort();
	const TSharedPtr<FOstrelLiveLinkSource> Source = ParseConnectionString(FString::Printf(TEXT("127.0.0.1:%d, 1, 127.0.0.1:7001"), int32(Port)));
	ASSERT_TRUE(Source.IsValid());
	const FGuid Guid = Client.AddSource(Source);
	ASSERT_TRUE(Source->IsSourceStillValid());

	const std::vector<uint8_t> Packet = MakeGood(0, "Flood").Build();
	// Gaps of random length, so that arrivals fall at every point of the receiver's loop.
	OstrelTest::FLoopbackUdpPeer Peer;
	std::mt19937 Random(7);
	std::uniform_int_distribution<int> Gap(20, 380);
	int64 Sent = 0;
	const auto Start = std::chrono::steady_clock::now();
	auto Next = Start;
	while (Next < Start + std::chrono::seconds(1))
	{
		while (std::chrono::steady_clock::now() < Next)
		{
		}
		Sent += Peer.SendTo(Port, Packet) ? 1 : 0;
		Next += std::chrono::microseconds(Gap(Random));
	}
	const std::vector<uint8_t> EndPacket = MakeGood(0, "FloodEnd").Build();
	int64 EndSent = 0;
	ASSERT_TRUE(OstrelTest::WaitForCondition(
		[&]() {
			EndSent += Peer.SendTo(Port, EndPacket) ? 1 : 0;
			return FramesOf(Client, Guid, EndSubject) > 0;
		},
		20.0));
	int64 Frames = 0;
	int64 SocketDrops = 0;
	const bool bAccounted = OstrelTest::WaitForCondition(
		[&]() {
			Frames = FramesOf(Client, Guid, FloodSubject);
			SocketDrops = OstrelTest::FUdpKernelCounters::ReadSocketDrops(Port);
			return Frames + FramesOf(Client, Guid, EndSubject) + SocketDrops == Sent + EndSent;
		},
		10.0);
	std::printf("steady stream: %lld packets sent, %lld frames, %lld dropped by the source's socket\n", (long long)Sent, (long long)Frames,
		(long long)SocketDrops);
	EXPECT_EQ(Log.Count("OstrelLiveLink", ParseFailed), 0);
	EXPECT_TRUE(bAccounted);
	Client.RemoveSource(Guid);
}
