#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

/** The plug-in's one log category. */
DECLARE_LOG_CATEGORY_EXTERN(OstrelLiveLink, Log, All)

/**
 * The module object the module manager makes through InitializeModule. Everything the module offers is
 * registered when its library loads; starting resolves the bone names on the game thread, so that no other thread
 * ever looks them up, and shutting down does nothing.
 */
class FOstrelLiveLinkModule : public IModuleInterface
{
public:
	void StartupModule() override;
	void ShutdownModule() override;
};
