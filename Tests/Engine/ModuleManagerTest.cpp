/*
 * Asks the module manager for a library that does not exist and for one without the entry point,
 * then checks the returned reason and the log line of each failure.
 */
#include "LogCapture.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

TEST(ModuleManager, ReportsAMissingLibraryOrEntryPointWithoutCrashing)
{
	FModuleManager& Manager = FModuleManager::Get();
	Manager.AddBinariesDirectory(TEXT(OSTREL_LIBRARY_DIR));

	FLogCapture Log;
	// Starts as Success, so a failed load that leaves it unset is noticed.
	EModuleLoadResult::Type Result = EModuleLoadResult::Success;
	EXPECT_EQ(Manager.LoadModuleWithFailureReason(FName(TEXT("NoSuchModule")), Result), nullptr);
	EXPECT_EQ(Result, EModuleLoadResult::FileNotFound);

	// The Core library exists but is not a module: it exports no InitializeModule.
	EXPECT_EQ(Manager.LoadModuleWithFailureReason(FName(TEXT("Core")), Result), nullptr);
	EXPECT_EQ(Result, EModuleLoadResult::FailedToInitialize);
	EXPECT_FALSE(Manager.IsModuleLoaded(FName(TEXT("Core"))));

	// One line per failed load, in call order.
	const std::vector<std::string> Lines = Log.Messages("LogModuleManager");
	ASSERT_EQ(Lines.size(), 2u);
	EXPECT_NE(Lines[0].find("NoSuchModule"), std::string::npos);
	EXPECT_NE(Lines[1].find("does not export InitializeModule"), std::string::npos);
	EXPECT_FALSE(Manager.UnloadModule(FName(TEXT("NoSuchModule"))));
}
