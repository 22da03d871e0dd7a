// Stands for the engine's Misc/CString.h and Misc/Char.h: character tests and C-string helpers.
#pragma once

#include "CoreTypes.h"

#include <cstdlib>
#include <cstring>

/** Character classification in the 8-bit text the stand-in uses. */
struct FChar
{
	static FORCEINLINE bool IsWhitespace(TCHAR C)
	{
		return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\v' || C == '\f';
	}
	static FORCEINLINE bool IsDigit(TCHAR C) { return C >= '0' && C <= '9'; }
	static FORCEINLINE bool IsAlpha(TCHAR C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
	static FORCEINLINE TCHAR ToUpper(TCHAR C) { return (C >= 'a' && C <= 'z') ? TCHAR(C - 'a' + 'A') : C; }
	static FORCEINLINE TCHAR ToLower(TCHAR C) { return (C >= 'A' && C <= 'Z') ? TCHAR(C - 'A' + 'a') : C; }
};

/** C-string helpers with the engine's names. */
struct CORE_API FCString
{
	static int32 Strlen(const TCHAR* String) { return int32(std::strlen(String)); }
	static int32 Strcmp(const TCHAR* A, const TCHAR* B) { return std::strcmp(A, B); }
	static int32 Stricmp(const TCHAR* A, const TCHAR* B);
	static int32 Strnicmp(const TCHAR* A, const TCHAR* B, SIZE_T Count);
	/** Leading whitespace, an optional sign and decimal digits; anything unparsable gives 0. */
	static int32 Atoi(const TCHAR* String) { return int32(std::strtol(String, nullptr, 10)); }
	static int64 Atoi64(const TCHAR* String) { return std::strtoll(String, nullptr, 10); }
	static float Atof(const TCHAR* String) { return std::strtof(String, nullptr); }
	static double Atod(const TCHAR* String) { return std::strtod(String, nullptr); }
	/** "True", "Yes", "On" read as true, "False", "No", "Off" as false (any case); otherwise a non-zero integer. */
	static bool ToBool(const TCHAR* String);
};
