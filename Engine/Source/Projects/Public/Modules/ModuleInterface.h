// Stands for the engine's Modules/ModuleInterface.h: the object a module library hands to the module manager.
#pragma once

#include "CoreTypes.h"

/** A loaded module. The module manager starts it after loading and shuts it down before unloading. */
class IModuleInterface
{
public:
	virtual ~IModuleInterface() {}
	virtual void StartupModule() {}
	virtual void PreUnloadCallback() {}
	virtual void PostLoadCallback() {}
	virtual void ShutdownModule() {}
	virtual bool SupportsDynamicReloading() { return true; }
	virtual bool SupportsAutomaticShutdown() { return true; }
	virtual bool IsGameModule() const { return false; }
};
