// Decoding cost per packet: the header walk, the body decoding into the pose holder and the filling of a new frame,
// for each of the four body layouts, beside a baseline that only copies the packet and takes the sines and cosines
// of its 177 half-angles with the C library. Allocations made by the decode are counted per packet. Two parts of
// the decode alone show where its time goes: the sines and cosines, and the whole conversion of the rotations.
#include "AllocationCounter.h"
#include "PacketBuilder.h"
#include "PacketParser.h"
#include "Roles/LiveLinkAnimationTypes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace
{
	/** The four body layouts; the benchmark argument is the packet size. */
	struct FLayout
	{
		bool bDisplacement;
		bool bReference;
		int32 PacketBytes;
	};
	constexpr FLayout Layouts[] = {{false, false, 784}, {false, true, 808}, {true, false, 1480}, {true, true, 1504}};

	FArrayReaderPtr MakePacket(const FLayout& Layout)
	{
		OstrelTest::FPacketBuilder Builder;
		Builder.WithDisplacement = Layout.bDisplacement ? 1 : 0;
		Builder.WithReference = Layout.bReference ? 1 : 0;
		Builder.AvatarName = "Performer01";
		Builder.WithMotion(OstrelTest::MakeTestMotion(3));
		const std::vector<uint8_t> Bytes = Builder.Build();
		check(int32(Bytes.size()) == Layout.PacketBytes);
		FArrayReaderPtr Packet = MakeShared<FArrayReader, ESPMode::ThreadSafe>(true);
		Packet->Append(Bytes.data(), int32(Bytes.size()));
		return Packet;
	}

	const FLayout& LayoutOf(const benchmark::State& State)
	{
		for (const FLayout& Layout : Layouts)
		{
			if (Layout.PacketBytes == State.range(0))
			{
				return Layout;
			}
		}
		checkf(false, TEXT("no layout of %d bytes"), int32(State.range(0)));
		return Layouts[0];
	}

	void SetPacketCounters(benchmark::State& State, const FLayout& Layout, uint64_t Allocations)
	{
		State.SetItemsProcessed(State.iterations());
		State.SetBytesProcessed(State.iterations() * Layout.PacketBytes);
		State.counters["packet_bytes"] = Layout.PacketBytes;
		State.counters["allocs_per_packet"] = benchmark::Counter(double(Allocations), benchmark::Counter::kAvgIterations);
	}

	/** What the receive thread does per packet before the push: parse and decode, then a new frame filled from the pose. */
	void BM_Decode(benchmark::State& State)
	{
		const FLayout& Layout = LayoutOf(State);
		const FArrayReaderPtr Packet = MakePacket(Layout);
		const TSharedPtr<FPoseHolder, ESPMode::ThreadSafe> PoseHolder = MakeShared<FPoseHolder, ESPMode::ThreadSafe>();
		FPacketParser Parser;
		const uint64_t AllocationsBefore = FAllocationCounter::GetThreadAllocations();
		for (auto _ : State)
		{
			uint32 AvatarID = 0xFFFFFFFF;
			FName AvatarName;
			const bool bAccepted = Parser.ParsePacket(Packet, PoseHolder, AvatarID, AvatarName);
			FLiveLinkFrameDataStruct Frame(FLiveLinkAnimationFrameData::StaticStruct());
			PoseHolder->FillFrameData(Frame);
			benchmark::DoNotOptimize(bAccepted);
			benchmark::DoNotOptimize(AvatarName);
			benchmark::DoNotOptimize(Frame.Cast<FLiveLinkAnimationFrameData>()->Transforms.GetData());
			benchmark::ClobberMemory();
		}
		const uint64_t Allocations = FAllocationCounter::GetThreadAllocations() - AllocationsBefore;
		SetPacketCounters(State, Layout, Allocations);
		if (PoseHolder->Positions[0].X != OstrelTest::MakeTestMotion(3).Positions[0][0])
		{
			State.SkipWithError("the packet was not decoded");
		}
	}

	/** The header walk and the body decoding alone. */
	void BM_ParsePacket(benchmark::State& State)
	{
		const FLayout& Layout = LayoutOf(State);
		const FArrayReaderPtr Packet = MakePacket(Layout);
		const TSharedPtr<FPoseHolder, ESPMode::ThreadSafe> PoseHolder = MakeShared<FPoseHolder, ESPMode::ThreadSafe>();
		FPacketParser Parser;
		const uint64_t AllocationsBefore = FAllocationCounter::GetThreadAllocations();
		for (auto _ : State)
		{
			uint32 AvatarID = 0xFFFFFFFF;
			FName AvatarName;
			const bool bAccepted = Parser.ParsePacket(Packet, PoseHolder, AvatarID, AvatarName);
			benchmark::DoNotOptimize(bAccepted);
			benchmark::DoNotOptimize(AvatarName);
			benchmark::ClobberMemory();
		}
		SetPacketCounters(State, Layout, FAllocationCounter::GetThreadAllocations() - AllocationsBefore);
	}

	/** A new frame container filled with the 59 transforms of the pose, then released. */
	void BM_FillFrameData(benchmark::State& State)
	{
		const FPoseHolder PoseHolder;
		const uint64_t AllocationsBefore = FAllocationCounter::GetThreadAllocations();
		for (auto _ : State)
		{
			FLiveLinkFrameDataStruct Frame(FLiveLinkAnimationFrameData::StaticStruct());
			PoseHolder.FillFrameData(Frame);
			benchmark::DoNotOptimize(Frame.Cast<FLiveLinkAnimationFrameData>()->Transforms.GetData());
			benchmark::ClobberMemory();
		}
		State.SetItemsProcessed(State.iterations());
		State.counters["allocs_per_packet"] =
			benchmark::Counter(double(FAllocationCounter::GetThreadAllocations() - AllocationsBefore), benchmark::Counter::kAvgIterations);
	}

	/**
	 * The floor any decoder of this format pays: copy the packet's bytes, then take the sine and cosine of the
	 * half-angle of each of the 177 Euler angles (three per bone) with the C library, in single precision.
	 */
	void BM_DecodeBaseline(benchmark::State& State)
	{
		const FLayout& Layout = LayoutOf(State);
		const FArrayReaderPtr Packet = MakePacket(Layout);
		const int32 PositionBytes = Layout.bDisplacement ? 12 : 0;
		const int32 FirstRootByte = MVPacketHeaderSize + (Layout.bReference ? 24 : 0);
		alignas(64) uint8 Copy[2048];
		alignas(64) float SinCos[59 * 3 * 2];
		const uint64_t AllocationsBefore = FAllocationCounter::GetThreadAllocations();
		for (auto _ : State)
		{
			std::memcpy(Copy, Packet->GetData(), size_t(Packet->Num()));
			benchmark::ClobberMemory();
			int32 Offset = FirstRootByte + 12;
			float* Out = SinCos;
			for (int32 Bone = 0; Bone < 59; ++Bone)
			{
				if (Bone > 0)
				{
					Offset += PositionBytes;
				}
				for (int32 Axis = 0; Axis < 3; ++Axis)
				{
					float Degrees;
					std::memcpy(&Degrees, Copy + Offset, sizeof(Degrees));
					Offset += 4;
					const float HalfAngle = Degrees * 0.008726646f;
					*Out++ = std::sin(HalfAngle);
					*Out++ = std::cos(HalfAngle);
				}
			}
			benchmark::DoNotOptimize(SinCos);
			benchmark::ClobberMemory();
		}
		SetPacketCounters(State, Layout, FAllocationCounter::GetThreadAllocations() - AllocationsBefore);
	}

	/** The 177 half-angles of a packet, padded to 180, as the decoder forms them: degrees times pi / 360. */
	struct FHalfAngles
	{
		alignas(16) float Lanes[180];

		FHalfAngles()
		{
			const OstrelTest::FPacketMotion Motion = OstrelTest::MakeTestMotion(3);
			for (int32 Bone = 0; Bone < 60; ++Bone)
			{
				for (int32 Axis = 0; Axis < 3; ++Axis)
				{
					Lanes[Bone * 3 + Axis] = Bone < 59 ? Motion.Rotations[Bone][Axis] * 0.008726646f : 0.f;
				}
			}
		}
	};

	/** The part of the decode that the sines and cosines take: 45 registers through VectorSinCos. */
	void BM_VectorSinCos(benchmark::State& State)
	{
		const FHalfAngles Angles;
		alignas(16) float Results[360];
		for (auto _ : State)
		{
			for (int32 Register = 0; Register < 45; ++Register)
			{
				const VectorRegister In = VectorLoadAligned(&Angles.Lanes[Register * 4]);
				VectorRegister Sin;
				VectorRegister Cos;
				VectorSinCos(&Sin, &Cos, &In);
				VectorStoreAligned(Sin, &Results[Register * 8]);
				VectorStoreAligned(Cos, &Results[Register * 8 + 4]);
			}
			benchmark::DoNotOptimize(Results);
			benchmark::ClobberMemory();
		}
		State.SetItemsProcessed(State.iterations());
	}

	/** The rotations of a packet's 59 bones, four at a time, from triples already read: sines, cosines and products. */
	void BM_GetQuaternions(benchmark::State& State)
	{
		const FHalfAngles Angles;
		FQuat Quats[60];
		for (auto _ : State)
		{
			for (int32 Group = 0; Group < 15; ++Group)
			{
				const float* Lane = &Angles.Lanes[Group * 12];
				FMorvaneHelper::GetQuaternions(VectorLoad(Lane), VectorLoad(Lane + 4), VectorLoad(Lane + 8), &Quats[Group * 4]);
			}
			benchmark::DoNotOptimize(Quats);
			benchmark::ClobberMemory();
		}
		State.SetItemsProcessed(State.iterations());
	}

	void LayoutArguments(benchmark::internal::Benchmark* Benchmark)
	{
		Benchmark->ArgName("bytes");
		for (const FLayout& Layout : Layouts)
		{
			Benchmark->Arg(Layout.PacketBytes);
		}
	}
}

BENCHMARK(BM_Decode)->Apply(LayoutArguments);
BENCHMARK(BM_DecodeBaseline)->Apply(LayoutArguments);
BENCHMARK(BM_ParsePacket)->Apply(LayoutArguments);
BENCHMARK(BM_FillFrameData);
BENCHMARK(BM_VectorSinCos);
BENCHMARK(BM_GetQuaternions);

BENCHMARK_MAIN();
