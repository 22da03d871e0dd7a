/*
 * Loads modules from shared libraries by name and keeps a record of each in Modules, in load
 * order. A load searches the binaries directories, opens the library, calls its exported
 * InitializeModule, records the result and starts the module. UnloadModule undoes this for one
 * module, and UnloadAllModules repeats it from the newest record to the oldest.
 */
#include "Modules/ModuleManager.h"

#include <dlfcn.h>
#include <unistd.h>

DEFINE_LOG_CATEGORY_STATIC(LogModuleManager, Log, All)

struct FModuleManager::FModuleInfo
{
	FName Name;
	FString Filename;
	// From dlopen. It must stay open for as long as Module exists, since the module's code lives
	// in that library.
	void* Handle = nullptr;
	// Owned by the manager, which deletes it in UnloadModule.
	IModuleInterface* Module = nullptr;
};

namespace
{
	typedef IModuleInterface* (*FInitializeModuleFunctionPtr)();

	bool FileExists(const FString& Path)
	{
		// Tests existence only; a file that exists but cannot be opened as a library is reported
		// later by dlopen.
		return access(*Path, F_OK) == 0;
	}
}

FModuleManager& FModuleManager::Get()
{
	static FModuleManager Manager;
	return Manager;
}

FModuleManager::FModuleManager() = default;

FModuleManager::~FModuleManager()
{
	// Libraries still open at process exit stay open: their static destructors run with the process.
	for (const TSharedPtr<FModuleInfo>& Info : Modules)
	{
		Info->Handle = nullptr;
	}
}

void FModuleManager::AddBinariesDirectory(const FString& Directory)
{
	// The order of adding is the search order, and a repeated directory keeps its first place.
	BinariesDirectories.AddUnique(Directory);
}

IModuleInterface* FModuleManager::GetModule(FName ModuleName) const
{
	for (const TSharedPtr<FModuleInfo>& Info : Modules)
	{
		if (Info->Name == ModuleName)
		{
			return Info->Module;
		}
	}
	return nullptr;
}

bool FModuleManager::IsModuleLoaded(FName ModuleName) const
{
	return GetModule(ModuleName) != nullptr;
}

FString FModuleManager::GetModuleFilename(FName ModuleName) const
{
	for (const TSharedPtr<FModuleInfo>& Info : Modules)
	{
		if (Info->Name == ModuleName)
		{
			return Info->Filename;
		}
	}
	return FString();
}

IModuleInterface* FModuleManager::LoadModule(FName ModuleName)
{
	EModuleLoadResult::Type Ignored;
	return LoadModuleWithFailureReason(ModuleName, Ignored);
}

IModuleInterface* FModuleManager::LoadModuleWithFailureReason(FName ModuleName, EModuleLoadResult::Type& OutFailureReason)
{
	// A module that is already loaded counts as success and is not started a second time.
	if (IModuleInterface* Existing = GetModule(ModuleName))
	{
		OutFailureReason = EModuleLoadResult::Success;
		return Existing;
	}

	const FString LibraryName = FString::Printf(TEXT("lib%s.so"), *ModuleName.ToString());
	FString Filename;
	for (const FString& Directory : BinariesDirectories)
	{
		if (FileExists(Directory / LibraryName))
		{
			Filename = Directory / LibraryName;
			// The first directory that holds the library wins, even if loading from it then fails.
			break;
		}
	}
	if (Filename.IsEmpty())
	{
		OutFailureReason = EModuleLoadResult::FileNotFound;
		UE_LOG(LogModuleManager, Error, TEXT("Unable to load module '%s': the file '%s' was not found in %d binaries directories."),
			*ModuleName.ToString(), *LibraryName, BinariesDirectories.Num());
		return nullptr;
	}

	// RTLD_NOW resolves undefined symbols here, so a missing function fails the load instead of a
	// later call. RTLD_LOCAL keeps the library's symbols from resolving references in libraries
	// opened afterwards.
	void* Handle = dlopen(*Filename, RTLD_NOW | RTLD_LOCAL);
	if (!Handle)
	{
		OutFailureReason = EModuleLoadResult::CouldNotBeLoadedByOS;
		UE_LOG(LogModuleManager, Error, TEXT("Unable to load module '%s' from '%s': %s"), *ModuleName.ToString(), *Filename, dlerror());
		return nullptr;
	}

	FInitializeModuleFunctionPtr Initialize = reinterpret_cast<FInitializeModuleFunctionPtr>(dlsym(Handle, "InitializeModule"));
	if (!Initialize)
	{
		OutFailureReason = EModuleLoadResult::FailedToInitialize;
		UE_LOG(LogModuleManager, Error, TEXT("Unable to load module '%s': '%s' does not export InitializeModule."),
			*ModuleName.ToString(), *Filename);
		dlclose(Handle);
		return nullptr;
	}

	IModuleInterface* Module = Initialize();
	if (!Module)
	{
		OutFailureReason = EModuleLoadResult::FailedToInitialize;
		UE_LOG(LogModuleManager, Error, TEXT("Unable to load module '%s': InitializeModule returned no module."), *ModuleName.ToString());
		dlclose(Handle);
		return nullptr;
	}

	TSharedPtr<FModuleInfo> Info = MakeShared<FModuleInfo>();
	Info->Name = ModuleName;
	Info->Filename = Filename;
	Info->Handle = Handle;
	Info->Module = Module;
	// Recorded before StartupModule, so a lookup made during startup finds this module. Modules
	// that StartupModule itself loads land after it in the list, and UnloadAllModules therefore
	// unloads them before it.
	Modules.Add(Info);
	Module->StartupModule();
	Module->PostLoadCallback();
	OutFailureReason = EModuleLoadResult::Success;
	return Module;
}

bool FModuleManager::UnloadModule(FName ModuleName)
{
	for (int32 Index = 0; Index < Modules.Num(); ++Index)
	{
		if (Modules[Index]->Name == ModuleName)
		{
			// This reference keeps the record alive once it has left the list. Removing it first
			// means that lookups made during shutdown no longer find the module.
			TSharedPtr<FModuleInfo> Info = Modules[Index];
			Modules.RemoveAt(Index);
			Info->Module->PreUnloadCallback();
			Info->Module->ShutdownModule();
			// Must precede dlclose, because the destructor's code is in the library.
			delete Info->Module;
			Info->Module = nullptr;
			// Closing the library runs its static destructors, which remove the types and log categories it
			// registered before its code is unmapped.
			dlclose(Info->Handle);
			Info->Handle = nullptr;
			return true;
		}
	}
	return false;
}

void FModuleManager::UnloadAllModules()
{
	// The count is read again on each turn, since a module's shutdown may itself change the list.
	while (Modules.Num() > 0)
	{
		UnloadModule(Modules.Last()->Name);
	}
}
