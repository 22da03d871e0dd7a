// Feeds the stream splitter an arbitrary byte stream in reads of arbitrary sizes (empty ones included) and holds
// every packet it returns against a reference cutter that works on the whole stream at once: the same packets, with
// the same bytes, returned by the same read, and exactly the unfinished rest kept buffered at the end. Each read is
// a separate allocation of its exact size, so that a read past it is caught by the address sanitizer.
//
// Input: byte 0 picks the framing, the rest goes to FuzzedDataProvider, which takes the stream bytes from the front
// and the read sizes from the back.
//   - Even byte 0: the stream's own framing, a 64-byte header whose DataCount (bytes 6-7) announces the body.
//   - Odd byte 0: a compact framing, a header of 1 to 16 bytes (from the rest of byte 0) whose last byte's low
//     four bits give the body length, so that short packets, empty bodies and headers split anywhere are common.
#include "PacketParser.h"
#include "TcpPacketSplitter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
	void Require(bool bCondition)
	{
		if (!bCondition)
		{
			std::abort();
		}
	}

	/** How one framing tells a packet's body length from its header bytes. */
	struct FFraming
	{
		size_t HeaderSize = 0;
		bool bCompact = false;

		size_t BodySize(const uint8_t* Header) const
		{
			if (bCompact)
			{
				return Header[HeaderSize - 1] & 0x0F;
			}
			return 4 * size_t(Header[6] | (Header[7] << 8));
		}
	};

	/** One packet as the reference cutter sees it: where it lies in the stream and which read returns it. */
	struct FExpectedPacket
	{
		size_t Start = 0;
		size_t End = 0;
		size_t Read = 0;
	};

	/**
	 * Cuts the whole stream into header-plus-body packets from its first byte on, with no resynchronisation, and
	 * works out which read returns each: the read that brings its last byte, except that a packet with an empty body
	 * whose header ends exactly at the end of a read is returned at the start of the next read (never, if there is
	 * none). Returns the packets that some read returns.
	 */
	std::vector<FExpectedPacket> CutReference(const std::vector<uint8_t>& Stream, const std::vector<size_t>& ReadEnds, const FFraming& Framing)
	{
		std::vector<FExpectedPacket> Packets;
		size_t Position = 0;
		while (Position + Framing.HeaderSize <= Stream.size())
		{
			const size_t Body = Framing.BodySize(&Stream[Position]);
			const size_t End = Position + Framing.HeaderSize + Body;
			if (End > Stream.size())
			{
				break;
			}
			size_t Read = 0;
			while (ReadEnds[Read] < End)
			{
				++Read;
			}
			if (Body == 0 && ReadEnds[Read] == End)
			{
				++Read;
			}
			if (Read >= ReadEnds.size())
			{
				break;
			}
			Packets.push_back({Position, End, Read});
			Position = End;
		}
		return Packets;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size < 1)
	{
		return 0;
	}
	FFraming Framing;
	Framing.bCompact = (Data[0] & 1) != 0;
	Framing.HeaderSize = Framing.bCompact ? 1 + (Data[0] >> 1) % 16 : size_t(MVPacketHeaderSize);
	const size_t LargestRead = Framing.bCompact ? 64 : 2048;

	FuzzedDataProvider Provider(Data + 1, Size - 1);
	std::vector<std::vector<uint8_t>> Reads;
	std::vector<uint8_t> Stream;
	std::vector<size_t> ReadEnds;
	while (Provider.remaining_bytes() > 0 && Reads.size() < 4096)
	{
		const size_t Wanted = Provider.ConsumeIntegralInRange<size_t>(0, LargestRead);
		Reads.push_back(Provider.ConsumeBytes<uint8_t>(Wanted));
		Stream.insert(Stream.end(), Reads.back().begin(), Reads.back().end());
		ReadEnds.push_back(Stream.size());
	}
	const std::vector<FExpectedPacket> Expected = CutReference(Stream, ReadEnds, Framing);

	FTcpPacketSplitter Splitter;
	Splitter.HeaderSize = int32(Framing.HeaderSize);
	Splitter.GetBodySize = [&Framing](const FTcpPacketSplitter::FPacketPtr& Header) {
		// The splitter hands over a buffer holding exactly the header bytes.
		Require(Header.IsValid() && size_t(Header->Num()) == Framing.HeaderSize);
		if (Framing.bCompact)
		{
			return int32(Framing.BodySize(Header->GetData()));
		}
		return GetPacketBodySize(Header);
	};

	size_t Next = 0;
	for (size_t Read = 0; Read < Reads.size(); ++Read)
	{
		const std::vector<uint8_t>& Bytes = Reads[Read];
		std::unique_ptr<uint8_t[]> Exact(new uint8_t[Bytes.size()]);
		if (!Bytes.empty())
		{
			std::memcpy(Exact.get(), Bytes.data(), Bytes.size());
		}
		for (const FTcpPacketSplitter::FPacketPtr& Packet : Splitter.Feed(Exact.get(), int32(Bytes.size())))
		{
			Require(Packet.IsValid() && Next < Expected.size());
			const FExpectedPacket& Want = Expected[Next++];
			Require(Want.Read == Read);
			Require(size_t(Packet->Num()) == Want.End - Want.Start);
			Require(std::memcmp(Packet->GetData(), &Stream[Want.Start], Want.End - Want.Start) == 0);
		}
		Require(Next == Expected.size() || Expected[Next].Read > Read);
	}
	Require(Next == Expected.size());
	const size_t Returned = Expected.empty() ? 0 : Expected.back().End;
	const size_t Buffered = Splitter.Current.IsValid() ? size_t(Splitter.Current->Num()) : 0;
	Require(Buffered == Stream.size() - Returned);
	return 0;
}
