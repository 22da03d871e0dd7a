// Stands for the engine's HAL/PlatformTime.h: the monotonic clock.
#pragma once

#include "CoreTypes.h"

#include <time.h>

/** A monotonic clock, unaffected by changes to the wall-clock time; callable from any thread. */
struct FPlatformTime
{
	/** Seconds since an arbitrary fixed point; only differences are meaningful. */
	static FORCEINLINE double Seconds()
	{
		struct timespec Now;
		clock_gettime(CLOCK_MONOTONIC, &Now);
		return double(Now.tv_sec) + double(Now.tv_nsec) * 1e-9;
	}

	/** The same clock in cycles; see GetSecondsPerCycle64. */
	static FORCEINLINE uint64 Cycles64()
	{
		struct timespec Now;
		clock_gettime(CLOCK_MONOTONIC, &Now);
		return uint64(Now.tv_sec) * 1000000000ull + uint64(Now.tv_nsec);
	}

	/** The length of one Cycles64 step in seconds: one nanosecond. */
	static FORCEINLINE double GetSecondsPerCycle64() { return 1e-9; }
};
