/*
 * Keeps the lines that GLog hands out while the object lives. Serialize appends under a mutex that
 * the readers also take, so lines may arrive while a test reads copies of them.
 */
#include "LogCapture.h"
#include "Misc/OutputDeviceRedirector.h"

FLogCapture::FLogCapture(bool bEcho) : bPreviousEcho(GLog->IsConsoleEchoOn())
{
	// The initializer list has already read the old echo state that the destructor puts back.
	GLog->SetConsoleEcho(bEcho);
	GLog->AddOutputDevice(this);
}

FLogCapture::~FLogCapture()
{
	GLog->RemoveOutputDevice(this);
	GLog->SetConsoleEcho(bPreviousEcho);
}

void FLogCapture::Serialize(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Captured.push_back({Category.ToString().GetStdString(), Verbosity, Message});
}

std::vector<FCapturedLine> FLogCapture::Lines() const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	return Captured;
}

std::vector<std::string> FLogCapture::Messages(const char* Category) const
{
	std::lock_guard<std::mutex> Lock(Mutex);
	std::vector<std::string> Result;
	for (const FCapturedLine& Line : Captured)
	{
		if (Line.Category == Category)
		{
			Result.push_back(Line.Message);
		}
	}
	return Result;
}

int FLogCapture::Count(const char* Category, const std::string& Message) const
{
	int Result = 0;
	// Messages locks the mutex itself; taking the non-recursive lock here too would deadlock.
	for (const std::string& Line : Messages(Category))
	{
		Result += Line == Message ? 1 : 0;
	}
	return Result;
}

void FLogCapture::Clear()
{
	std::lock_guard<std::mutex> Lock(Mutex);
	Captured.clear();
}
