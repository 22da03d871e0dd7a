// Stands for the engine's Modules/ModuleManager.h: loading module libraries and the IMPLEMENT_MODULE entry point.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

#include <memory>

namespace EModuleLoadResult
{
	enum Type
	{
		Success,
		FileNotFound,
		FileIncompatible,
		CouldNotBeLoadedByOS,
		FailedToInitialize,
	};
}

/**
 * Loads module libraries ("lib<Module>.so") from its binaries directories, calls their exported InitializeModule,
 * starts the module object, and on unload shuts it down, deletes it and closes the library. Game thread only.
 */
class PROJECTS_API FModuleManager
{
public:
	static FModuleManager& Get();

	/** Adds a directory searched for module libraries (searched in the order added). */
	void AddBinariesDirectory(const FString& Directory);
	/** The module, loading it first if needed; null (with a log line) when it cannot be loaded. */
	IModuleInterface* LoadModule(FName ModuleName);
	IModuleInterface* LoadModuleWithFailureReason(FName ModuleName, EModuleLoadResult::Type& OutFailureReason);
	template <typename TModuleInterface>
	TModuleInterface& LoadModuleChecked(FName ModuleName)
	{
		IModuleInterface* Module = LoadModule(ModuleName);
		checkf(Module != nullptr, TEXT("Module %s could not be loaded"), *ModuleName.ToString());
		return static_cast<TModuleInterface&>(*Module);
	}
	template <typename TModuleInterface>
	TModuleInterface& GetModuleChecked(FName ModuleName)
	{
		IModuleInterface* Module = GetModule(ModuleName);
		checkf(Module != nullptr, TEXT("Module %s is not loaded"), *ModuleName.ToString());
		return static_cast<TModuleInterface&>(*Module);
	}
	IModuleInterface* GetModule(FName ModuleName) const;
	bool IsModuleLoaded(FName ModuleName) const;
	/** Shuts the module down, deletes its object and closes its library; false when it was not loaded. */
	bool UnloadModule(FName ModuleName);
	/** Unloads every module, newest first. */
	void UnloadAllModules();
	/** The library file the module was loaded from. */
	FString GetModuleFilename(FName ModuleName) const;

	FModuleManager();
	~FModuleManager();

private:
	struct FModuleInfo;
	TArray<FString> BinariesDirectories;
	TArray<TSharedPtr<FModuleInfo>> Modules;
};

/** Defines the library's exported entry point that makes the module object. */
#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName) \
	extern "C" DLLEXPORT IModuleInterface* InitializeModule() \
	{ \
		return new ModuleImplClass(); \
	}
