// Stands for the engine's Misc/StringFormatArg.h: one argument of FString::Format.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/** A value that FString::Format can place; integers print in decimal, floating values as "%f". */
class CORE_API FStringFormatArg
{
public:
	FStringFormatArg(int32 Value) : Text(LexToString(Value)) {}
	FStringFormatArg(uint32 Value) : Text(FString::Printf(TEXT("%u"), Value)) {}
	FStringFormatArg(int64 Value) : Text(FString::Printf(TEXT("%lld"), (long long)Value)) {}
	FStringFormatArg(uint64 Value) : Text(FString::Printf(TEXT("%llu"), (unsigned long long)Value)) {}
	FStringFormatArg(float Value) : Text(FString::Printf(TEXT("%f"), double(Value))) {}
	FStringFormatArg(double Value) : Text(FString::Printf(TEXT("%f"), Value)) {}
	FStringFormatArg(const FString& Value) : Text(Value) {}
	FStringFormatArg(FString&& Value) : Text(MoveTemp(Value)) {}
	FStringFormatArg(const TCHAR* Value) : Text(Value) {}

	/** The text that Format puts in place of the argument's token. */
	const FString& ToText() const { return Text; }

private:
	FString Text;
};
