// Stands for the engine's Math/UnrealMathUtility.h: the FMath helpers and the common math constants.
#pragma once

#include "CoreTypes.h"

#include <cmath>
#include <math.h>

#define PI (3.1415926535897932f)
#define SMALL_NUMBER (1.e-8f)
#define KINDA_SMALL_NUMBER (1.e-4f)

/** How far a quaternion's squared size may stray from 1 and still count as normalised. */
#define THRESH_QUAT_NORMALIZED (0.01f)

/** Scalar math helpers. Every function is pure and may be called from any thread. */
struct FMath
{
	template <class T>
	static constexpr FORCEINLINE T Abs(const T A)
	{
		return (A >= static_cast<T>(0)) ? A : -A;
	}

	template <class T>
	static constexpr FORCEINLINE T Min(const T A, const T B)
	{
		return (A <= B) ? A : B;
	}

	template <class T>
	static constexpr FORCEINLINE T Max(const T A, const T B)
	{
		return (A >= B) ? A : B;
	}

	/** Value limited to [MinValue, MaxValue]; MinValue must not exceed MaxValue. */
	template <class T>
	static constexpr FORCEINLINE T Clamp(const T Value, const T MinValue, const T MaxValue)
	{
		return Value < MinValue ? MinValue : (Value < MaxValue ? Value : MaxValue);
	}

	template <class T>
	static constexpr FORCEINLINE T Square(const T A)
	{
		return A * A;
	}

	static FORCEINLINE float Sqrt(float Value) { return std::sqrt(Value); }

	/** 1 / sqrt(Value), computed exactly rather than estimated; infinite for 0. */
	static FORCEINLINE float InvSqrt(float Value) { return 1.0f / std::sqrt(Value); }

	/** Trigonometric functions of single-precision angles in radians. */
	static FORCEINLINE float Sin(float Value) { return std::sin(Value); }
	static FORCEINLINE float Cos(float Value) { return std::cos(Value); }
	static FORCEINLINE float Acos(float Value) { return std::acos(Value); }
	static FORCEINLINE float Atan2(float Y, float X) { return std::atan2(Y, X); }

	/**
	 * Sine and cosine of Value (radians) at once. Both results are within about one unit in the last place of the
	 * true values for every finite float, however large; a NaN or infinite angle gives NaN.
	 */
	static FORCEINLINE void SinCos(float* ScalarSin, float* ScalarCos, float Value)
	{
		// The C library's single-precision routine reduces even huge arguments exactly and stays within one unit in
		// the last place over the whole float range, at a fraction of the cost of going through double.
		sincosf(Value, ScalarSin, ScalarCos);
	}

	static FORCEINLINE bool IsFinite(float Value) { return std::isfinite(Value); }
	static FORCEINLINE bool IsNaN(float Value) { return std::isnan(Value); }

	static FORCEINLINE bool IsNearlyEqual(float A, float B, float ErrorTolerance = SMALL_NUMBER)
	{
		return Abs(A - B) <= ErrorTolerance;
	}

	static FORCEINLINE bool IsNearlyZero(float Value, float ErrorTolerance = SMALL_NUMBER)
	{
		return Abs(Value) <= ErrorTolerance;
	}

	template <class T>
	static constexpr FORCEINLINE T DegreesToRadians(const T DegVal)
	{
		return DegVal * (PI / 180.f);
	}

	template <class T>
	static constexpr FORCEINLINE T RadiansToDegrees(const T RadVal)
	{
		return RadVal * (180.f / PI);
	}
};
