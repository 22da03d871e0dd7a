// Stands for the engine's Kismet/BlueprintFunctionLibrary.h: the base of classes that hold static Blueprint nodes.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/UObjectGlobals.h"

/** An abstract holder of static functions exposed to Blueprint graphs; it is never instanced for its functions. */
class ENGINE_API UBlueprintFunctionLibrary : public UObject
{
	DECLARE_STANDIN_CLASS(UBlueprintFunctionLibrary, UObject)

public:
	explicit UBlueprintFunctionLibrary(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};
