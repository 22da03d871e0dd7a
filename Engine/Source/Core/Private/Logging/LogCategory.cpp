/*
 * Keeps a registry of log categories and carries messages from the logging calls to the output
 * devices. Categories enter the registry when constructed and leave it when destroyed, so lookups
 * by name see only live ones. FMsg::Logf formats a message and passes it to the redirector, which
 * echoes it to stderr if asked and then calls each device. The registry and the device list have
 * separate locks.
 */
#include "Logging/LogCategory.h"
#include "Logging/LogMacros.h"
#include "Misc/OutputDeviceRedirector.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

DEFINE_LOG_CATEGORY(LogTemp)

namespace
{
	struct FCategoryRegistry
	{
		std::mutex Mutex;
		// A bucket holds a list because different names can share a hash, and several categories
		// may have the same name.
		std::unordered_map<uint32, std::vector<FLogCategoryBase*>> ByHash;
	};

	FCategoryRegistry& GetCategories()
	{
		// Deliberately never deleted: categories are often static objects, and they must be able
		// to register during start-up and unregister during exit in whatever order those run.
		static FCategoryRegistry* Registry = new FCategoryRegistry();
		return *Registry;
	}

	struct FLogState
	{
		// Recursive so that a device which logs from inside its own Serialize re-enters on the
		// same thread instead of deadlocking.
		std::recursive_mutex Mutex;
		std::vector<FOutputDevice*> Devices;
		bool bConsoleEcho = true;
	};

	FLogState& GetLogState()
	{
		static FLogState* State = new FLogState();
		return *State;
	}
}

const TCHAR* ToString(ELogVerbosity::Type Verbosity)
{
	// The mask strips any flag bits stored beside the level.
	switch (Verbosity & ELogVerbosity::VerbosityMask)
	{
		case ELogVerbosity::NoLogging: return TEXT("NoLogging");
		case ELogVerbosity::Fatal: return TEXT("Fatal");
		case ELogVerbosity::Error: return TEXT("Error");
		case ELogVerbosity::Warning: return TEXT("Warning");
		case ELogVerbosity::Display: return TEXT("Display");
		case ELogVerbosity::Log: return TEXT("Log");
		case ELogVerbosity::Verbose: return TEXT("Verbose");
		case ELogVerbosity::VeryVerbose: return TEXT("VeryVerbose");
		default: return TEXT("UknownVerbosity");
	}
}

FLogCategoryBase::FLogCategoryBase(const TCHAR* InCategoryName, ELogVerbosity::Type InDefaultVerbosity, ELogVerbosity::Type InCompileTimeVerbosity)
	: Verbosity(uint8(InDefaultVerbosity))
	, DefaultVerbosity(InDefaultVerbosity)
	, CompileTimeVerbosity(InCompileTimeVerbosity)
	, CategoryName(InCategoryName)
{
	FCategoryRegistry& Registry = GetCategories();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	Registry.ByHash[GetTypeHash(CategoryName)].push_back(this);
}

FLogCategoryBase::~FLogCategoryBase()
{
	FCategoryRegistry& Registry = GetCategories();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	std::vector<FLogCategoryBase*>& Bucket = Registry.ByHash[GetTypeHash(CategoryName)];
	for (auto It = Bucket.begin(); It != Bucket.end(); ++It)
	{
		// Matches by address, so another category of the same name stays registered.
		if (*It == this)
		{
			Bucket.erase(It);
			break;
		}
	}
}

void FLogCategoryBase::SetVerbosity(ELogVerbosity::Type NewVerbosity)
{
	// Caps the request at the level compiled in: with a compile-time limit of Log, asking for
	// VeryVerbose stores Log.
	const uint8 Capped = uint8(NewVerbosity & ELogVerbosity::VerbosityMask) > uint8(CompileTimeVerbosity) ? uint8(CompileTimeVerbosity) : uint8(NewVerbosity & ELogVerbosity::VerbosityMask);
	// Relaxed order is enough because no other data is published through this value.
	Verbosity.store(Capped, std::memory_order_relaxed);
}

FLogCategoryBase* FLogCategoryBase::Find(const FName& Name)
{
	FCategoryRegistry& Registry = GetCategories();
	std::lock_guard<std::mutex> Lock(Registry.Mutex);
	// Uses find rather than the index operator, so that asking for an unknown name does not add an
	// empty bucket.
	auto Found = Registry.ByHash.find(GetTypeHash(Name));
	if (Found != Registry.ByHash.end())
	{
		for (FLogCategoryBase* Category : Found->second)
		{
			// The hash only picks the bucket; the name itself decides. Among duplicates the
			// earliest registered one is returned.
			if (Category->GetCategoryName() == Name)
			{
				return Category;
			}
		}
	}
	return nullptr;
}

FOutputDeviceRedirector* FOutputDeviceRedirector::Get()
{
	static FOutputDeviceRedirector* Redirector = new FOutputDeviceRedirector();
	return Redirector;
}

void FOutputDeviceRedirector::AddOutputDevice(FOutputDevice* Device)
{
	FLogState& State = GetLogState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	for (FOutputDevice* Existing : State.Devices)
	{
		// A device is listed once at most, so it gets each message once and a single removal is
		// enough.
		if (Existing == Device)
		{
			return;
		}
	}
	State.Devices.push_back(Device);
}

void FOutputDeviceRedirector::RemoveOutputDevice(FOutputDevice* Device)
{
	FLogState& State = GetLogState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	for (auto It = State.Devices.begin(); It != State.Devices.end(); ++It)
	{
		if (*It == Device)
		{
			State.Devices.erase(It);
			return;
		}
	}
}

void FOutputDeviceRedirector::SetConsoleEcho(bool bEcho)
{
	FLogState& State = GetLogState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	State.bConsoleEcho = bEcho;
}

bool FOutputDeviceRedirector::IsConsoleEchoOn() const
{
	FLogState& State = GetLogState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	return State.bConsoleEcho;
}

void FOutputDeviceRedirector::Serialize(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category)
{
	FLogState& State = GetLogState();
	std::lock_guard<std::recursive_mutex> Lock(State.Mutex);
	if (State.bConsoleEcho)
	{
		std::fprintf(stderr, "%s: %s: %s\n", *Category.ToString(), ToString(Verbosity), Message);
	}
	// Iterates over a copy because a device may add or remove devices while it handles the
	// message, which would invalidate iterators into the shared list.
	const std::vector<FOutputDevice*> Devices = State.Devices;
	for (FOutputDevice* Device : Devices)
	{
		Device->Serialize(Message, Verbosity, Category);
	}
}

void FMsg::Logf(const ANSICHAR* File, int32 Line, const FName& Category, ELogVerbosity::Type Verbosity, const TCHAR* Format, ...)
{
	va_list Args;
	va_start(Args, Format);
	char Small[512];
	va_list Copy;
	// The first formatting pass consumes its argument list, so it gets a copy and Args stays
	// usable for a second pass.
	va_copy(Copy, Args);
	const int Needed = std::vsnprintf(Small, sizeof(Small), Format, Copy);
	va_end(Copy);
	std::string Message;
	// vsnprintf returns the full length without the terminator: 511 characters just fit in the
	// buffer, while 512 take the second pass.
	if (Needed >= int(sizeof(Small)))
	{
		Message.resize(size_t(Needed));
		std::vsnprintf(&Message[0], size_t(Needed) + 1, Format, Args);
	}
	else
	{
		// A negative result means formatting failed, and an empty message is logged instead.
		Message = Needed > 0 ? std::string(Small, size_t(Needed)) : std::string();
	}
	va_end(Args);
	GLog->Serialize(Message.c_str(), Verbosity, Category);
	// Runs after Serialize so that the devices receive a fatal message before the process ends.
	if ((Verbosity & ELogVerbosity::VerbosityMask) == ELogVerbosity::Fatal)
	{
		std::fprintf(stderr, "Fatal error at %s:%d: %s\n", File, Line, Message.c_str());
		std::abort();
	}
}

void FDebug::AssertFailed(const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, const TCHAR* Format, ...)
{
	// Writes straight to stderr without the log devices or their lock; details beyond 1023
	// characters are cut off.
	char Details[1024] = {0};
	va_list Args;
	va_start(Args, Format);
	std::vsnprintf(Details, sizeof(Details), Format, Args);
	va_end(Args);
	std::fprintf(stderr, "Assertion failed: %s [File:%s] [Line: %d]\n%s\n", Expr, File, Line, Details);
	std::fflush(stderr);
	std::abort();
}

void FDebug::AssertFailed(const ANSICHAR* Expr, const ANSICHAR* File, int32 Line)
{
	std::fprintf(stderr, "Assertion failed: %s [File:%s] [Line: %d]\n", Expr, File, Line);
	std::fflush(stderr);
	std::abort();
}
