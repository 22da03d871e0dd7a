// Stands for the engine's Math/Vector.h: the single-precision 3D vector FVector.
#pragma once

#include "CoreTypes.h"
#include "Math/UnrealMathUtility.h"

/**
 * A point, direction or per-axis scale in 3D space, in single precision. The default constructor leaves the
 * components uninitialised; use FVector(ForceInit) or ZeroVector for a zero vector. A plain value: safe to use
 * from any thread as long as each instance is not written concurrently.
 */
struct FVector
{
	float X;
	float Y;
	float Z;

	/** (0, 0, 0). */
	static CORE_API const FVector ZeroVector;
	/** (1, 1, 1). */
	static CORE_API const FVector OneVector;
	/** (0, 0, 1). */
	static CORE_API const FVector UpVector;

	FVector() = default;
	constexpr explicit FVector(float InF) : X(InF), Y(InF), Z(InF) {}
	constexpr FVector(float InX, float InY, float InZ) : X(InX), Y(InY), Z(InZ) {}
	constexpr explicit FVector(EForceInit) : X(0.f), Y(0.f), Z(0.f) {}

	FORCEINLINE FVector operator+(const FVector& V) const { return FVector(X + V.X, Y + V.Y, Z + V.Z); }
	FORCEINLINE FVector operator-(const FVector& V) const { return FVector(X - V.X, Y - V.Y, Z - V.Z); }
	/** Componentwise product. */
	FORCEINLINE FVector operator*(const FVector& V) const { return FVector(X * V.X, Y * V.Y, Z * V.Z); }
	/** Componentwise quotient. */
	FORCEINLINE FVector operator/(const FVector& V) const { return FVector(X / V.X, Y / V.Y, Z / V.Z); }
	FORCEINLINE FVector operator*(float Scale) const { return FVector(X * Scale, Y * Scale, Z * Scale); }
	FORCEINLINE FVector operator/(float Scale) const
	{
		const float RScale = 1.f / Scale;
		return FVector(X * RScale, Y * RScale, Z * RScale);
	}
	FORCEINLINE FVector operator-() const { return FVector(-X, -Y, -Z); }

	FORCEINLINE FVector& operator+=(const FVector& V)
	{
		X += V.X;
		Y += V.Y;
		Z += V.Z;
		return *this;
	}
	FORCEINLINE FVector& operator-=(const FVector& V)
	{
		X -= V.X;
		Y -= V.Y;
		Z -= V.Z;
		return *this;
	}
	FORCEINLINE FVector& operator*=(float Scale)
	{
		X *= Scale;
		Y *= Scale;
		Z *= Scale;
		return *this;
	}

	/** Cross product. */
	FORCEINLINE FVector operator^(const FVector& V) const
	{
		return FVector(Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X);
	}
	/** Dot product. */
	FORCEINLINE float operator|(const FVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }

	static FORCEINLINE FVector CrossProduct(const FVector& A, const FVector& B) { return A ^ B; }
	static FORCEINLINE float DotProduct(const FVector& A, const FVector& B) { return A | B; }

	/** Exact componentwise comparison. */
	FORCEINLINE bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
	FORCEINLINE bool operator!=(const FVector& V) const { return !(*this == V); }

	/** True when every component differs from V's by at most Tolerance. */
	FORCEINLINE bool Equals(const FVector& V, float Tolerance = KINDA_SMALL_NUMBER) const
	{
		return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance;
	}

	/** Component by index: 0 is X, 1 is Y, anything else Z. */
	FORCEINLINE float& operator[](int32 Index) { return Index == 0 ? X : (Index == 1 ? Y : Z); }
	FORCEINLINE float operator[](int32 Index) const { return Index == 0 ? X : (Index == 1 ? Y : Z); }

	FORCEINLINE float SizeSquared() const { return X * X + Y * Y + Z * Z; }
	FORCEINLINE float Size() const { return FMath::Sqrt(SizeSquared()); }

	/** This vector scaled to unit length, or the zero vector when its squared length is below Tolerance. */
	FORCEINLINE FVector GetSafeNormal(float Tolerance = SMALL_NUMBER) const
	{
		const float SquareSum = SizeSquared();
		if (SquareSum == 1.f)
		{
			return *this;
		}
		if (SquareSum < Tolerance)
		{
			return FVector(0.f, 0.f, 0.f);
		}
		return *this * FMath::InvSqrt(SquareSum);
	}

	/** Smallest component. */
	FORCEINLINE float GetMin() const { return FMath::Min(FMath::Min(X, Y), Z); }
	/** Smallest component magnitude. */
	FORCEINLINE float GetAbsMin() const { return FMath::Min(FMath::Min(FMath::Abs(X), FMath::Abs(Y)), FMath::Abs(Z)); }

	/** Per component: -1 where negative, +1 where zero (of either sign) or positive. */
	FORCEINLINE FVector GetSignVector() const
	{
		return FVector(X >= 0.f ? 1.f : -1.f, Y >= 0.f ? 1.f : -1.f, Z >= 0.f ? 1.f : -1.f);
	}

	/** True when any component is NaN or infinite. */
	FORCEINLINE bool ContainsNaN() const { return !FMath::IsFinite(X) || !FMath::IsFinite(Y) || !FMath::IsFinite(Z); }

	/** True when every component's magnitude is at most Tolerance. */
	FORCEINLINE bool IsNearlyZero(float Tolerance = KINDA_SMALL_NUMBER) const
	{
		return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance && FMath::Abs(Z) <= Tolerance;
	}
};

FORCEINLINE FVector operator*(float Scale, const FVector& V)
{
	return V * Scale;
}
