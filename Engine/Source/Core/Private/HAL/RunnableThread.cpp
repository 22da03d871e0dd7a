#include "HAL/RunnableThread.h"
#include "HAL/Runnable.h"
#include "Misc/AssertionMacros.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RUNNABLE_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RUNNABLE_THREAD_SANITIZED 1
#endif
#endif
#ifndef RUNNABLE_THREAD_SANITIZED
#define RUNNABLE_THREAD_SANITIZED 0
#endif

namespace
{
	std::atomic<int32> NumLiveThreads{0};

	// Linux caps a thread's OS name at 15 characters plus the terminator.
	constexpr size_t MaxOSThreadNameLength = 15;

	constexpr uint32 SanitizedMinStackSize = 1024 * 1024;

	/** Niceness added to the creating thread's: lower is more urgent. */
	int32 GetNiceOffset(EThreadPriority Priority)
	{
		switch (Priority)
		{
			case TPri_TimeCritical:
				return -5;
			case TPri_Highest:
				return -3;
			case TPri_AboveNormal:
				return -1;
			case TPri_SlightlyBelowNormal:
				return 1;
			case TPri_BelowNormal:
				return 3;
			case TPri_Lowest:
				return 5;
			default:
				return 0;
		}
	}

	uint32 AdjustStackSize(uint32 Requested)
	{
		if (Requested == 0)
		{
			return 0;
		}
		size_t Size = std::max<size_t>(Requested, size_t(PTHREAD_STACK_MIN));
		if (RUNNABLE_THREAD_SANITIZED)
		{
			Size = std::max<size_t>(Size, SanitizedMinStackSize);
		}
		const long PageSizeValue = sysconf(_SC_PAGESIZE);
		const size_t PageSize = PageSizeValue > 0 ? size_t(PageSizeValue) : 4096;
		Size = (Size + PageSize - 1) / PageSize * PageSize;
		return uint32(std::min<size_t>(Size, UINT32_MAX));
	}
} // namespace

FRunnableThread* FRunnableThread::Create(FRunnable* InRunnable, const TCHAR* ThreadName, uint32 InStackSize,
                                         EThreadPriority InThreadPri, uint64 InThreadAffinityMask)
{
	check(InRunnable != nullptr);
	FRunnableThread* NewThread =
	    new FRunnableThread(InRunnable, ThreadName, InStackSize, InThreadPri, InThreadAffinityMask);
	if (!NewThread->Start())
	{
		delete NewThread;
		return nullptr;
	}
	return NewThread;
}

FRunnableThread::FRunnableThread(FRunnable* InRunnable, const TCHAR* InThreadName, uint32 InStackSize,
                                 EThreadPriority InThreadPri, uint64 InThreadAffinityMask)
    : Runnable(InRunnable), ThreadName(InThreadName ? InThreadName : TEXT("")), StackSize(AdjustStackSize(InStackSize)),
      ThreadPriority(InThreadPri), AffinityMask(InThreadAffinityMask)
{
}

FRunnableThread::~FRunnableThread()
{
	bool bStillJoinable;
	{
		std::lock_guard<std::mutex> Lock(JoinMutex);
		bStillJoinable = bJoinable;
	}
	if (!bStillJoinable)
	{
		return;
	}
	if (IsCurrentThread())
	{
		// Deleted by its own runnable: the thread cannot join itself, so it is left to end on its own.
		JoinOrDetach(false);
		return;
	}
	// Only a runnable that is still working is asked to stop; once Run has returned its owner may have freed it.
	if (!bFinished.load())
	{
		Runnable->Stop();
	}
	JoinOrDetach(true);
}

bool FRunnableThread::Start()
{
	pthread_attr_t Attributes;
	if (pthread_attr_init(&Attributes) != 0)
	{
		return false;
	}
	if (StackSize != 0 && pthread_attr_setstacksize(&Attributes, StackSize) != 0)
	{
		// The OS would not take this size; its default serves instead.
		StackSize = 0;
	}
	const int Result = pthread_create(&Thread, &Attributes, &FRunnableThread::ThreadEntry, this);
	pthread_attr_destroy(&Attributes);
	if (Result != 0)
	{
		return false;
	}
	{
		std::lock_guard<std::mutex> Lock(JoinMutex);
		bJoinable = true;
	}
	NumLiveThreads.fetch_add(1);

	std::unique_lock<std::mutex> Lock(InitMutex);
	InitCondition.wait(Lock, [this] { return bInitDone; });
	return true;
}

void* FRunnableThread::ThreadEntry(void* Arg)
{
	static_cast<FRunnableThread*>(Arg)->RunOnThread();
	return nullptr;
}

void FRunnableThread::RunOnThread()
{
	ThreadID = uint32(gettid());
	const std::string OSName = ThreadName.GetStdString().substr(0, MaxOSThreadNameLength);
	pthread_setname_np(pthread_self(), OSName.c_str());
	ApplyPriorityAndAffinity();

	const bool bInitSucceeded = Runnable->Init();
	{
		std::lock_guard<std::mutex> Lock(InitMutex);
		bInitDone = true;
	}
	InitCondition.notify_all();

	if (bInitSucceeded)
	{
		Runnable->Run();
		Runnable->Exit();
	}
	bFinished.store(true);
}

void FRunnableThread::ApplyPriorityAndAffinity() const
{
	const int32 Offset = GetNiceOffset(ThreadPriority);
	if (Offset != 0)
	{
		// getpriority may legitimately return -1, so errors are told apart through errno.
		errno = 0;
		const int CurrentNice = getpriority(PRIO_PROCESS, id_t(ThreadID));
		if (errno == 0)
		{
			const int NewNice = std::clamp(CurrentNice + Offset, -20, 19);
			// Raising urgency needs privileges the process may lack; the thread then keeps the niceness it has.
			setpriority(PRIO_PROCESS, id_t(ThreadID), NewNice);
		}
	}

	if (AffinityMask != FPlatformAffinity::GetNoAffinityMask())
	{
		const long NumCPUs = sysconf(_SC_NPROCESSORS_CONF);
		cpu_set_t CPUs;
		CPU_ZERO(&CPUs);
		bool bAnyCPU = false;
		for (long CPU = 0; CPU < std::min<long>(NumCPUs, 64); ++CPU)
		{
			if (AffinityMask & (uint64(1) << CPU))
			{
				CPU_SET(CPU, &CPUs);
				bAnyCPU = true;
			}
		}
		// A mask naming no existing CPU, or one the OS refuses, leaves the thread free to run anywhere.
		if (bAnyCPU)
		{
			pthread_setaffinity_np(pthread_self(), sizeof(CPUs), &CPUs);
		}
	}
}

bool FRunnableThread::Kill(bool bShouldWait)
{
	Runnable->Stop();
	if (bShouldWait)
	{
		WaitForCompletion();
	}
	return true;
}

void FRunnableThread::WaitForCompletion()
{
	if (IsCurrentThread())
	{
		return;
	}
	JoinOrDetach(true);
}

void FRunnableThread::JoinOrDetach(bool bJoin)
{
	std::lock_guard<std::mutex> Lock(JoinMutex);
	if (!bJoinable)
	{
		return;
	}
	if (bJoin)
	{
		pthread_join(Thread, nullptr);
	}
	else
	{
		pthread_detach(Thread);
	}
	bJoinable = false;
	NumLiveThreads.fetch_sub(1);
}

int32 FRunnableThread::GetNumLiveThreads()
{
	return NumLiveThreads.load();
}

bool FRunnableThread::IsCurrentThread() const
{
	// Compared by TID, which the thread records itself, rather than by the pthread_t that the creator stores.
	return uint32(gettid()) == ThreadID;
}
