/*
 * Suspends the calling thread through the standard library; a zero or negative duration merely
 * yields the processor.
 */
#include "HAL/PlatformProcess.h"

#include <chrono>
#include <thread>

void FPlatformProcess::Sleep(float Seconds)
{
	SleepNoStats(Seconds);
}

void FPlatformProcess::SleepNoStats(float Seconds)
{
	if (Seconds <= 0.f)
	{
		std::this_thread::yield();
		return;
	}
	std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
}
