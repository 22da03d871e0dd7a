// Stands for the engine's Logging/LogVerbosity.h: how verbose a log line is.
#pragma once

#include "CoreTypes.h"

namespace ELogVerbosity
{
	enum Type : uint8
	{
		NoLogging = 0,
		Fatal,
		Error,
		Warning,
		Display,
		Log,
		Verbose,
		VeryVerbose,
		All = VeryVerbose,
		NumVerbosity,
		VerbosityMask = 0xf,
		SetColor = 0x40,
		BreakOnLog = 0x80
	};
}

/** The verbosity's name as the engine prints it ("Error", "Log", ...). */
CORE_API const TCHAR* ToString(ELogVerbosity::Type Verbosity);
