/*
 * Registers the function library base as an abstract class and passes construction on to UObject.
 */
#include "Kismet/BlueprintFunctionLibrary.h"

#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_STANDIN_CLASS(UBlueprintFunctionLibrary, UObject, "/Script/Engine", CLASS_Abstract)

UBlueprintFunctionLibrary::UBlueprintFunctionLibrary(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}
