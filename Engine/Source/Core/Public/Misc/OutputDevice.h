// Stands for the engine's Misc/OutputDevice.h: a receiver of log lines.
#pragma once

#include "CoreTypes.h"
#include "Logging/LogVerbosity.h"
#include "UObject/NameTypes.h"

/** Receives every log line that passes its category's verbosity. Serialize may be called from any thread. */
class CORE_API FOutputDevice
{
public:
	virtual ~FOutputDevice() = default;
	/** One log line: the formatted message (no category or verbosity prefix), its verbosity and its category. */
	virtual void Serialize(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category) = 0;
};
