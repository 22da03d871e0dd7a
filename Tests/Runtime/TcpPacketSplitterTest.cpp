#include "PacketBuilder.h"
#include "TcpPacketSplitter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using OstrelTest::FPacketBuilder;

namespace
{
	using FBytes = std::vector<uint8_t>;

	constexpr int32 HeaderSize = 64;

	/** The body length a header announces: 4 x the little-endian DataCount at bytes 6 and 7. */
	int32 AnnouncedBodySize(const uint8_t* Header)
	{
		return 4 * int32(Header[6] | (Header[7] << 8));
	}

	/** A packet whose body holds Floats values; Sequence tells packets apart. DataCount overrides the announced count. */
	FBytes MakePacket(uint32_t Sequence, size_t Floats, int DataCount = -1)
	{
		FPacketBuilder Builder;
		Builder.Sequence = Sequence;
		Builder.WithBodyFloats(Floats, float(Sequence) + 0.5f);
		if (DataCount >= 0)
		{
			Builder.DataCount = uint16_t(DataCount);
		}
		return Builder.Build();
	}

	FBytes Concat(std::initializer_list<FBytes> Parts)
	{
		FBytes Result;
		for (const FBytes& Part : Parts)
		{
			Result.insert(Result.end(), Part.begin(), Part.end());
		}
		return Result;
	}

	FBytes Slice(const FBytes& Bytes, size_t Begin, size_t End)
	{
		return FBytes(Bytes.begin() + Begin, Bytes.begin() + End);
	}

	/** What a run of Feed calls gives: the packets of each call and the bytes kept after each call. */
	struct FCutting
	{
		std::vector<std::vector<FBytes>> PacketsPerRead;
		std::vector<size_t> BufferedAfterRead;
	};

	/**
	 * Cuts the stream by offsets, independently of the splitter: a packet belongs to the read that brings its last
	 * byte, except a header-only packet whose header ends a read, which belongs to the next read.
	 */
	FCutting ReferenceCut(const std::vector<FBytes>& Reads)
	{
		FBytes Stream;
		std::vector<size_t> ReadEnds;
		for (const FBytes& Read : Reads)
		{
			Stream.insert(Stream.end(), Read.begin(), Read.end());
			ReadEnds.push_back(Stream.size());
		}
		FCutting Result;
		Result.PacketsPerRead.resize(Reads.size());
		size_t Start = 0;
		size_t Read = 0;
		while (Start + HeaderSize <= Stream.size())
		{
			const size_t End = Start + HeaderSize + size_t(AnnouncedBodySize(Stream.data() + Start));
			if (End > Stream.size())
			{
				break;
			}
			while (ReadEnds[Read] < End)
			{
				++Read;
			}
			size_t Owner = Read;
			if (End - Start == size_t(HeaderSize) && ReadEnds[Read] == End)
			{
				// The next call of Feed emits it, even an empty one.
				Owner = Read + 1;
				if (Owner == Reads.size())
				{
					break;
				}
			}
			Result.PacketsPerRead[Owner].push_back(Slice(Stream, Start, End));
			Start = End;
		}
		for (size_t Index = 0; Index < Reads.size(); ++Index)
		{
			size_t Emitted = 0;
			for (size_t Upto = 0; Upto <= Index; ++Upto)
			{
				for (const FBytes& Packet : Result.PacketsPerRead[Upto])
				{
					Emitted += Packet.size();
				}
			}
			Result.BufferedAfterRead.push_back(ReadEnds[Index] - Emitted);
		}
		return Result;
	}

	/** Runs a fresh splitter over the reads; records the sizes of the buffers that the body-size function saw. */
	FCutting SplitterCut(const std::vector<FBytes>& Reads, std::vector<int32>& HeaderSizesSeen)
	{
		FTcpPacketSplitter Splitter;
		Splitter.HeaderSize = HeaderSize;
		Splitter.GetBodySize = [&HeaderSizesSeen](const FTcpPacketSplitter::FPacketPtr& Header) {
			HeaderSizesSeen.push_back(Header->Num());
			return AnnouncedBodySize(Header->GetData());
		};
		FCutting Result;
		for (const FBytes& Read : Reads)
		{
			std::vector<FBytes> Packets;
			for (const FTcpPacketSplitter::FPacketPtr& Packet : Splitter.Feed(Read.data(), int32(Read.size())))
			{
				Packets.emplace_back(Packet->GetData(), Packet->GetData() + Packet->Num());
			}
			Result.PacketsPerRead.push_back(Packets);
			Result.BufferedAfterRead.push_back(Splitter.Current.IsValid() ? size_t(Splitter.Current->Num()) : 0);
		}
		return Result;
	}

	std::vector<size_t> CountsPerRead(const FCutting& Cutting)
	{
		std::vector<size_t> Counts;
		for (const std::vector<FBytes>& Packets : Cutting.PacketsPerRead)
		{
			Counts.push_back(Packets.size());
		}
		return Counts;
	}
}

TEST(TcpPacketSplitter, CutsEveryArrangementOfReadsLikeTheReference)
{
	struct FCase
	{
		std::string Name;
		std::vector<FBytes> Reads;
		std::vector<size_t> ExpectedCounts;
		std::vector<size_t> ExpectedBuffered;
	};
	const FBytes P1 = MakePacket(1, 3);
	const FBytes P2 = MakePacket(2, 5);
	const FBytes Empty1 = MakePacket(11, 0);
	const FBytes Empty2 = MakePacket(12, 0);
	ASSERT_EQ(P1.size(), 76u);
	ASSERT_EQ(Empty1.size(), 64u);

	std::vector<FCase> Cases;
	for (size_t Split = 1; Split < P1.size(); ++Split)
	{
		const char* Where = Split < 64 ? "inside the header" : (Split == 64 ? "at the end of the header" : "inside the body");
		Cases.push_back({"split after byte " + std::to_string(Split) + ", " + Where, {Slice(P1, 0, Split), Slice(P1, Split, P1.size())},
			{0, 1}, {Split, 0}});
	}
	Cases.push_back({"two packets in one read", {Concat({P1, P2})}, {2}, {0}});
	Cases.push_back({"a read ending exactly at a packet's end", {P1, Slice(P2, 0, 10), Slice(P2, 10, P2.size())}, {1, 0, 1}, {0, 10, 0}});
	Cases.push_back({"a header-only packet in the middle of a read", {Concat({P1, Empty1, P2})}, {3}, {0}});
	Cases.push_back({"a header-only packet ending a read waits for the next call", {Concat({P1, Empty1}), Concat({P2, Empty2}), {}},
		{1, 2, 1}, {64, 64, 0}});
	Cases.push_back({"a header-only packet completed at the end of a later read", {Slice(Empty1, 0, 20), Slice(Empty1, 20, 64), P1},
		{0, 0, 2}, {20, 64, 0}});
	Cases.push_back({"empty reads change nothing", {{}, Slice(P1, 0, 30), {}, Slice(P1, 30, 76)}, {0, 0, 0, 1}, {0, 30, 30, 0}});
	{
		FBytes Full;
		for (uint32_t Index = 0; Index < 1024; ++Index)
		{
			const FBytes Header = MakePacket(100 + Index, 0);
			Full.insert(Full.end(), Header.begin(), Header.end());
		}
		Full.resize(65507);
		Cases.push_back({"1023 header-only packets and a partial header in one largest read", {Full}, {1023}, {35}});
	}
	{
		// Announces 10 values but carries 2: the packet takes the first 32 bytes of the next one (104 bytes in all),
		// and the next cut starts inside that packet.
		const FBytes Short = MakePacket(3, 2, 10);
		Cases.push_back({"a header announcing more bytes than follow", {Concat({Short, P1})}, {1}, {44}});
	}

	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::vector<int32> HeaderSizesSeen;
		const FCutting Actual = SplitterCut(Case.Reads, HeaderSizesSeen);
		const FCutting Expected = ReferenceCut(Case.Reads);
		EXPECT_EQ(CountsPerRead(Actual), Case.ExpectedCounts);
		EXPECT_EQ(Actual.BufferedAfterRead, Case.ExpectedBuffered);
		EXPECT_EQ(CountsPerRead(Expected), Case.ExpectedCounts) << "the reference disagrees with the case";
		EXPECT_EQ(Expected.BufferedAfterRead, Case.ExpectedBuffered) << "the reference disagrees with the case";
		EXPECT_TRUE(Actual.PacketsPerRead == Expected.PacketsPerRead) << "packet bytes differ from the reference";
		for (int32 Seen : HeaderSizesSeen)
		{
			EXPECT_EQ(Seen, HeaderSize) << "the body-size function gets exactly the header";
		}
	}
}
