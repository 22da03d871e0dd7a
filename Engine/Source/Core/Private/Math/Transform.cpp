#include "Math/Transform.h"

const FTransform FTransform::Identity(FQuat(0.f, 0.f, 0.f, 1.f), FVector(0.f, 0.f, 0.f), FVector(1.f, 1.f, 1.f));

FMatrix FTransform::ToMatrixWithScale() const
{
	const float X2 = Rotation.X + Rotation.X;
	const float Y2 = Rotation.Y + Rotation.Y;
	const float Z2 = Rotation.Z + Rotation.Z;
	const float XX = Rotation.X * X2;
	const float XY = Rotation.X * Y2;
	const float XZ = Rotation.X * Z2;
	const float YY = Rotation.Y * Y2;
	const float YZ = Rotation.Y * Z2;
	const float ZZ = Rotation.Z * Z2;
	const float WX = Rotation.W * X2;
	const float WY = Rotation.W * Y2;
	const float WZ = Rotation.W * Z2;

	// Each row is a rotated unit axis times that axis's scale.
	const FVector AxisX = FVector(1.f - (YY + ZZ), XY + WZ, XZ - WY) * Scale3D.X;
	const FVector AxisY = FVector(XY - WZ, 1.f - (XX + ZZ), YZ + WX) * Scale3D.Y;
	const FVector AxisZ = FVector(XZ + WY, YZ - WX, 1.f - (XX + YY)) * Scale3D.Z;
	return FMatrix(AxisX, AxisY, AxisZ, Translation);
}

void FTransform::MultiplyUsingMatrixWithScale(FTransform* OutTransform, const FTransform* A, const FTransform* B)
{
	const FVector DesiredScale = A->Scale3D * B->Scale3D;
	FMatrix Product = A->ToMatrixWithScale() * B->ToMatrixWithScale();
	Product.RemoveScaling();

	// A reflection in the product cannot live in a rotation; flipping the axes whose composed scale is negative
	// moves it into the scale, where DesiredScale keeps it.
	const FVector Sign = DesiredScale.GetSignVector();
	Product.SetAxis(0, Product.GetScaledAxis(EAxis::X) * Sign.X);
	Product.SetAxis(1, Product.GetScaledAxis(EAxis::Y) * Sign.Y);
	Product.SetAxis(2, Product.GetScaledAxis(EAxis::Z) * Sign.Z);

	FQuat Rotation(Product);
	Rotation.Normalize();

	OutTransform->Rotation = Rotation;
	OutTransform->Translation = Product.GetOrigin();
	OutTransform->Scale3D = DesiredScale;
}
