#pragma once

#include "CoreMinimal.h"
#include "Misc/OutputDevice.h"

#include <mutex>
#include <string>
#include <vector>

/** One captured log line. */
struct FCapturedLine
{
	std::string Category;
	ELogVerbosity::Type Verbosity;
	std::string Message;
};

/**
 * Attaches itself to the log for its lifetime and records every line, from any thread. Construct it before the
 * code under test runs; read the lines after that code has stopped or through the locked accessors.
 */
class FLogCapture : public FOutputDevice
{
public:
	/** bEcho keeps the console echo on; by default a capture silences the console while it lives. */
	explicit FLogCapture(bool bEcho = false);
	~FLogCapture() override;

	void Serialize(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category) override;

	std::vector<FCapturedLine> Lines() const;
	/** The messages of one category, in order. */
	std::vector<std::string> Messages(const char* Category) const;
	/** How many lines of this category carry exactly this message. */
	int Count(const char* Category, const std::string& Message) const;
	void Clear();

private:
	mutable std::mutex Mutex;
	std::vector<FCapturedLine> Captured;
	bool bPreviousEcho;
};
