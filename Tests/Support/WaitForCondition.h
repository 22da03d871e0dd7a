#pragma once

#include <functional>

namespace OstrelTest
{
	/**
	 * Polls Condition until it holds or TimeoutSeconds pass; returns whether it held. For conditions that nothing
	 * signals, such as counters of the real Live Link client, a socket's state or a child process's output. Any thread.
	 */
	bool WaitForCondition(const std::function<bool()>& Condition, double TimeoutSeconds = 5.0);
}
