// Stands for the engine's Math/Matrix.h: the 4x4 transform matrix FMatrix.
#pragma once

#include "CoreTypes.h"
#include "Math/Axis.h"
#include "Math/Quat.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"

/**
 * A 4x4 matrix that transforms row vectors: a point P maps to P * M. Rows 0 to 2 are the images of the X, Y and Z
 * axes, row 3 is the translation, so A * B applies A first and then B. The default constructor leaves the elements
 * uninitialised. A plain value, usable from any thread.
 */
struct FMatrix
{
	float M[4][4];

	static CORE_API const FMatrix Identity;

	FMatrix() = default;

	/** Zero matrix. */
	constexpr explicit FMatrix(EForceInit) : M{} {}

	/** Rows InX, InY, InZ (axes, fourth column 0) and InW (origin, fourth column 1). */
	constexpr FMatrix(const FVector& InX, const FVector& InY, const FVector& InZ, const FVector& InW)
	    : M{{InX.X, InX.Y, InX.Z, 0.f},
	        {InY.X, InY.Y, InY.Z, 0.f},
	        {InZ.X, InZ.Y, InZ.Z, 0.f},
	        {InW.X, InW.Y, InW.Z, 1.f}}
	{
	}

	CORE_API FMatrix operator*(const FMatrix& Other) const;

	void SetIdentity() { *this = Identity; }

	/** Row 0, 1 or 2 as it stands, scale included; zero for EAxis::None. */
	FORCEINLINE FVector GetScaledAxis(EAxis::Type InAxis) const
	{
		switch (InAxis)
		{
			case EAxis::X:
				return FVector(M[0][0], M[0][1], M[0][2]);
			case EAxis::Y:
				return FVector(M[1][0], M[1][1], M[1][2]);
			case EAxis::Z:
				return FVector(M[2][0], M[2][1], M[2][2]);
			default:
				return FVector(0.f, 0.f, 0.f);
		}
	}

	/** Replaces the first three elements of row i (0 to 2). */
	FORCEINLINE void SetAxis(int32 i, const FVector& Axis)
	{
		M[i][0] = Axis.X;
		M[i][1] = Axis.Y;
		M[i][2] = Axis.Z;
	}

	FORCEINLINE FVector GetOrigin() const { return FVector(M[3][0], M[3][1], M[3][2]); }

	FORCEINLINE void SetOrigin(const FVector& NewOrigin)
	{
		M[3][0] = NewOrigin.X;
		M[3][1] = NewOrigin.Y;
		M[3][2] = NewOrigin.Z;
	}

	/** Scales each of the three axes to unit length, leaving those whose squared length is below Tolerance as they
	 * are. The origin is untouched. */
	CORE_API void RemoveScaling(float Tolerance = SMALL_NUMBER);

	/** Same as FQuat(*this). */
	FQuat ToQuat() const { return FQuat(*this); }
};
