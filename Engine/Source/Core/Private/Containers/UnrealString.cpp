/*
 * Implements string operations over the std::string held in Data, counting positions in chars.
 * Searches share MatchesAt and report INDEX_NONE when nothing is found, while the slicing methods
 * all end in Mid, which does the clamping. Apart from operator/=, the transformations leave the
 * string alone and return a new one. Number conversions go through Printf, and splitting into
 * lines is built from Replace and ParseIntoArray.
 */
#include "Containers/UnrealString.h"
#include "Misc/StringFormatArg.h"

#include <cstdarg>
#include <cstdio>
#include <strings.h>

namespace
{
	bool CharsEqual(TCHAR A, TCHAR B, ESearchCase::Type SearchCase)
	{
		return SearchCase == ESearchCase::CaseSensitive ? A == B : FChar::ToLower(A) == FChar::ToLower(B);
	}

	bool MatchesAt(const std::string& Text, size_t Position, const std::string& Needle, ESearchCase::Type SearchCase)
	{
		// Keeps the loop inside Text. An empty Needle matches at every position up to and
		// including the end.
		if (Position + Needle.size() > Text.size())
		{
			return false;
		}
		for (size_t Index = 0; Index < Needle.size(); ++Index)
		{
			if (!CharsEqual(Text[Position + Index], Needle[Index], SearchCase))
			{
				return false;
			}
		}
		return true;
	}
}

int32 FCString::Stricmp(const TCHAR* A, const TCHAR* B)
{
	return strcasecmp(A, B);
}

int32 FCString::Strnicmp(const TCHAR* A, const TCHAR* B, SIZE_T Count)
{
	return strncasecmp(A, B, Count);
}

bool FCString::ToBool(const TCHAR* String)
{
	// The words are tried first because Atoi yields 0 for text without leading digits, which would
	// turn "Yes" into false. Other text counts as true when its number is not zero, so "2" is true
	// and "maybe" is false.
	if (Stricmp(String, "True") == 0 || Stricmp(String, "Yes") == 0 || Stricmp(String, "On") == 0)
	{
		return true;
	}
	if (Stricmp(String, "False") == 0 || Stricmp(String, "No") == 0 || Stricmp(String, "Off") == 0)
	{
		return false;
	}
	return Atoi(String) != 0;
}

bool FString::Equals(const FString& Other, ESearchCase::Type SearchCase) const
{
	return Compare(Other, SearchCase) == 0;
}

int32 FString::Compare(const FString& Other, ESearchCase::Type SearchCase) const
{
	// Both calls stop at the first NUL, and only the sign of the result carries meaning.
	return SearchCase == ESearchCase::CaseSensitive ? std::strcmp(**this, *Other) : strcasecmp(**this, *Other);
}

int32 FString::Find(const FString& SubStr, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir, int32 StartPosition) const
{
	const std::string& Needle = SubStr.Data;
	// Must precede the subtraction below, which is unsigned and would wrap for a longer needle.
	if (Needle.size() > Data.size())
	{
		return INDEX_NONE;
	}
	const int32 LastStart = int32(Data.size() - Needle.size());
	if (SearchDir == ESearchDir::FromStart)
	{
		for (int32 Position = StartPosition == INDEX_NONE ? 0 : StartPosition; Position <= LastStart; ++Position)
		{
			if (MatchesAt(Data, size_t(Position), Needle, SearchCase))
			{
				return Position;
			}
		}
		return INDEX_NONE;
	}
	// Searching backwards, StartPosition is where a match must end at the latest. For "abc" in
	// "abcabc" with StartPosition 5, First is min(5 - 3, 3) = 2 and the match at 0 is found. A
	// StartPosition shorter than the needle makes First negative, so the loop never runs.
	const int32 First = StartPosition == INDEX_NONE ? LastStart : (StartPosition - int32(Needle.size()) < LastStart ? StartPosition - int32(Needle.size()) : LastStart);
	for (int32 Position = First; Position >= 0; --Position)
	{
		if (MatchesAt(Data, size_t(Position), Needle, SearchCase))
		{
			return Position;
		}
	}
	return INDEX_NONE;
}

bool FString::FindChar(TCHAR Char, int32& OutIndex) const
{
	const size_t Position = Data.find(Char);
	// Written on failure as well, so the caller's old index does not survive a miss.
	OutIndex = Position == std::string::npos ? INDEX_NONE : int32(Position);
	return OutIndex != INDEX_NONE;
}

bool FString::FindLastChar(TCHAR Char, int32& OutIndex) const
{
	const size_t Position = Data.rfind(Char);
	OutIndex = Position == std::string::npos ? INDEX_NONE : int32(Position);
	return OutIndex != INDEX_NONE;
}

bool FString::StartsWith(const FString& Prefix, ESearchCase::Type SearchCase) const
{
	return MatchesAt(Data, 0, Prefix.Data, SearchCase);
}

bool FString::EndsWith(const FString& Suffix, ESearchCase::Type SearchCase) const
{
	// The length test has to come first, since the unsigned subtraction would wrap for a longer
	// suffix.
	return Suffix.Data.size() <= Data.size() && MatchesAt(Data, Data.size() - Suffix.Data.size(), Suffix.Data, SearchCase);
}

bool FString::Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir) const
{
	// On a miss the outputs stay untouched. With "=" in "a=b=c", a search from the start gives "a"
	// and "b=c", one from the end "a=b" and "c".
	const int32 Position = Find(InS, SearchCase, SearchDir);
	if (Position == INDEX_NONE)
	{
		return false;
	}
	if (LeftS)
	{
		*LeftS = Left(Position);
	}
	if (RightS)
	{
		*RightS = RightChop(Position + InS.Len());
	}
	return true;
}

FString FString::Left(int32 Count) const
{
	return Mid(0, Count);
}

FString FString::LeftChop(int32 Count) const
{
	return Mid(0, Len() - Count);
}

FString FString::Right(int32 Count) const
{
	const int32 Kept = Count < 0 ? 0 : (Count > Len() ? Len() : Count);
	return Mid(Len() - Kept, Kept);
}

FString FString::RightChop(int32 Count) const
{
	return Mid(Count);
}

FString FString::Mid(int32 Start, int32 Count) const
{
	// Positions before the string use up part of Count: Mid(-2, 5) returns the first three
	// characters.
	if (Start < 0)
	{
		Count += Start;
		Start = 0;
	}
	if (Start > Len() || Count <= 0)
	{
		return FString();
	}
	// Summed in 64 bits because a large Count added to Start would overflow int32.
	const int64 End = int64(Start) + int64(Count) > int64(Len()) ? int64(Len()) : int64(Start) + int64(Count);
	return FString(Data.substr(size_t(Start), size_t(End - Start)));
}

FString FString::TrimStart() const
{
	size_t First = 0;
	while (First < Data.size() && FChar::IsWhitespace(Data[First]))
	{
		++First;
	}
	return FString(Data.substr(First));
}

FString FString::TrimEnd() const
{
	size_t End = Data.size();
	while (End > 0 && FChar::IsWhitespace(Data[End - 1]))
	{
		--End;
	}
	return FString(Data.substr(0, End));
}

FString FString::TrimStartAndEnd() const
{
	return TrimStart().TrimEnd();
}

FString FString::ToUpper() const
{
	FString Result = *this;
	for (char& Char : Result.Data)
	{
		Char = FChar::ToUpper(Char);
	}
	return Result;
}

FString FString::ToLower() const
{
	FString Result = *this;
	for (char& Char : Result.Data)
	{
		Char = FChar::ToLower(Char);
	}
	return Result;
}

FString FString::Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase) const
{
	const std::string Needle(From);
	// An empty needle would match everywhere without advancing Position, and the loop would never
	// end.
	if (Needle.empty())
	{
		return *this;
	}
	std::string Result;
	size_t Position = 0;
	while (Position < Data.size())
	{
		if (MatchesAt(Data, Position, Needle, SearchCase))
		{
			// The inserted text is not searched again and matches do not overlap: replacing "aa"
			// by "b" in "aaa" gives "ba".
			Result += To;
			Position += Needle.size();
		}
		else
		{
			Result.push_back(Data[Position++]);
		}
	}
	return FString(MoveTemp(Result));
}

int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool bCullEmpty) const
{
	OutArray.Reset();
	const std::string Separator(Delimiter);
	// An empty separator would be found at Start each time and the loop would never advance.
	if (Separator.empty())
	{
		OutArray.Add(*this);
		return OutArray.Num();
	}
	size_t Start = 0;
	while (true)
	{
		const size_t Position = Data.find(Separator, Start);
		const std::string Part = Data.substr(Start, Position == std::string::npos ? std::string::npos : Position - Start);
		if (!bCullEmpty || !Part.empty())
		{
			OutArray.Add(FString(Part));
		}
		if (Position == std::string::npos)
		{
			break;
		}
		// After a trailing separator Start equals the size, which substr accepts, so "a," yields
		// "a" and an empty part unless bCullEmpty drops it.
		Start = Position + Separator.size();
	}
	return OutArray.Num();
}

int32 FString::ParseIntoArrayLines(TArray<FString>& OutArray, bool bCullEmpty) const
{
	TArray<FString> Lines;
	// "\r\n" must be replaced first; otherwise its "\r" would become a line break of its own and
	// add an empty line.
	Replace(TEXT("\r\n"), TEXT("\n")).Replace(TEXT("\r"), TEXT("\n")).ParseIntoArray(Lines, TEXT("\n"), bCullEmpty);
	OutArray = MoveTemp(Lines);
	return OutArray.Num();
}

bool FString::IsNumeric() const
{
	if (Data.empty())
	{
		return false;
	}
	char* End = nullptr;
	std::strtod(Data.c_str(), &End);
	// The whole text must be consumed, so "-1.5e3" passes and "12px" does not. strtod skips
	// leading whitespace, hence the separate test.
	return End && *End == '\0' && !FChar::IsWhitespace(Data[0]);
}

FString& FString::operator/=(const FString& Path)
{
	// A slash is added only between two non-empty parts when neither supplies one, so an empty
	// left side does not turn a relative path into an absolute one.
	if (!Data.empty() && Data.back() != '/' && !Path.IsEmpty() && Path[0] != '/')
	{
		Data.push_back('/');
	}
	Data += Path.Data;
	return *this;
}

FString FString::Printf(const TCHAR* Format, ...)
{
	va_list Args;
	va_start(Args, Format);
	va_list Copy;
	va_copy(Copy, Args);
	// The first pass only measures. It uses up the argument list it is given, so it works on a
	// copy and leaves Args for the second pass.
	const int Needed = std::vsnprintf(nullptr, 0, Format, Copy);
	va_end(Copy);
	std::string Result;
	if (Needed > 0)
	{
		Result.resize(size_t(Needed));
		std::vsnprintf(&Result[0], size_t(Needed) + 1, Format, Args);
	}
	va_end(Args);
	return FString(MoveTemp(Result));
}

FString FString::Format(const TCHAR* InFormat, const FStringFormatOrderedArguments& Args)
{
	const std::string Pattern(InFormat);
	std::string Result;
	size_t Position = 0;
	while (Position < Pattern.size())
	{
		if (Pattern[Position] == '{')
		{
			const size_t Close = Pattern.find('}', Position + 1);
			// Excludes "{}", whose empty token would pass the digit test and be read as index 0.
			if (Close != std::string::npos && Close > Position + 1)
			{
				const std::string Token = Pattern.substr(Position + 1, Close - Position - 1);
				// At most eight digits keeps atoi within the int32 range.
				bool bAllDigits = Token.size() < 9;
				for (char Char : Token)
				{
					bAllDigits = bAllDigits && FChar::IsDigit(Char);
				}
				if (bAllDigits)
				{
					const int32 Index = std::atoi(Token.c_str());
					if (Args.IsValidIndex(Index))
					{
						Result += Args[Index].ToText().GetStdString();
						Position = Close + 1;
						continue;
					}
				}
			}
		}
		// Anything that is not a valid placeholder is copied one character at a time, so "{{0}"
		// gives a literal "{" followed by the first argument.
		Result.push_back(Pattern[Position++]);
	}
	return FString(MoveTemp(Result));
}

FString FString::FromInt(int32 Value)
{
	return Printf(TEXT("%d"), Value);
}

FString FString::SanitizeFloat(double Value)
{
	FString Result = Printf(TEXT("%f"), Value);
	// Trailing zeros go, but one decimal stays: "2.500000" becomes "2.5" and "2.000000" becomes
	// "2.0".
	while (Result.EndsWith(TEXT("0")) && !Result.EndsWith(TEXT(".0")))
	{
		Result = Result.LeftChop(1);
	}
	return Result;
}

FString FString::Join(const TArray<FString>& Parts, const TCHAR* Separator)
{
	FString Result;
	for (int32 Index = 0; Index < Parts.Num(); ++Index)
	{
		if (Index > 0)
		{
			Result += Separator;
		}
		Result += Parts[Index];
	}
	return Result;
}

uint32 GetTypeHash(const FString& String)
{
	uint32 Hash = 2166136261u;
	for (char Char : String.GetStdString())
	{
		// Lowercasing gives strings that differ only in case the same hash. The uint8 cast stops a
		// negative char from being sign-extended into the upper bits, and the uint32 product wraps
		// by definition.
		Hash = (Hash ^ uint8(FChar::ToLower(Char))) * 16777619u;
	}
	return Hash;
}

FString LexToString(int32 Value)
{
	return FString::Printf(TEXT("%d"), Value);
}

FString LexToString(float Value)
{
	// Unlike SanitizeFloat this keeps all six decimals: 1.5 gives "1.500000".
	return FString::Printf(TEXT("%f"), double(Value));
}

FString LexToString(double Value)
{
	return FString::Printf(TEXT("%f"), Value);
}
