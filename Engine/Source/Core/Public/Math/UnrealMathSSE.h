// Stands for the engine's Math/UnrealMathSSE.h: the four-wide float register and its operations on SSE.
#pragma once

#include "CoreTypes.h"

#if !defined(__SSE2__)
#error "The vector math needs SSE2, the engine's baseline on 64-bit x86."
#endif

#include <emmintrin.h>

/** Four floats in one SSE register, lanes written (X, Y, Z, W). A plain value, usable from any thread. */
typedef __m128 VectorRegister;

/** The immediate of a shuffle: lanes A0 and A1 of the first source, then B2 and B3 of the second. */
#define SHUFFLEMASK(A0, A1, B2, B3) ((A0) | ((A1) << 2) | ((B2) << 4) | ((B3) << 6))

/** (Vec[X], Vec[Y], Vec[Z], Vec[W]); the indices (0 to 3) must be constants. */
#define VectorSwizzle(Vec, X, Y, Z, W) _mm_shuffle_ps(Vec, Vec, SHUFFLEMASK(X, Y, Z, W))

/** Lane ElementIndex (a constant, 0 to 3) of Vec in all four lanes. */
#define VectorReplicate(Vec, ElementIndex) _mm_shuffle_ps(Vec, Vec, SHUFFLEMASK(ElementIndex, ElementIndex, ElementIndex, ElementIndex))

/** (Vec1[X], Vec1[Y], Vec2[Z], Vec2[W]); the indices (0 to 3) must be constants. */
#define VectorShuffle(Vec1, Vec2, X, Y, Z, W) _mm_shuffle_ps(Vec1, Vec2, SHUFFLEMASK(X, Y, Z, W))

FORCEINLINE VectorRegister MakeVectorRegister(float X, float Y, float Z, float W)
{
	return _mm_setr_ps(X, Y, Z, W);
}

/** (0, 0, 0, 0). */
FORCEINLINE VectorRegister VectorZero()
{
	return _mm_setzero_ps();
}

/** (1, 1, 1, 1). */
FORCEINLINE VectorRegister VectorOne()
{
	return _mm_set1_ps(1.f);
}

/** Four floats from Ptr, which needs no alignment. */
FORCEINLINE VectorRegister VectorLoad(const void* Ptr)
{
	return _mm_loadu_ps(static_cast<const float*>(Ptr));
}

/** Four floats from Ptr, which must be 16-byte aligned. */
FORCEINLINE VectorRegister VectorLoadAligned(const void* Ptr)
{
	return _mm_load_ps(static_cast<const float*>(Ptr));
}

/** The float at Ptr in all four lanes. */
FORCEINLINE VectorRegister VectorLoadFloat1(const void* Ptr)
{
	return _mm_load1_ps(static_cast<const float*>(Ptr));
}

/** F in all four lanes. */
FORCEINLINE VectorRegister VectorSetFloat1(float F)
{
	return _mm_set1_ps(F);
}

/** Writes the four lanes to Ptr, which needs no alignment. */
FORCEINLINE void VectorStore(const VectorRegister& Vec, void* Ptr)
{
	_mm_storeu_ps(static_cast<float*>(Ptr), Vec);
}

/** Writes the four lanes to Ptr, which must be 16-byte aligned. */
FORCEINLINE void VectorStoreAligned(const VectorRegister& Vec, void* Ptr)
{
	_mm_store_ps(static_cast<float*>(Ptr), Vec);
}

/** Lane ElementIndex (0 to 3). */
FORCEINLINE float VectorGetComponent(VectorRegister Vec, uint32 ElementIndex)
{
	float Lanes[4];
	_mm_storeu_ps(Lanes, Vec);
	return Lanes[ElementIndex & 3];
}

/** Lane by lane, each an IEEE single-precision operation rounded to nearest (no fused multiply-add). */
FORCEINLINE VectorRegister VectorAdd(const VectorRegister& Vec1, const VectorRegister& Vec2)
{
	return _mm_add_ps(Vec1, Vec2);
}

FORCEINLINE VectorRegister VectorSubtract(const VectorRegister& Vec1, const VectorRegister& Vec2)
{
	return _mm_sub_ps(Vec1, Vec2);
}

FORCEINLINE VectorRegister VectorMultiply(const VectorRegister& Vec1, const VectorRegister& Vec2)
{
	return _mm_mul_ps(Vec1, Vec2);
}

/** Vec1 * Vec2 + Vec3, rounded after the product and again after the sum. */
FORCEINLINE VectorRegister VectorMultiplyAdd(const VectorRegister& Vec1, const VectorRegister& Vec2, const VectorRegister& Vec3)
{
	return _mm_add_ps(_mm_mul_ps(Vec1, Vec2), Vec3);
}

/** 0 - Vec: note that a +0 lane stays +0. */
FORCEINLINE VectorRegister VectorNegate(const VectorRegister& Vec)
{
	return _mm_sub_ps(_mm_setzero_ps(), Vec);
}

FORCEINLINE VectorRegister VectorBitwiseXor(const VectorRegister& Vec1, const VectorRegister& Vec2)
{
	return _mm_xor_ps(Vec1, Vec2);
}
