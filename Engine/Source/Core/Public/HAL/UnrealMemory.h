// Stands for the engine's HAL/UnrealMemory.h: FMemory, the engine's raw memory operations.
#pragma once

#include "CoreTypes.h"

#include <cstring>

/** Raw memory operations. Stateless; safe on any thread. */
struct FMemory
{
	/**
	 * Copies Count bytes from Src to Dest, which must not overlap; neither needs any alignment. Returns Dest. A copy
	 * of a constant small size compiles to plain loads and stores.
	 */
	static FORCEINLINE void* Memcpy(void* Dest, const void* Src, SIZE_T Count) { return std::memcpy(Dest, Src, Count); }
};
