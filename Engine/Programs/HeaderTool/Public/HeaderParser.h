// Stands for the engine's header tool parser: reads the reflection markers of one header.
#pragma once

#include "ReflectionModel.h"

#include <string>

namespace OstrelHeaderTool
{
	/** The outcome of parsing one header: the model when bSucceeded, otherwise the first error. */
	struct FParseResult
	{
		bool bSucceeded = false;
		FHeaderModel Header;
		FHeaderError Error;
	};

	/**
	 * Reads the reflected enumerations, structures and classes of one header. Text is the whole file, Path is used in
	 * error locations and to name the expected "<Stem>.generated.h" include. Code outside reflected declarations is
	 * only scanned for balance; anything inside a reflected declaration that the tool does not understand is an
	 * error. Never throws and never crashes, whatever the input.
	 */
	FParseResult ParseHeader(const std::string& Text, const std::string& Path);
}
