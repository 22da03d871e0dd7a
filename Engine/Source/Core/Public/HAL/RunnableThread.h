// Stands for the engine's HAL/RunnableThread.h: an OS thread that runs an FRunnable.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "GenericPlatform/GenericPlatformAffinity.h"
#include "HAL/PlatformAffinity.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <pthread.h>

class FRunnable;

/**
 * A POSIX thread running one FRunnable: Init, then Run if Init returned true, then Exit, all on the new thread.
 * Destroying the object stops (FRunnable::Stop) and joins a thread that is still running.
 */
class CORE_API FRunnableThread
{
public:
	/**
	 * Starts a thread for InRunnable and returns once the runnable's Init has finished on it, or null if the OS
	 * refused to create the thread. The caller owns the result and deletes it.
	 *
	 * @param ThreadName            Kept whole by GetThreadName; the OS is given its first 15 characters.
	 * @param InStackSize           Stack size in bytes, 0 for the OS default. Raised to the OS minimum and rounded up
	 *                              to whole pages; in sanitizer builds raised to at least 1 MiB, because sanitizer
	 *                              instrumentation needs far more stack than the same code built plainly.
	 * @param InThreadPri           Mapped to a niceness relative to the creating thread's.
	 * @param InThreadAffinityMask  Bit N allows CPU N; bits for CPUs that do not exist are ignored.
	 * A priority or affinity that the OS refuses is left as the OS chose; the thread still runs.
	 */
	static FRunnableThread* Create(FRunnable* InRunnable, const TCHAR* ThreadName, uint32 InStackSize = 0,
	                               EThreadPriority InThreadPri = TPri_Normal,
	                               uint64 InThreadAffinityMask = FPlatformAffinity::GetNoAffinityMask());

	~FRunnableThread();

	FRunnableThread(const FRunnableThread&) = delete;
	FRunnableThread& operator=(const FRunnableThread&) = delete;

	/** Calls the runnable's Stop and, when bShouldWait, waits for the thread to end. Returns true. */
	bool Kill(bool bShouldWait = true);

	/** Waits for the thread to end. Does nothing when called on the thread itself or when it has been joined. */
	void WaitForCompletion();

	/** The OS thread ID (the Linux TID). */
	uint32 GetThreadID() const { return ThreadID; }

	/** The full name given to Create. */
	const FString& GetThreadName() const { return ThreadName; }

	EThreadPriority GetThreadPriority() const { return ThreadPriority; }

	/** The stack size asked of the OS, in bytes, after adjustment; 0 when the OS default is used. */
	uint32 GetStackSize() const { return StackSize; }

	/**
	 * How many threads made by Create have started and not yet been joined (or, when deleted by their own runnable,
	 * let go), across the process; for tests that look for leaked threads.
	 */
	static int32 GetNumLiveThreads();

private:
	FRunnableThread(FRunnable* InRunnable, const TCHAR* InThreadName, uint32 InStackSize, EThreadPriority InThreadPri,
	                uint64 InThreadAffinityMask);

	/** Starts the OS thread and waits for Init; false if it could not be started. */
	bool Start();

	static void* ThreadEntry(void* Arg);
	void RunOnThread();
	void ApplyPriorityAndAffinity() const;
	void JoinOrDetach(bool bJoin);
	bool IsCurrentThread() const;

	FRunnable* Runnable;
	FString ThreadName;
	uint32 StackSize;
	EThreadPriority ThreadPriority;
	uint64 AffinityMask;

	pthread_t Thread{};
	// Written by the new thread before it signals that Init is done; read only after that.
	uint32 ThreadID = 0;

	std::mutex InitMutex;
	std::condition_variable InitCondition;
	bool bInitDone = false;

	std::atomic<bool> bFinished{false};

	std::mutex JoinMutex;
	bool bJoinable = false;
};
