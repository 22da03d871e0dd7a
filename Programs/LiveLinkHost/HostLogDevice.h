#pragma once

#include "CoreMinimal.h"
#include "Misc/OutputDevice.h"

#include <mutex>
#include <string>
#include <vector>

/** One log line as the host shows it. */
struct FHostLogLine
{
	std::string Category;
	ELogVerbosity::Type Verbosity = ELogVerbosity::Log;
	std::string Message;

	/** "Category: Verbosity: Message". */
	std::string Format() const;
};

/**
 * Collects the process's log lines, from any thread, until the game thread takes them to show them. Attaches
 * itself to GLog for its lifetime and turns the log's own console echo off meanwhile, so that every line is shown
 * once, by the host.
 */
class FHostLogDevice : public FOutputDevice
{
public:
	FHostLogDevice();
	~FHostLogDevice() override;

	FHostLogDevice(const FHostLogDevice&) = delete;
	FHostLogDevice& operator=(const FHostLogDevice&) = delete;

	void Serialize(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category) override;

	/** The lines logged since the last call, oldest first. */
	std::vector<FHostLogLine> TakeLines();

private:
	std::mutex Mutex;
	std::vector<FHostLogLine> Pending;
	bool bPreviousEcho = true;
};
