// Stands for the engine's UObject/NameTypes.h: the process-wide, case-insensitive name table and FName.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/** Names that exist from the start, at fixed table indices. */
enum EName
{
	NAME_None = 0,
	NAME_DGram = 1,
	NAME_Stream = 2,
};

enum EFindName
{
	FNAME_Find,
	FNAME_Add,
};

#define NAME_NO_NUMBER_INTERNAL 0
#define NAME_EXTERNAL_TO_INTERNAL(x) ((x) + 1)
#define NAME_INTERNAL_TO_EXTERNAL(x) ((x) - 1)

/**
 * An entry of the name table plus a number. Two names are equal when their texts are equal ignoring case and their
 * numbers are equal; the table keeps the first spelling it met. A text ending in "_<digits>" is stored as the part
 * before the underscore and the number (more than one digit must not start with '0'). Creating names is safe from
 * any thread.
 */
class CORE_API FName
{
public:
	FName() : ComparisonIndex(NAME_None), Number(NAME_NO_NUMBER_INTERNAL)
	{
	}
	FName(EName InName) : ComparisonIndex(int32(InName)), Number(NAME_NO_NUMBER_INTERNAL)
	{
	}
	FName(const TCHAR* Name, EFindName FindType = FNAME_Add);
	FName(const FString& Name, EFindName FindType = FNAME_Add) : FName(*Name, FindType)
	{
	}
	/** A name from a plain text and an internal number (0 means "no number"); the text is not split. */
	FName(const TCHAR* Name, int32 InNumber);

	FORCEINLINE bool operator==(const FName& Other) const
	{
		return ComparisonIndex == Other.ComparisonIndex && Number == Other.Number;
	}
	FORCEINLINE bool operator!=(const FName& Other) const { return !(*this == Other); }
	FORCEINLINE bool operator==(EName Other) const { return *this == FName(Other); }
	FORCEINLINE bool operator!=(EName Other) const { return !(*this == Other); }
	/** Lexical order, ignoring case. */
	bool operator<(const FName& Other) const { return LexicalLess(Other); }
	bool LexicalLess(const FName& Other) const { return ToString().Compare(Other.ToString(), ESearchCase::IgnoreCase) < 0; }
	FORCEINLINE bool FastLess(const FName& Other) const
	{
		return ComparisonIndex != Other.ComparisonIndex ? ComparisonIndex < Other.ComparisonIndex : Number < Other.Number;
	}

	FORCEINLINE bool IsNone() const { return ComparisonIndex == NAME_None && Number == NAME_NO_NUMBER_INTERNAL; }
	FORCEINLINE bool IsValid() const { return ComparisonIndex >= 0; }
	FORCEINLINE int32 GetComparisonIndex() const { return ComparisonIndex; }
	FORCEINLINE int32 GetDisplayIndex() const { return ComparisonIndex; }
	/** The internal number: 0 for none, otherwise the external number plus one. */
	FORCEINLINE int32 GetNumber() const { return Number; }
	FORCEINLINE void SetNumber(int32 NewNumber) { Number = NewNumber; }

	/** The text, with "_<number>" appended when the name has a number. */
	FString ToString() const;
	void ToString(FString& Out) const { Out = ToString(); }
	/** The text without the number. */
	FString GetPlainNameString() const;
	void AppendString(FString& Out) const { Out += ToString(); }

	/** The number of distinct texts in the table. */
	static int32 GetNameTableSize();

private:
	int32 ComparisonIndex;
	int32 Number;
};

FORCEINLINE uint32 GetTypeHash(const FName& Name)
{
	return uint32(Name.GetComparisonIndex()) * 31u + uint32(Name.GetNumber());
}

inline FString LexToString(const FName& Name)
{
	return Name.ToString();
}
