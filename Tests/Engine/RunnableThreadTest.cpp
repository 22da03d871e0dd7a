/*
 * Runs real threads through FRunnableThread and checks what they leave behind in a probe runnable:
 * creation waits for Init, options such as name, stack size and affinity reach the OS, and
 * stopping, failing or destroying a thread ends it properly. The probe's Init records facts about
 * the thread it runs on, and the test thread reads them once Create has returned. State that
 * changes later sits in thread-safe members, read after a join or by polling. Each probe is
 * declared before its thread object, so the thread is gone before the runnable it points to.
 */
#include "HAL/PlatformAffinity.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadSafeBool.h"
#include "HAL/ThreadSafeCounter.h"

#include "WaitForCondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace
{
	/** Records what ran where; Run loops until Stop unless bRunOnce. */
	class FProbeRunnable : public FRunnable
	{
	public:
		bool Init() override
		{
			if (bSlowInit)
			{
				// Slow on purpose, so that a Create that returned before Init ended would be caught.
				FPlatformProcess::Sleep(0.05f);
			}
			// The kernel's ID for this thread, which is what GetThreadID is compared with.
			InitThreadID = uint32(gettid());
			char Name[32] = {};
			pthread_getname_np(pthread_self(), Name, sizeof(Name));
			OSName = Name;
			size_t StackSize = 0;
			pthread_attr_t Attributes;
			if (pthread_getattr_np(pthread_self(), &Attributes) == 0)
			{
				pthread_attr_getstacksize(&Attributes, &StackSize);
				pthread_attr_destroy(&Attributes);
			}
			// Stays 0 if the attributes could not be read, which fails the comparison for any case
			// that asked for a stack size.
			ActualStackSize = StackSize;
			cpu_set_t CPUs;
			CPU_ZERO(&CPUs);
			// A failed query gives -1, which can never equal a real CPU count.
			NumAllowedCPUs = pthread_getaffinity_np(pthread_self(), sizeof(CPUs), &CPUs) == 0 ? CPU_COUNT(&CPUs) : -1;
			// Set after all the fields above, so a true value means they are filled in.
			bInitDone = true;
			return bInitResult;
		}
		uint32 Run() override
		{
			// Counts entries rather than loop passes, so one thread gives exactly 1 however long
			// it loops.
			RunCount.Increment();
			while (!bRunOnce && !bStopRequested)
			{
				FPlatformProcess::Sleep(0.001f);
			}
			return 0;
		}
		// Ends the loop in Run at its next check, after at most the sleep in progress.
		void Stop() override { bStopRequested = true; }
		void Exit() override { bExited = true; }

		// These three are plain bools, so a test must set them before Create starts the thread
		// that reads them.
		bool bInitResult = true;
		bool bRunOnce = false;
		bool bSlowInit = false;

		// Written on the runnable's thread before Create returns.
		uint32 InitThreadID = 0;
		std::string OSName;
		size_t ActualStackSize = 0;
		int NumAllowedCPUs = 0;

		FThreadSafeBool bInitDone;
		FThreadSafeBool bStopRequested;
		FThreadSafeBool bExited;
		FThreadSafeCounter RunCount;
	};
} // namespace

TEST(RunnableThread, CreateReturnsAfterInitOnTheNewThread)
{
	FProbeRunnable Runnable;
	Runnable.bSlowInit = true;
	std::unique_ptr<FRunnableThread> Thread(FRunnableThread::Create(&Runnable, TEXT("OstrelProbe")));
	ASSERT_NE(Thread, nullptr);

	EXPECT_TRUE(Runnable.bInitDone);
	EXPECT_EQ(Thread->GetThreadID(), Runnable.InitThreadID);
	EXPECT_NE(Runnable.InitThreadID, uint32(gettid()));
	Thread->Kill(true);
}

TEST(RunnableThread, KeepsTheFullNameAndGivesTheOSItsFirst15Characters)
{
	FProbeRunnable Runnable;
	// Lets the thread end by itself; without it WaitForCompletion would wait for a Stop that
	// nobody sends.
	Runnable.bRunOnce = true;
	const TCHAR* LongName = TEXT("OstrelLiveLinkUdpReceiverThread");
	std::unique_ptr<FRunnableThread> Thread(FRunnableThread::Create(&Runnable, LongName));
	ASSERT_NE(Thread, nullptr);

	EXPECT_STREQ(*Thread->GetThreadName(), LongName);
	// Linux keeps 16 bytes for a thread name, terminator included, so 15 characters survive:
	// "OstrelLiveLink" is 14 and the "U" is the last.
	EXPECT_EQ(Runnable.OSName, "OstrelLiveLinkU");
	Thread->WaitForCompletion();
}

TEST(RunnableThread, KillStopsRunsExitAndJoins)
{
	// Counts are compared with this start value, so threads left from elsewhere do not matter.
	const int32 LiveAtStart = FRunnableThread::GetNumLiveThreads();
	FProbeRunnable Runnable;
	FRunnableThread* Thread = FRunnableThread::Create(&Runnable, TEXT("KillMe"));
	ASSERT_NE(Thread, nullptr);
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), LiveAtStart + 1);

	EXPECT_TRUE(Thread->Kill(true));

	EXPECT_TRUE(Runnable.bStopRequested);
	EXPECT_TRUE(Runnable.bExited) << "Kill(true) must return only after the thread has ended";
	EXPECT_EQ(Runnable.RunCount.GetValue(), 1);
	// The count drops when the thread ends, not when its object is deleted; the same check after
	// the delete shows that it is not lowered twice.
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), LiveAtStart);
	delete Thread;
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), LiveAtStart);
}

TEST(RunnableThread, DestroyingARunningThreadStopsAndJoinsIt)
{
	const int32 LiveAtStart = FRunnableThread::GetNumLiveThreads();
	FProbeRunnable Runnable;
	FRunnableThread* Thread = FRunnableThread::Create(&Runnable, TEXT("DeleteMe"));
	ASSERT_NE(Thread, nullptr);

	// The probe loops until Stop, so a destructor that only joined would hang here.
	delete Thread;

	EXPECT_TRUE(Runnable.bExited);
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), LiveAtStart);
}

TEST(RunnableThread, FailedInitSkipsRunAndExit)
{
	FProbeRunnable Runnable;
	Runnable.bInitResult = false;
	std::unique_ptr<FRunnableThread> Thread(FRunnableThread::Create(&Runnable, TEXT("NoInit")));
	ASSERT_NE(Thread, nullptr);
	// Create still returns an object when Init fails. bRunOnce is false, so if Run were entered by
	// mistake this wait would not return.
	Thread->WaitForCompletion();

	EXPECT_EQ(Runnable.RunCount.GetValue(), 0);
	EXPECT_FALSE(Runnable.bExited);
}

TEST(RunnableThread, HonoursStackSizeAndAcceptsEveryPriorityAndMask)
{
	const long NumCPUs = sysconf(_SC_NPROCESSORS_ONLN);
	struct FCase
	{
		uint32 StackSize;
		EThreadPriority Priority;
		uint64 AffinityMask;
		int ExpectedCPUs; // -1: as many as the process may use
	};
	// A stack of 1 byte must be raised to a usable size, and 0 leaves the size open. Masks 0 and
	// bit 63 alone are expected to leave the thread unrestricted, while mask 1 allows one CPU and
	// 0x3 two, or one on a single-CPU machine.
	const FCase Cases[] = {
	    {128 * 1024, TPri_AboveNormal, FPlatformAffinity::GetPoolThreadMask(), -1},
	    {1, TPri_TimeCritical, FPlatformAffinity::GetNoAffinityMask(), -1},
	    {0, TPri_Lowest, 1, 1},
	    {256 * 1024, TPri_BelowNormal, uint64(1) << 63, -1},
	    {0, TPri_Highest, 0, -1},
	    {64 * 1024, TPri_SlightlyBelowNormal, 0x3, NumCPUs >= 2 ? 2 : 1},
	};
	cpu_set_t ProcessCPUs;
	CPU_ZERO(&ProcessCPUs);
	ASSERT_EQ(sched_getaffinity(0, sizeof(ProcessCPUs), &ProcessCPUs), 0);
	// Under a restricted process, such as one in a container, the expected counts would not hold,
	// so the CPU check is skipped.
	const bool bAllCPUsAllowed = CPU_COUNT(&ProcessCPUs) == NumCPUs;

	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "stack " << Case.StackSize << " priority " << int(Case.Priority) << " mask "
		                                << Case.AffinityMask);
		FProbeRunnable Runnable;
		Runnable.bRunOnce = true;
		std::unique_ptr<FRunnableThread> Thread(
		    FRunnableThread::Create(&Runnable, TEXT("Options"), Case.StackSize, Case.Priority, Case.AffinityMask));
		ASSERT_NE(Thread, nullptr);
		Thread->WaitForCompletion();

		EXPECT_EQ(Runnable.RunCount.GetValue(), 1);
		EXPECT_EQ(Thread->GetThreadPriority(), Case.Priority);
		if (Case.StackSize != 0)
		{
			EXPECT_GE(Thread->GetStackSize(), Case.StackSize);
			// Requested size <= reported size <= size the OS really gave.
			EXPECT_GE(Runnable.ActualStackSize, size_t(Thread->GetStackSize()));
		}
		if (bAllCPUsAllowed)
		{
			EXPECT_EQ(Runnable.NumAllowedCPUs, Case.ExpectedCPUs == -1 ? int(NumCPUs) : Case.ExpectedCPUs);
		}
	}
}

TEST(RunnableThread, LiveCountReturnsToItsStartAfterManyThreads)
{
	const int32 LiveAtStart = FRunnableThread::GetNumLiveThreads();
	std::unique_ptr<FProbeRunnable> Runnables[4];
	std::unique_ptr<FRunnableThread> Threads[4];
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Runnables[Index] = std::make_unique<FProbeRunnable>();
		Threads[Index].reset(FRunnableThread::Create(Runnables[Index].get(), TEXT("Many")));
		ASSERT_NE(Threads[Index], nullptr);
	}
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), LiveAtStart + 4);
	for (std::unique_ptr<FRunnableThread>& Thread : Threads)
	{
		// All four are told to stop before any is waited for, so they wind down side by side.
		Thread->Kill(false);
	}
	for (std::unique_ptr<FProbeRunnable>& Runnable : Runnables)
	{
		EXPECT_TRUE(OstrelTest::WaitForCondition([&Runnable] { return bool(Runnable->bExited); }, 10.0));
	}
	for (std::unique_ptr<FRunnableThread>& Thread : Threads)
	{
		// bExited is set inside Exit, so it does not prove that the thread has ended. Destroying
		// the object joins it, which makes the final count reliable.
		Thread.reset();
	}
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), LiveAtStart);
}
