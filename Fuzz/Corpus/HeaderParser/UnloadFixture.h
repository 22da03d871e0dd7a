// A reflected class in a library that the tests load and unload at run time.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UnloadFixture.generated.h"

UCLASS()
class UUnloadFixtureObject : public UObject
{
	GENERATED_BODY()

public:
	UPROPERTY()
	int32 Value = 0;
};
