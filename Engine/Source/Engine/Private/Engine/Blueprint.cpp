/*
 * Registers the blueprint class and hands the blueprint to compiled-event listeners.
 */
#include "Engine/Blueprint.h"

#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_STANDIN_CLASS(UBlueprint, UObject, "/Script/Engine", CLASS_None)

void UBlueprint::BroadcastCompiled()
{
	CompiledEvent.Broadcast(this);
}
