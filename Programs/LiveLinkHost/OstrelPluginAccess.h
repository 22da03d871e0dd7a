#pragma once

#include "CoreMinimal.h"
#include "ILiveLinkSource.h"

class UClass;

/**
 * How the host reaches the plug-in: as the engine does, by loading its module through the module manager and then
 * only through the reflection system (classes and functions found by their registered names) and the engine's
 * interfaces. The host never includes a plug-in header. Game thread only.
 */
class FOstrelPluginAccess
{
public:
	/** The plug-in's module name, which is also the base name of its library. */
	static const TCHAR* const ModuleName;

	/**
	 * Adds BinariesDirectory to the module manager's search path and loads the plug-in module from it. False with
	 * the module manager's reason in OutError when the library is missing or does not load.
	 */
	static bool LoadPlugin(const FString& BinariesDirectory, FString& OutError);

	/**
	 * The plug-in's reflected class of that registered name, which must derive from RequiredBase; null with the
	 * reason in OutError otherwise.
	 */
	static UClass* FindPluginClass(const TCHAR* ClassName, UClass* RequiredBase, FString& OutError);

	/**
	 * Runs the Blueprint node "CreateSource" of the function library "OstrelLiveLinkBPLibrary", as a Blueprint graph
	 * would: on a parameter block laid out by the function's reflected parameters ConnectionString (string) and
	 * Handle (FLiveLinkSourceHandle), through ProcessEvent on the library's default object. The node adds the source
	 * to the registered Live Link client itself. OutHandle receives what the node left in Handle, empty when the
	 * string made no source. False with the reason in OutError when the node or its parameters are not as expected.
	 */
	static bool CallCreateSource(const FString& ConnectionString, FLiveLinkSourceHandle& OutHandle, FString& OutError);
};
