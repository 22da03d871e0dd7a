// Cost of handing a decoded frame to the Live Link client: FOstrelLiveLinkSource::PushFrameData into the real
// thread-safe client, for 1, 4 and 16 subjects pushed in turn, from one or two threads at once. Each pushing thread
// has a source of its own (a source has a single receive thread), all adopted by one client, so two threads contend
// for the client's lock as two running sources do. Every subject's first frame, which publishes its static data, is
// pushed before the timed loop: the loop measures the path every later frame takes.
#include "AllocationCounter.h"
#include "LiveLinkClient.h"
#include "OstrelLiveLinkSource.h"
#include "Roles/LiveLinkAnimationTypes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
	/** Frames each thread pushes per run; they are built before the timed loop. */
	constexpr int64_t FramesPerThread = 50000;
	constexpr int32 BoneCount = 59;

	FLiveLinkFrameDataStruct MakeFrame(int64_t Index)
	{
		FLiveLinkFrameDataStruct Frame(FLiveLinkAnimationFrameData::StaticStruct());
		TArray<FTransform>& Transforms = Frame.Cast<FLiveLinkAnimationFrameData>()->Transforms;
		Transforms.Reserve(BoneCount);
		for (int32 Bone = 0; Bone < BoneCount; ++Bone)
		{
			Transforms.Emplace(FQuat::Identity, FVector(float(Index), float(Bone), 0.f), FVector::OneVector);
		}
		return Frame;
	}

	/** One client, one adopted UDP source per pushing thread, and the subject names they push. */
	struct FPushFixture
	{
		std::unique_ptr<FLiveLinkClient> Client;
		std::vector<TSharedPtr<FOstrelLiveLinkSource>> Sources;
		std::vector<FName> Subjects;
	};
	FPushFixture* Fixture = nullptr;

	void SetUpPush(const benchmark::State& State)
	{
		Fixture = new FPushFixture;
		Fixture->Client = std::make_unique<FLiveLinkClient>();
		for (int32 Index = 0; Index < int32(State.range(0)); ++Index)
		{
			Fixture->Subjects.push_back(FName(*FString::Printf(TEXT("Performer%02d"), Index + 1)));
		}
		const FIPv4Endpoint AnyLoopbackPort(FIPv4Address::InternalLoopback, 0);
		for (int32 Thread = 0; Thread < State.threads(); ++Thread)
		{
			TSharedPtr<FOstrelLiveLinkSource> Source = MakeShared<FOstrelLiveLinkSource>(AnyLoopbackPort, true, AnyLoopbackPort);
			Fixture->Client->AddSource(Source);
			for (const FName& Subject : Fixture->Subjects)
			{
				FLiveLinkFrameDataStruct First = MakeFrame(0);
				Source->PushFrameData(Subject, First);
			}
			Fixture->Sources.push_back(Source);
		}
	}

	void TearDownPush(const benchmark::State& State)
	{
		Fixture->Client.reset();
		delete Fixture;
		Fixture = nullptr;
	}

	void BM_PushFrameData(benchmark::State& State)
	{
		FOstrelLiveLinkSource& Source = *Fixture->Sources[size_t(State.thread_index())];
		const std::vector<FName>& Subjects = Fixture->Subjects;
		std::vector<FLiveLinkFrameDataStruct> Frames;
		Frames.reserve(size_t(State.max_iterations));
		for (int64_t Index = 0; Index < int64_t(State.max_iterations); ++Index)
		{
			Frames.push_back(MakeFrame(Index + 1));
		}
		size_t Next = 0;
		const uint64_t AllocationsBefore = FAllocationCounter::GetThreadAllocations();
		for (auto _ : State)
		{
			Source.PushFrameData(Subjects[Next % Subjects.size()], Frames[Next]);
			++Next;
			benchmark::ClobberMemory();
		}
		const uint64_t Allocations = FAllocationCounter::GetThreadAllocations() - AllocationsBefore;
		if (Frames.back().IsValid())
		{
			State.SkipWithError("the frames were not moved into the client");
		}
		State.SetItemsProcessed(State.iterations());
		State.counters["subjects"] = benchmark::Counter(double(Subjects.size()), benchmark::Counter::kAvgThreads);
		State.counters["allocs_per_frame"] = benchmark::Counter(double(Allocations), benchmark::Counter::kAvgIterations);
	}
}

BENCHMARK(BM_PushFrameData)
	->ArgName("subjects")
	->Arg(1)
	->Arg(4)
	->Arg(16)
	->Threads(1)
	->Threads(2)
	->Iterations(FramesPerThread)
	->UseRealTime()
	->Setup(SetUpPush)
	->Teardown(TearDownPush);

BENCHMARK_MAIN();
