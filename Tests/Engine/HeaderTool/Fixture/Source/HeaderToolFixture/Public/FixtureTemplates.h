// Class and enumeration holders that the fixture's properties use, defined here while the stand-in lacks them.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"

#if __has_include("Templates/SubclassOf.h")
#include "Templates/SubclassOf.h"
#else
/** A class pointer restricted to T and its subclasses; laid out as one UClass pointer. */
template <typename T>
class TSubclassOf
{
public:
	TSubclassOf() = default;
	TSubclassOf(UClass* InClass) : Class(InClass)
	{
	}
	UClass* Get() const { return Class; }
	operator UClass*() const { return Class; }

private:
	UClass* Class = nullptr;
};
#endif

#if __has_include("Containers/EnumAsByte.h")
#include "Containers/EnumAsByte.h"
#else
/** A plain enumeration stored in one byte. */
template <typename TEnum>
class TEnumAsByte
{
public:
	TEnumAsByte() = default;
	TEnumAsByte(TEnum InValue) : Value(static_cast<uint8>(InValue))
	{
	}
	operator TEnum() const { return static_cast<TEnum>(Value); }
	TEnum GetValue() const { return static_cast<TEnum>(Value); }

private:
	uint8 Value = 0;
};
#endif
