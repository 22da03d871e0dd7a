/*
 * Evaluates the condition on the calling thread, sleeping 2 ms between tries.
 */
#include "WaitForCondition.h"

#include <chrono>
#include <thread>

namespace OstrelTest
{
	bool WaitForCondition(const std::function<bool()>& Condition, double TimeoutSeconds)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
		while (!Condition())
		{
			if (std::chrono::steady_clock::now() >= Deadline)
			{
				// One last try, in case it came true since the loop's check.
				return Condition();
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return true;
	}
}
