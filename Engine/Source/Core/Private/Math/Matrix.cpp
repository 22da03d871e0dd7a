/*
 * Provides the identity matrix, the 4x4 product and the removal of scale from the three axis rows.
 * With row vectors, A * B applies A first and then B.
 */
#include "Math/Matrix.h"

const FMatrix FMatrix::Identity(FVector(1.f, 0.f, 0.f), FVector(0.f, 1.f, 0.f), FVector(0.f, 0.f, 1.f),
                                FVector(0.f, 0.f, 0.f));

FMatrix FMatrix::operator*(const FMatrix& Other) const
{
	FMatrix Result;
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Column = 0; Column < 4; ++Column)
		{
			Result.M[Row][Column] = M[Row][0] * Other.M[0][Column] + M[Row][1] * Other.M[1][Column] +
			                        M[Row][2] * Other.M[2][Column] + M[Row][3] * Other.M[3][Column];
		}
	}
	return Result;
}

void FMatrix::RemoveScaling(float Tolerance)
{
	for (int32 Row = 0; Row < 3; ++Row)
	{
		const float SquareSum = M[Row][0] * M[Row][0] + M[Row][1] * M[Row][1] + M[Row][2] * M[Row][2];
		// Rows shorter than the tolerance are left alone, which avoids dividing by nearly zero. A
		// row (0, 3, 4) has square sum 25 and is multiplied by 0.2, giving (0, 0.6, 0.8).
		if (SquareSum >= Tolerance)
		{
			const float Scale = FMath::InvSqrt(SquareSum);
			M[Row][0] *= Scale;
			M[Row][1] *= Scale;
			M[Row][2] *= Scale;
		}
	}
}
