// Faults of a capture server on the TCP transport, through the real Live Link client: the server going away and
// coming back, closing in the middle of a packet, stalling in the middle of a packet, and a DataCount that puts the
// stream out of step for good.
#include "ConnectionString.h"
#include "HAL/RunnableThread.h"
#include "LiveLinkClient.h"
#include "LogCapture.h"
#include "LoopbackPeer.h"
#include "OstrelLiveLinkSource.h"
#include "PacketBuilder.h"
#include "TrafficPeers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
	const std::string ParseFailed = "Parse received data failed. Please check the server version.";
	/** Far above the receive loop's 100 ms wait; only a hung stop comes near it. */
	constexpr double PromptStopSeconds = 2.0;

	std::vector<uint8_t> MakePacket(int32 Seed)
	{
		OstrelTest::FPacketBuilder Builder;
		Builder.Sequence = uint32_t(Seed);
		Builder.WithMotion(OstrelTest::MakeTestMotion(Seed));
		return Builder.Build();
	}

	std::vector<uint8_t> Concatenate(const std::vector<std::vector<uint8_t>>& Parts)
	{
		std::vector<uint8_t> Result;
		for (const std::vector<uint8_t>& Part : Parts)
		{
			Result.insert(Result.end(), Part.begin(), Part.end());
		}
		return Result;
	}

	/** A TCP source of the real client, connected to a loopback server that the test drives by hand. */
	struct FTcpSourceFixture
	{
		FLogCapture Log;
		FLiveLinkClient Client;
		OstrelTest::FLoopbackTcpServer Server;
		TSharedPtr<FOstrelLiveLinkSource> Source;
		FGuid Guid;

		/** Adds a source that connects to Port. */
		void AddSource(uint16_t Port)
		{
			Source = ParseConnectionString(FString::Printf(TEXT("127.0.0.1:0, 0, 127.0.0.1:%d"), int32(Port)));
			ASSERT_TRUE(Source.IsValid());
			Guid = Client.AddSource(Source);
		}

		/** Adds a source that connects to Server and accepts its connection; whether it came. */
		bool Connect()
		{
			AddSource(Server.GetPort());
			return Source.IsValid() && Server.Accept(5.0);
		}

		int64 Frames() const
		{
			FLiveLinkSubjectStatistics Statistics;
			return Client.GetSubjectStatistics(FLiveLinkSubjectKey(Guid, FName(TEXT("Actor"))), Statistics) ? Statistics.FramesReceived : 0;
		}

		bool WaitForFrames(int64 Count, double TimeoutSeconds = 5.0) const
		{
			return OstrelTest::WaitForCondition([&]() { return Frames() >= Count; }, TimeoutSeconds);
		}

		int32 ErrorLines() const
		{
			int32 Count = 0;
			for (const FCapturedLine& Line : Log.Lines())
			{
				Count += Line.Verbosity == ELogVerbosity::Error ? 1 : 0;
			}
			return Count;
		}

		/**
		 * Removes the source as the user would; returns how long the removal, which stops the source, took. The
		 * client drops the source's subjects with it, so read the frame counts before.
		 */
		double Remove()
		{
			const auto Start = std::chrono::steady_clock::now();
			Client.RemoveSource(Guid);
			const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
			Client.Tick();
			EXPECT_FALSE(Client.HasSourceBeenAdded(Source));
			return Seconds;
		}
	};

	/** A packet the stream yields: where it lies and whether the packet rules accept it. */
	struct FCutPacket
	{
		size_t Start = 0;
		size_t Size = 0;
		bool bValid = false;
	};

	/**
	 * Cuts a stream as a receiver that trusts every header's DataCount must, from its first byte on. A header-only
	 * packet that ends the stream is left out: a receiver hands it on only when more bytes arrive.
	 */
	std::vector<FCutPacket> CutStream(const std::vector<uint8_t>& Stream)
	{
		std::vector<FCutPacket> Cuts;
		size_t Position = 0;
		while (Position + 64 <= Stream.size())
		{
			const uint8_t* Header = &Stream[Position];
			const size_t DataCount = size_t(Header[6] | (Header[7] << 8));
			const size_t Size = 64 + 4 * DataCount;
			if (Position + Size > Stream.size() || (DataCount == 0 && Position + Size == Stream.size()))
			{
				break;
			}
			const size_t Needed = (Header[9] != 0 ? 6 : 0) + 6 + 58 * (Header[8] != 0 ? 6 : 3);
			const bool bMarkers = Header[0] == 0xFF && Header[1] == 0xDD && Header[62] == 0xFF && Header[63] == 0xEE;
			Cuts.push_back({Position, Size, bMarkers && DataCount >= Needed});
			Position += Size;
		}
		return Cuts;
	}
}

TEST(OstrelLiveLinkTcpFaults, ServerRestartLeavesTheSourceInvalidAndNeverReconnects)
{
	FTcpSourceFixture Fixture;
	auto First = std::make_unique<OstrelTest::FTcpPacketBroadcaster>();
	ASSERT_TRUE(First->IsListening());
	const uint16_t Port = First->GetPort();
	First->Start({MakePacket(1)}, std::chrono::milliseconds(1));
	Fixture.AddSource(Port);
	ASSERT_TRUE(Fixture.WaitForFrames(3));
	EXPECT_TRUE(Fixture.Source->IsSourceStillValid());

	// Every whole packet written before the close still becomes a frame; the closed stream shows in the validity.
	First->Stop();
	const int64 FramesAtClose = First->GetPacketsSent();
	EXPECT_TRUE(Fixture.WaitForFrames(FramesAtClose));
	EXPECT_TRUE(OstrelTest::WaitForCondition([&]() { return !Fixture.Source->IsSourceStillValid(); }, 5.0));
	// Once the closed stream shows, everything the server wrote has been read: no frame may come after this.
	const int64 FramesOfFirstServer = Fixture.Frames();
	EXPECT_GE(FramesOfFirstServer, FramesAtClose);

	// The server comes back on the same port and streams again: the source stays where it is.
	OstrelTest::FTcpPacketBroadcaster Restarted(Port);
	ASSERT_TRUE(Restarted.IsListening());
	Restarted.Start({MakePacket(2)}, std::chrono::milliseconds(1));
	EXPECT_FALSE(OstrelTest::WaitForCondition([&]() { return Restarted.GetAcceptedCount() > 0; }, 0.5));
	EXPECT_FALSE(Fixture.Source->IsSourceStillValid());
	EXPECT_EQ(Fixture.Frames(), FramesOfFirstServer);

	EXPECT_LT(Fixture.Remove(), PromptStopSeconds);
	EXPECT_EQ(Fixture.ErrorLines(), 0);
}

TEST(OstrelLiveLinkTcpFaults, HalfWrittenPacketAtCloseIsDroppedSilently)
{
	const std::vector<uint8_t> Next = MakePacket(3);
	// Inside the header, at its end, inside the body, one byte short.
	for (const size_t Written : {size_t(1), size_t(30), size_t(63), size_t(64), size_t(65), size_t(400), Next.size() - 1})
	{
		SCOPED_TRACE(Written);
		FTcpSourceFixture Fixture;
		ASSERT_TRUE(Fixture.Connect());
		ASSERT_TRUE(Fixture.Server.Send(Concatenate({MakePacket(1), MakePacket(2)})));
		ASSERT_TRUE(Fixture.Server.Send(Next.data(), Written));
		Fixture.Server.CloseConnection();
		// What came before the close is still read; the closed stream then shows in the validity.
		EXPECT_TRUE(Fixture.WaitForFrames(2));
		EXPECT_TRUE(OstrelTest::WaitForCondition([&]() { return !Fixture.Source->IsSourceStillValid(); }, 5.0));
		EXPECT_FALSE(Fixture.WaitForFrames(3, 0.2));
		EXPECT_LT(Fixture.Remove(), PromptStopSeconds);
		EXPECT_EQ(Fixture.ErrorLines(), 0);
	}
}

TEST(OstrelLiveLinkTcpFaults, ServerThatStopsWritingMidPacketKeepsTheRestForLater)
{
	FTcpSourceFixture Fixture;
	ASSERT_TRUE(Fixture.Connect());
	const std::vector<uint8_t> Second = MakePacket(2);
	ASSERT_TRUE(Fixture.Server.Send(MakePacket(1)));
	ASSERT_TRUE(Fixture.Server.Send(Second.data(), 500));
	ASSERT_TRUE(Fixture.WaitForFrames(1));
	EXPECT_FALSE(Fixture.WaitForFrames(2, 0.3)) << "half a packet is no frame";
	EXPECT_TRUE(Fixture.Source->IsSourceStillValid());

	ASSERT_TRUE(Fixture.Server.Send(Second.data() + 500, Second.size() - 500));
	ASSERT_TRUE(Fixture.WaitForFrames(2));

	// Stalled again, inside the next header: the stop does not wait for the rest.
	const std::vector<uint8_t> Third = MakePacket(3);
	ASSERT_TRUE(Fixture.Server.Send(Third.data(), 10));
	EXPECT_FALSE(Fixture.WaitForFrames(3, 0.2));
	EXPECT_LT(Fixture.Remove(), PromptStopSeconds);
	EXPECT_EQ(Fixture.ErrorLines(), 0);
}

TEST(OstrelLiveLinkTcpFaults, DataCountOutOfStepRefusesEveryLaterPacketWithOneLineEach)
{
	FTcpSourceFixture Fixture;
	const int32 ThreadsBefore = FRunnableThread::GetNumLiveThreads();
	ASSERT_TRUE(Fixture.Connect());

	// The third packet announces three values more than it carries, so it swallows the start of the fourth. The
	// bodies are all zero, so that the headers read out of step announce short bodies and many packets are cut.
	OstrelTest::FPacketBuilder Still;
	Still.WithBodyFloats(180);
	const std::vector<uint8_t> Good = Still.Build();
	OstrelTest::FPacketBuilder Wrong = Still;
	Wrong.DataCount = uint16_t(Wrong.Body.size() + 3);
	std::vector<std::vector<uint8_t>> Parts = {Good, Good, Wrong.Build()};
	Parts.insert(Parts.end(), 20, Good);
	std::vector<uint8_t> Stream = Concatenate(Parts);

	auto Expect = [&Fixture](const std::vector<uint8_t>& Sent) {
		const std::vector<FCutPacket> Cuts = CutStream(Sent);
		int64 Valid = 0;
		for (const FCutPacket& Cut : Cuts)
		{
			Valid += Cut.bValid ? 1 : 0;
		}
		const int64 Refused = int64(Cuts.size()) - Valid;
		EXPECT_TRUE(OstrelTest::WaitForCondition(
			[&]() { return Fixture.Frames() >= Valid && Fixture.Log.Count("OstrelLiveLink", ParseFailed) >= Refused; }, 5.0));
		EXPECT_EQ(Fixture.Frames(), Valid);
		EXPECT_EQ(Fixture.Log.Count("OstrelLiveLink", ParseFailed), Refused);
		return Refused;
	};

	ASSERT_TRUE(Fixture.Server.Send(Stream));
	const std::vector<FCutPacket> Cuts = CutStream(Stream);
	ASSERT_GE(Cuts.size(), 4u);
	// The two good packets and the one that swallowed extra values decode; nothing after that lines up again.
	EXPECT_TRUE(Cuts[0].bValid && Cuts[1].bValid && Cuts[2].bValid);
	for (size_t Index = 3; Index < Cuts.size(); ++Index)
	{
		EXPECT_FALSE(Cuts[Index].bValid) << "cut " << Index;
	}
	const int64 RefusedFirst = Expect(Stream);
	EXPECT_GT(RefusedFirst, 0);

	// The receive thread keeps running and keeps refusing what arrives.
	for (int32 Count = 0; Count < 10; ++Count)
	{
		ASSERT_TRUE(Fixture.Server.Send(Good));
		Stream.insert(Stream.end(), Good.begin(), Good.end());
	}
	EXPECT_GT(Expect(Stream), RefusedFirst);
	EXPECT_TRUE(Fixture.Source->IsSourceStillValid());
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), ThreadsBefore + 1);

	EXPECT_LT(Fixture.Remove(), PromptStopSeconds);
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), ThreadsBefore);
}
