#include "OstrelLiveLinkModule.h"
#include "Modules/ModuleManager.h"

DEFINE_LOG_CATEGORY(OstrelLiveLink)

void FOstrelLiveLinkModule::StartupModule()
{
}

void FOstrelLiveLinkModule::ShutdownModule()
{
}

IMPLEMENT_MODULE(FOstrelLiveLinkModule, OstrelLiveLinkRuntime)
