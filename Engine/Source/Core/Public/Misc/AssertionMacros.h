// Stands for the engine's Misc/AssertionMacros.h: check, checkf, verify and friends.
#pragma once

#include "CoreTypes.h"

/** Reports a failed assertion: writes the expression, place and message to the log and the console, then aborts. */
struct CORE_API FDebug
{
	[[noreturn]] static void AssertFailed(const ANSICHAR* Expr, const ANSICHAR* File, int32 Line, const TCHAR* Format, ...)
		__attribute__((format(printf, 4, 5)));
	[[noreturn]] static void AssertFailed(const ANSICHAR* Expr, const ANSICHAR* File, int32 Line);
};

#if DO_CHECK
#define check(expr) \
	do \
	{ \
		if (__builtin_expect(!(expr), 0)) \
		{ \
			FDebug::AssertFailed(#expr, __FILE__, __LINE__); \
		} \
	} while (0)
#define checkf(expr, format, ...) \
	do \
	{ \
		if (__builtin_expect(!(expr), 0)) \
		{ \
			FDebug::AssertFailed(#expr, __FILE__, __LINE__, format, ##__VA_ARGS__); \
		} \
	} while (0)
#define verify(expr) check(expr)
#define verifyf(expr, format, ...) checkf(expr, format, ##__VA_ARGS__)
#define checkNoEntry() FDebug::AssertFailed("Enclosing block should never be called", __FILE__, __LINE__)
#else
#define check(expr) \
	do \
	{ \
	} while (0)
#define checkf(expr, format, ...) \
	do \
	{ \
	} while (0)
#define verify(expr) \
	do \
	{ \
		(void)(expr); \
	} while (0)
#define verifyf(expr, format, ...) verify(expr)
#define checkNoEntry() \
	do \
	{ \
	} while (0)
#endif

#define checkSlow(expr) \
	do \
	{ \
	} while (0)
#define checkfSlow(expr, format, ...) \
	do \
	{ \
	} while (0)
