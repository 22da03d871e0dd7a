// Stands for the engine's HAL/PlatformProcess.h: process-level services of the platform.
#pragma once

#include "CoreTypes.h"

struct CORE_API FPlatformProcess
{
	/** Suspends the calling thread for Seconds; zero or less only yields the processor. */
	static void Sleep(float Seconds);

	/** Sleep without recording it in statistics; the stand-in keeps none, so it is the same as Sleep. */
	static void SleepNoStats(float Seconds);
};
