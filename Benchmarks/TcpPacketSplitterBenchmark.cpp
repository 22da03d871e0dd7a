// Throughput of the TCP packet splitter: a stream of 1504-byte packets fed in reads of a fixed size, from one byte
// at a time to the largest read the receive thread makes. Each iteration feeds the whole stream and releases the
// packets it yields, as the receive thread does once it has handed them on.
#include "AllocationCounter.h"
#include "PacketBuilder.h"
#include "PacketParser.h"
#include "TcpPacketSplitter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
	constexpr int32 PacketBytes = 1504;
	/** Packets in the stream: 1.5 MB, so that the largest reads still come some 23 to an iteration. */
	constexpr int32 StreamPackets = 1000;

	std::vector<uint8_t> MakeStream()
	{
		std::vector<uint8_t> Stream;
		Stream.reserve(size_t(PacketBytes) * StreamPackets);
		for (int32 Index = 0; Index < StreamPackets; ++Index)
		{
			OstrelTest::FPacketBuilder Builder;
			Builder.WithDisplacement = 1;
			Builder.WithReference = 1;
			Builder.Sequence = uint32_t(Index);
			Builder.WithMotion(OstrelTest::MakeTestMotion(Index));
			const std::vector<uint8_t> Packet = Builder.Build();
			check(int32(Packet.size()) == PacketBytes);
			Stream.insert(Stream.end(), Packet.begin(), Packet.end());
		}
		return Stream;
	}

	void BM_Feed(benchmark::State& State)
	{
		const int32 ReadBytes = int32(State.range(0));
		const std::vector<uint8_t> Stream = MakeStream();
		const int32 StreamBytes = int32(Stream.size());
		FTcpPacketSplitter Splitter;
		Splitter.HeaderSize = MVPacketHeaderSize;
		Splitter.GetBodySize = &GetPacketBodySize;
		int64_t Packets = 0;
		const uint64_t AllocationsBefore = FAllocationCounter::GetThreadAllocations();
		for (auto _ : State)
		{
			for (int32 Offset = 0; Offset < StreamBytes; Offset += ReadBytes)
			{
				const TArray<FTcpPacketSplitter::FPacketPtr> Completed =
					Splitter.Feed(Stream.data() + Offset, std::min(ReadBytes, StreamBytes - Offset));
				Packets += Completed.Num();
				benchmark::DoNotOptimize(Completed.GetData());
			}
			benchmark::ClobberMemory();
		}
		const uint64_t Allocations = FAllocationCounter::GetThreadAllocations() - AllocationsBefore;
		if (Packets != int64_t(State.iterations()) * StreamPackets)
		{
			State.SkipWithError("the splitter cut a wrong number of packets");
			return;
		}
		State.SetBytesProcessed(int64_t(State.iterations()) * StreamBytes);
		State.SetItemsProcessed(Packets);
		State.counters["read_bytes"] = ReadBytes;
		State.counters["allocs_per_packet"] = double(Allocations) / double(Packets);
	}
}

BENCHMARK(BM_Feed)->ArgName("read")->Arg(1)->Arg(64)->Arg(1500)->Arg(65507)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
