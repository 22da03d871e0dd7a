// Stands for the engine's HAL/CriticalSection.h: a lock for code that threads must run one at a time.
#pragma once

#include "CoreTypes.h"

#include <mutex>

/** A recursive mutex: the thread holding it may lock it again, and must unlock it as often. */
class FCriticalSection
{
public:
	FCriticalSection() = default;
	FCriticalSection(const FCriticalSection&) = delete;
	FCriticalSection& operator=(const FCriticalSection&) = delete;

	/** Blocks until the calling thread holds the lock. */
	void Lock() { Mutex.lock(); }
	/** Takes the lock if it is free or already held by the calling thread; returns whether it did. */
	bool TryLock() { return Mutex.try_lock(); }
	void Unlock() { Mutex.unlock(); }

private:
	std::recursive_mutex Mutex;
};
