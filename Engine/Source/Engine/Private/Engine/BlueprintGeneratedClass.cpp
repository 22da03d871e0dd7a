/*
 * Registers UBlueprintGeneratedClass as a kind of UClass, with no behaviour added here.
 */
#include "Engine/BlueprintGeneratedClass.h"

#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_STANDIN_CLASS(UBlueprintGeneratedClass, UClass, "/Script/Engine", CLASS_None)
