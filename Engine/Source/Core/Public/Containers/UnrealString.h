// Stands for the engine's Containers/UnrealString.h: the string type FString.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/CString.h"

#include <string>

namespace ESearchCase
{
	enum Type
	{
		CaseSensitive,
		IgnoreCase,
	};
}

namespace ESearchDir
{
	enum Type
	{
		FromStart,
		FromEnd,
	};
}

class FStringFormatArg;
typedef TArray<FStringFormatArg> FStringFormatOrderedArguments;

/**
 * A mutable 8-bit string with the engine's interface. Equality through == ignores case, as in the engine;
 * Equals compares case-sensitively unless asked otherwise.
 */
class CORE_API FString
{
public:
	FString() = default;
	FString(const TCHAR* Text) : Data(Text ? Text : "")
	{
	}
	FString(int32 Count, const TCHAR* Text) : Data(Text, size_t(Count))
	{
	}
	explicit FString(const std::string& Text) : Data(Text)
	{
	}
	explicit FString(std::string&& Text) : Data(MoveTemp(Text))
	{
	}

	/** The characters, NUL-terminated; valid until the string changes. */
	FORCEINLINE const TCHAR* operator*() const { return Data.c_str(); }
	FORCEINLINE int32 Len() const { return int32(Data.size()); }
	FORCEINLINE bool IsEmpty() const { return Data.empty(); }
	FORCEINLINE bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }
	FORCEINLINE TCHAR& operator[](int32 Index)
	{
		checkf(IsValidIndex(Index), TEXT("String index out of bounds: %i"), Index);
		return Data[size_t(Index)];
	}
	FORCEINLINE const TCHAR& operator[](int32 Index) const
	{
		checkf(IsValidIndex(Index), TEXT("String index out of bounds: %i"), Index);
		return Data[size_t(Index)];
	}
	/** The standard string underneath, for code of the stand-in that talks to the C++ library. */
	FORCEINLINE const std::string& GetStdString() const { return Data; }

	void Empty(int32 Slack = 0)
	{
		Data.clear();
		Data.reserve(size_t(Slack));
	}
	void Reset(int32 Slack = 0) { Empty(Slack); }
	void Reserve(int32 Count) { Data.reserve(size_t(Count)); }

	FString& Append(const FString& Text)
	{
		Data += Text.Data;
		return *this;
	}
	FString& Append(const TCHAR* Text, int32 Count)
	{
		Data.append(Text, size_t(Count));
		return *this;
	}
	FString& AppendChar(TCHAR Char)
	{
		Data.push_back(Char);
		return *this;
	}
	FString& operator+=(const FString& Text) { return Append(Text); }
	FString& operator+=(const TCHAR* Text)
	{
		Data += Text;
		return *this;
	}
	FString& operator+=(TCHAR Char) { return AppendChar(Char); }
	FString& operator/=(const FString& Path);

	friend FString operator+(const FString& A, const FString& B) { return FString(A.Data + B.Data); }
	friend FString operator+(const FString& A, const TCHAR* B) { return FString(A.Data + B); }
	friend FString operator+(const TCHAR* A, const FString& B) { return FString(A + B.Data); }
	friend FString operator/(const FString& A, const FString& B)
	{
		FString Result = A;
		Result /= B;
		return Result;
	}

	/** Case-insensitive, as the engine's operator==. */
	friend bool operator==(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::IgnoreCase); }
	friend bool operator==(const FString& A, const TCHAR* B) { return A.Equals(FString(B), ESearchCase::IgnoreCase); }
	friend bool operator==(const TCHAR* A, const FString& B) { return B == A; }
	friend bool operator!=(const FString& A, const FString& B) { return !(A == B); }
	friend bool operator!=(const FString& A, const TCHAR* B) { return !(A == B); }
	friend bool operator<(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; }

	bool Equals(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;
	int32 Compare(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;

	int32 Find(const FString& SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
		ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
	bool Contains(const FString& SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
	{
		return Find(SubStr, SearchCase) != INDEX_NONE;
	}
	bool FindChar(TCHAR Char, int32& OutIndex) const;
	bool FindLastChar(TCHAR Char, int32& OutIndex) const;
	bool StartsWith(const FString& Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	bool EndsWith(const FString& Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	/** Splits at the first (or last) occurrence of InS; false when it does not occur. */
	bool Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
		ESearchDir::Type SearchDir = ESearchDir::FromStart) const;

	FString Left(int32 Count) const;
	FString LeftChop(int32 Count) const;
	FString Right(int32 Count) const;
	FString RightChop(int32 Count) const;
	FString Mid(int32 Start, int32 Count = 0x7fffffff) const;

	FString TrimStart() const;
	FString TrimEnd() const;
	FString TrimStartAndEnd() const;
	void TrimStartInline() { *this = TrimStart(); }
	void TrimEndInline() { *this = TrimEnd(); }
	void TrimStartAndEndInline() { *this = TrimStartAndEnd(); }
	FString ToUpper() const;
	FString ToLower() const;
	FString Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;

	/** Splits on Delimiter into OutArray (which is emptied first); returns the number of parts. */
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool bCullEmpty = true) const;
	int32 ParseIntoArrayLines(TArray<FString>& OutArray, bool bCullEmpty = true) const;

	/** True for "True", "Yes", "On" (any case), false for "False", "No", "Off"; otherwise a non-zero integer. */
	bool ToBool() const { return FCString::ToBool(**this); }
	bool IsNumeric() const;

	/** printf-style formatting; %s takes a const TCHAR*. */
	static FString Printf(const TCHAR* Format, ...) __attribute__((format(printf, 1, 2)));
	/** Replaces "{0}", "{1}", ... by the ordered arguments; a token with no argument stays as it is. */
	static FString Format(const TCHAR* Format, const FStringFormatOrderedArguments& Args);
	static FString FromInt(int32 Value);
	static FString SanitizeFloat(double Value);
	static FString Chr(TCHAR Char) { return FString(1, &Char); }
	static FString Join(const TArray<FString>& Parts, const TCHAR* Separator);

private:
	std::string Data;
};

/** Case-insensitive, matching operator==. */
CORE_API uint32 GetTypeHash(const FString& String);

template <typename T>
FString LexToString(const T& Value);
template <>
inline FString LexToString(const FString& Value)
{
	return Value;
}
CORE_API FString LexToString(int32 Value);
CORE_API FString LexToString(float Value);
CORE_API FString LexToString(double Value);

