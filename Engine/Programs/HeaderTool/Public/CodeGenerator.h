// Stands for the engine's header tool code generator: writes the generated headers and registration source.
#pragma once

#include "ReflectionModel.h"

#include <string>
#include <vector>

namespace OstrelHeaderTool
{
	/** The module whose headers are generated together. */
	struct FModuleOptions
	{
		/** Module name; the script package is "/Script/<ModuleName>" and the registration source "<ModuleName>.gen.cpp". */
		std::string ModuleName;
		/** The module's folder (Source/<ModuleName>); header paths are made relative to it for ModuleRelativePath. */
		std::string ModuleDir;
	};

	struct FGeneratedFile
	{
		/** File name only ("BoneLists.generated.h", "OstrelLiveLinkRuntime.gen.cpp"). */
		std::string FileName;
		std::string Contents;
	};

	struct FGenerateResult
	{
		bool bSucceeded = false;
		std::vector<FGeneratedFile> Files;
		FHeaderError Error;
	};

	/**
	 * Resolves the types of a module's parsed headers against each other (enumerations, duplicate names) and writes
	 * one "<Stem>.generated.h" per header, in the order given, then "<ModuleName>.gen.cpp". Header paths should be
	 * absolute: the registration source includes them by those paths.
	 */
	FGenerateResult GenerateModule(const std::vector<FHeaderModel>& Headers, const FModuleOptions& Options);
}
