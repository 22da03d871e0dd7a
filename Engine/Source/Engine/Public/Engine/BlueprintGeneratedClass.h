// Stands for the engine's Engine/BlueprintGeneratedClass.h: the class type that compiling a Blueprint produces.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"

/**
 * A class compiled from a Blueprint. It derives from the Blueprint's parent class, constructs objects with the
 * parent's native constructor, and replaces the parent's events with the Blueprint's overrides (UClass's script
 * overrides). Its ClassGeneratedBy is the Blueprint and it carries CLASS_CompiledFromBlueprint.
 */
class ENGINE_API UBlueprintGeneratedClass : public UClass
{
	DECLARE_STANDIN_CLASS(UBlueprintGeneratedClass, UClass)
};
