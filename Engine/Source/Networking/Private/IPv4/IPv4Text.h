#pragma once

#include "CoreMinimal.h"

/** The strict readers behind FIPv4Address::Parse and FIPv4Endpoint::Parse; they do not trim. */
namespace IPv4Text
{
	/** A non-empty run of decimal digits worth at most MaxValue; nothing else. */
	inline bool ParseDecimal(const FString& Text, uint32 MaxValue, uint32& OutValue)
	{
		if (Text.IsEmpty())
		{
			return false;
		}
		uint32 Value = 0;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			if (!FChar::IsDigit(Text[Index]))
			{
				return false;
			}
			Value = Value * 10 + uint32(Text[Index] - '0');
			// Checked per digit, so a long run of digits cannot overflow.
			if (Value > MaxValue)
			{
				return false;
			}
		}
		OutValue = Value;
		return true;
	}

	/** Exactly four dot-separated decimal parts of 0-255; OutValue in host byte order. */
	inline bool ParseAddress(const FString& Text, uint32& OutValue)
	{
		TArray<FString> Parts;
		if (Text.ParseIntoArray(Parts, TEXT("."), false) != 4)
		{
			return false;
		}
		uint32 Value = 0;
		for (const FString& Part : Parts)
		{
			uint32 Byte = 0;
			if (!ParseDecimal(Part, 255, Byte))
			{
				return false;
			}
			Value = (Value << 8) | Byte;
		}
		OutValue = Value;
		return true;
	}
}
