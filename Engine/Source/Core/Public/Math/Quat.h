// Stands for the engine's Math/Quat.h: the rotation quaternion FQuat.
#pragma once

#include "CoreTypes.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"
#include "Math/VectorRegister.h"


struct FMatrix;

/**
 * A rotation as a quaternion (X, Y, Z, W), W being the scalar part. Products follow Hamilton's rule, so A * B
 * rotates by B first and then by A. Rotations are expected to be unit quaternions. The default constructor leaves
 * the components uninitialised. A plain value, usable from any thread.
 */
struct FQuat
{
	float X;
	float Y;
	float Z;
	float W;

	/** (0, 0, 0, 1), no rotation. */
	static CORE_API const FQuat Identity;

	FQuat() = default;
	constexpr FQuat(float InX, float InY, float InZ, float InW) : X(InX), Y(InY), Z(InZ), W(InW) {}

	/** ForceInit gives the identity, ForceInitToZero all zeros. */
	constexpr explicit FQuat(EForceInit ZeroOrNot) : X(0.f), Y(0.f), Z(0.f), W(ZeroOrNot == ForceInitToZero ? 0.f : 1.f)
	{
	}

	/** Rotation of AngleRad radians about Axis, which must have unit length; positive angles turn counter-clockwise
	 * when looking down the axis towards the origin. */
	FORCEINLINE FQuat(const FVector& Axis, float AngleRad)
	{
		float S;
		float C;
		FMath::SinCos(&S, &C, 0.5f * AngleRad);
		X = S * Axis.X;
		Y = S * Axis.Y;
		Z = S * Axis.Z;
		W = C;
	}

	/** The rotation of a matrix whose upper 3x3 part is a pure rotation (unit, orthogonal axes); identity when an
	 * axis is (nearly) zero. */
	CORE_API explicit FQuat(const FMatrix& M);

	/** Hamilton product: the rotation Q followed by this one. */
	FORCEINLINE FQuat operator*(const FQuat& Q) const
	{
		FQuat Result;
		VectorStore(VectorQuaternionMultiply2(VectorLoad(&X), VectorLoad(&Q.X)), &Result.X);
		return Result;
	}
	FORCEINLINE FQuat& operator*=(const FQuat& Q) { return *this = *this * Q; }

	/** Same as RotateVector. */
	FORCEINLINE FVector operator*(const FVector& V) const { return RotateVector(V); }

	FORCEINLINE FQuat operator*(float Scale) const { return FQuat(X * Scale, Y * Scale, Z * Scale, W * Scale); }
	FORCEINLINE FQuat operator+(const FQuat& Q) const { return FQuat(X + Q.X, Y + Q.Y, Z + Q.Z, W + Q.W); }
	FORCEINLINE FQuat operator-(const FQuat& Q) const { return FQuat(X - Q.X, Y - Q.Y, Z - Q.Z, W - Q.W); }

	/** Exact componentwise comparison; q and -q differ here. */
	FORCEINLINE bool operator==(const FQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
	FORCEINLINE bool operator!=(const FQuat& Q) const { return !(*this == Q); }

	/** True when every component is within Tolerance of Q's or of -Q's, both being the same rotation. */
	FORCEINLINE bool Equals(const FQuat& Q, float Tolerance = KINDA_SMALL_NUMBER) const
	{
		return (FMath::Abs(X - Q.X) <= Tolerance && FMath::Abs(Y - Q.Y) <= Tolerance &&
		        FMath::Abs(Z - Q.Z) <= Tolerance && FMath::Abs(W - Q.W) <= Tolerance) ||
		       (FMath::Abs(X + Q.X) <= Tolerance && FMath::Abs(Y + Q.Y) <= Tolerance &&
		        FMath::Abs(Z + Q.Z) <= Tolerance && FMath::Abs(W + Q.W) <= Tolerance);
	}

	/** V rotated by this unit quaternion. */
	FORCEINLINE FVector RotateVector(const FVector& V) const
	{
		const FVector Q(X, Y, Z);
		const FVector T = 2.f * FVector::CrossProduct(Q, V);
		return V + (W * T) + FVector::CrossProduct(Q, T);
	}

	/** V rotated by the inverse of this unit quaternion. */
	FORCEINLINE FVector UnrotateVector(const FVector& V) const
	{
		const FVector Q(-X, -Y, -Z);
		const FVector T = 2.f * FVector::CrossProduct(Q, V);
		return V + (W * T) + FVector::CrossProduct(Q, T);
	}

	/** The inverse of a unit quaternion: its conjugate (-X, -Y, -Z, W). */
	FORCEINLINE FQuat Inverse() const { return FQuat(-X, -Y, -Z, W); }

	FORCEINLINE float SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
	FORCEINLINE float Size() const { return FMath::Sqrt(SizeSquared()); }

	/** True when the squared size is within THRESH_QUAT_NORMALIZED of 1. */
	FORCEINLINE bool IsNormalized() const { return FMath::Abs(1.f - SizeSquared()) < THRESH_QUAT_NORMALIZED; }

	/** Scales to unit size; becomes the identity when the squared size is below Tolerance. */
	FORCEINLINE void Normalize(float Tolerance = SMALL_NUMBER)
	{
		const float SquareSum = SizeSquared();
		if (SquareSum >= Tolerance)
		{
			const float Scale = FMath::InvSqrt(SquareSum);
			X *= Scale;
			Y *= Scale;
			Z *= Scale;
			W *= Scale;
		}
		else
		{
			*this = FQuat(0.f, 0.f, 0.f, 1.f);
		}
	}

	FORCEINLINE FQuat GetNormalized(float Tolerance = SMALL_NUMBER) const
	{
		FQuat Result(*this);
		Result.Normalize(Tolerance);
		return Result;
	}
};
