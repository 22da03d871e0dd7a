// Stands for the engine's Misc/OutputDeviceRedirector.h: the log that forwards lines to every attached device.
#pragma once

#include "CoreTypes.h"
#include "Misc/OutputDevice.h"

/**
 * The process's log. Lines go to every attached device, in the order attached, and to the console unless the
 * console echo is turned off. Attaching, detaching and logging are safe from any thread; a device is never called
 * after RemoveOutputDevice has returned.
 */
class CORE_API FOutputDeviceRedirector : public FOutputDevice
{
public:
	static FOutputDeviceRedirector* Get();

	void AddOutputDevice(FOutputDevice* Device);
	void RemoveOutputDevice(FOutputDevice* Device);
	/** Whether lines are also printed to standard error as "Category: Verbosity: Message". */
	void SetConsoleEcho(bool bEcho);
	bool IsConsoleEchoOn() const;

	void Serialize(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category) override;
};

/** The process's log. */
#define GLog (FOutputDeviceRedirector::Get())
