// Stands for the engine's CoreTypes.h: fixed-width integer names, the character type and platform macros.
#pragma once

#include <cstddef>
#include <cstdint>

typedef std::uint8_t uint8;
typedef std::uint16_t uint16;
typedef std::uint32_t uint32;
typedef std::uint64_t uint64;
typedef std::int8_t int8;
typedef std::int16_t int16;
typedef std::int32_t int32;
typedef std::int64_t int64;
typedef std::size_t SIZE_T;
typedef std::intptr_t PTRINT;
typedef std::uintptr_t UPTRINT;

// The stand-in works in 8-bit text throughout: TCHAR is char and TEXT() leaves a literal as it is.
typedef char TCHAR;
typedef char ANSICHAR;
typedef char16_t WIDECHAR;

#ifndef TEXT
#define TEXT(x) x
#endif

#define FORCEINLINE inline __attribute__((always_inline))
#define FORCENOINLINE __attribute__((noinline))
#define DLLEXPORT __attribute__((visibility("default")))
#define DLLIMPORT __attribute__((visibility("default")))

#ifndef PLATFORM_LINUX
#define PLATFORM_LINUX 1
#endif

// 1 when the machine stores multi-byte values least significant byte first, as every platform the engine targets does.
#ifndef PLATFORM_LITTLE_ENDIAN
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define PLATFORM_LITTLE_ENDIAN 0
#else
#define PLATFORM_LITTLE_ENDIAN 1
#endif
#endif

#ifndef CORE_API
#define CORE_API DLLEXPORT
#endif

enum
{
	INDEX_NONE = -1
};

enum EForceInit
{
	ForceInit,
	ForceInitToZero
};

enum ENoInit
{
	NoInit
};

#define UE_ARRAY_COUNT(Array) (sizeof(Array) / sizeof((Array)[0]))
#define ARRAY_COUNT(Array) UE_ARRAY_COUNT(Array)
