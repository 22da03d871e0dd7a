#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

/** The plug-in's one log category. */
DECLARE_LOG_CATEGORY_EXTERN(OstrelLiveLink, Log, All)

/**
 * The module object the module manager makes through InitializeModule. Everything the module offers is
 * registered when its library loads, so starting and shutting down do nothing.
 */
class FOstrelLiveLinkModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void ShutdownModule() override;
};
