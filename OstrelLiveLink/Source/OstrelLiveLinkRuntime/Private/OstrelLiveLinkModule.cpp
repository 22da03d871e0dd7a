/*
 * Defines the log category and registers the module, whose start-up prepares the bone names.
 */
#include "OstrelLiveLinkModule.h"
#include "BoneLists.h"
#include "Modules/ModuleManager.h"

DEFINE_LOG_CATEGORY(OstrelLiveLink)

void FOstrelLiveLinkModule::StartupModule()
{
	// The call builds a function-local static table, which later lookups only read.
	OstrelBones::ResolveBoneNames();
}

void FOstrelLiveLinkModule::ShutdownModule()
{
}

IMPLEMENT_MODULE(FOstrelLiveLinkModule, OstrelLiveLinkRuntime)
