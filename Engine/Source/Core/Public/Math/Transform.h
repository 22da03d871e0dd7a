// Stands for the engine's Math/Transform.h: FTransform, a rotation, translation and per-axis scale.
#pragma once

#include "CoreTypes.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/UnrealMathUtility.h"
#include "Math/Vector.h"

/**
 * A rotation, translation and 3D scale. Applied to a point P it gives Rotation(Scale3D * P) + Translation. A * B
 * applies A first and then B: when A is given relative to B, A * B is A expressed in B's parent space. The
 * rotation is kept a unit quaternion. A plain value, usable from any thread.
 */
struct FTransform
{
	/** No rotation, no translation, unit scale. */
	static CORE_API const FTransform Identity;

	/** The identity transform. */
	constexpr FTransform() : Rotation(0.f, 0.f, 0.f, 1.f), Translation(0.f, 0.f, 0.f), Scale3D(1.f, 1.f, 1.f) {}

	constexpr explicit FTransform(const FVector& InTranslation)
	    : Rotation(0.f, 0.f, 0.f, 1.f), Translation(InTranslation), Scale3D(1.f, 1.f, 1.f)
	{
	}

	constexpr FTransform(const FQuat& InRotation, const FVector& InTranslation,
	                     const FVector& InScale3D = FVector(1.f, 1.f, 1.f))
	    : Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D)
	{
	}

	/** This transform, relative to Other, expressed in Other's parent space; see Multiply. */
	FORCEINLINE FTransform operator*(const FTransform& Other) const
	{
		FTransform Output;
		Multiply(&Output, this, &Other);
		return Output;
	}

	FORCEINLINE FTransform& operator*=(const FTransform& Other)
	{
		Multiply(this, this, &Other);
		return *this;
	}

	/**
	 * OutTransform = A * B: rotation B.R * A.R, translation B.R(B.S * A.T) + B.T, scale A.S * B.S. When either
	 * scale has a negative component, the product of the two scaled matrices is decomposed instead, so that
	 * reflections come out as a proper rotation with the signs carried by the scale. OutTransform may be A or B.
	 */
	static FORCEINLINE void Multiply(FTransform* OutTransform, const FTransform* A, const FTransform* B)
	{
		if (FMath::Min(A->Scale3D.GetMin(), B->Scale3D.GetMin()) < 0.f)
		{
			MultiplyUsingMatrixWithScale(OutTransform, A, B);
			return;
		}
		const FQuat Rotation = B->Rotation * A->Rotation;
		const FVector Translation = B->Rotation.RotateVector(B->Scale3D * A->Translation) + B->Translation;
		const FVector Scale3D = A->Scale3D * B->Scale3D;
		OutTransform->Rotation = Rotation;
		OutTransform->Translation = Translation;
		OutTransform->Scale3D = Scale3D;
	}

	/**
	 * The identity when no scale component exceeds SMALL_NUMBER in magnitude. Otherwise scale 1/S per component
	 * (0 where |S| <= SMALL_NUMBER), the conjugate rotation R', and translation -R'(S' * T).
	 */
	FORCEINLINE FTransform Inverse() const
	{
		if (Scale3D.IsNearlyZero(SMALL_NUMBER))
		{
			return FTransform();
		}
		const FQuat InvRotation = Rotation.Inverse();
		const FVector InvScale3D = GetSafeScaleReciprocal(Scale3D);
		return FTransform(InvRotation, -InvRotation.RotateVector(InvScale3D * Translation), InvScale3D);
	}

	/** This transform expressed relative to Other: *this * Other.Inverse(). */
	FORCEINLINE FTransform GetRelativeTransform(const FTransform& Other) const { return *this * Other.Inverse(); }

	/** Point V carried by scale, rotation and translation. */
	FORCEINLINE FVector TransformPosition(const FVector& V) const
	{
		return Rotation.RotateVector(Scale3D * V) + Translation;
	}

	/** Direction V carried by scale and rotation, without translation. */
	FORCEINLINE FVector TransformVector(const FVector& V) const { return Rotation.RotateVector(Scale3D * V); }

	/** Undoes TransformPosition; axes with (nearly) zero scale map to 0. */
	FORCEINLINE FVector InverseTransformPosition(const FVector& V) const
	{
		return Rotation.UnrotateVector(V - Translation) * GetSafeScaleReciprocal(Scale3D);
	}

	/** Rotations equal as rotations (q or -q), translations and scales componentwise, all within Tolerance. */
	FORCEINLINE bool Equals(const FTransform& Other, float Tolerance = KINDA_SMALL_NUMBER) const
	{
		return Rotation.Equals(Other.Rotation, Tolerance) && Translation.Equals(Other.Translation, Tolerance) &&
		       Scale3D.Equals(Other.Scale3D, Tolerance);
	}

	/** The matrix that applies this transform to row vectors, scale included. */
	CORE_API FMatrix ToMatrixWithScale() const;

	/** 1 / InScale per component, 0 where the magnitude is at most Tolerance. */
	static FORCEINLINE FVector GetSafeScaleReciprocal(const FVector& InScale, float Tolerance = SMALL_NUMBER)
	{
		return FVector(FMath::Abs(InScale.X) <= Tolerance ? 0.f : 1.f / InScale.X,
		               FMath::Abs(InScale.Y) <= Tolerance ? 0.f : 1.f / InScale.Y,
		               FMath::Abs(InScale.Z) <= Tolerance ? 0.f : 1.f / InScale.Z);
	}

	FORCEINLINE const FQuat& GetRotation() const { return Rotation; }
	FORCEINLINE const FVector& GetTranslation() const { return Translation; }
	FORCEINLINE const FVector& GetScale3D() const { return Scale3D; }
	FORCEINLINE void SetRotation(const FQuat& NewRotation) { Rotation = NewRotation; }
	FORCEINLINE void SetTranslation(const FVector& NewTranslation) { Translation = NewTranslation; }
	FORCEINLINE void SetScale3D(const FVector& NewScale3D) { Scale3D = NewScale3D; }
	FORCEINLINE void SetIdentity() { *this = FTransform(); }

private:
	/** Multiply's path for negative scales. */
	static CORE_API void MultiplyUsingMatrixWithScale(FTransform* OutTransform, const FTransform* A,
	                                                  const FTransform* B);

	FQuat Rotation;
	FVector Translation;
	FVector Scale3D;
};
