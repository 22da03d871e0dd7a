/*
 * Queues log lines under a mutex so that logging threads never touch the display, while the game
 * thread collects them in batches.
 */
#include "HostLogDevice.h"

#include "Misc/OutputDeviceRedirector.h"

std::string FHostLogLine::Format() const
{
	return Category + ": " + ToString(Verbosity) + ": " + Message;
}

FHostLogDevice::FHostLogDevice()
{
	// Read before the echo is switched off, so the destructor can restore it.
	bPreviousEcho = GLog->IsConsoleEchoOn();
	GLog->SetConsoleEcho(false);
	GLog->AddOutputDevice(this);
}

FHostLogDevice::~FHostLogDevice()
{
	GLog->RemoveOutputDevice(this);
	GLog->SetConsoleEcho(bPreviousEcho);
}

void FHostLogDevice::Serialize(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category)
{
	FHostLogLine Line;
	Line.Category = Category.ToString().GetStdString();
	// The mask strips flag bits stored beside the level.
	Line.Verbosity = ELogVerbosity::Type(Verbosity & ELogVerbosity::VerbosityMask);
	Line.Message = Message ? Message : "";
	std::lock_guard<std::mutex> Lock(Mutex);
	Pending.push_back(std::move(Line));
}

std::vector<FHostLogLine> FHostLogDevice::TakeLines()
{
	std::vector<FHostLogLine> Lines;
	std::lock_guard<std::mutex> Lock(Mutex);
	Lines.swap(Pending);
	return Lines;
}
