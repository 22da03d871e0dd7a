/*
 * Supplies the bodies behind the fixture's reflected functions and its child's constructor; events
 * are implemented in the _Implementation functions.
 */
#include "ReflectionFixture.h"

FName UFixtureObject::MakeLabel_Implementation(FName Prefix) const
{
	return FName(*(Prefix.ToString() + TEXT(":") + Label));
}

int32 UFixtureObject::ScaleValues_Implementation(TMap<FName, float>& Values, float Factor)
{
	for (TPair<FName, float>& Pair : Values)
	{
		Pair.Value *= Factor;
	}
	return Values.Num();
}

void UFixtureObject::RepeatText(const FString& Source, int32 InCount, FString& Result)
{
	// Drops the caller's old text, so a count of zero yields an empty result.
	Result.Empty();
	for (int32 Index = 0; Index < InCount; ++Index)
	{
		Result += Source;
	}
}

UFixtureChild::UFixtureChild(const FObjectInitializer& ObjectInitializer) : Super()
{
}
