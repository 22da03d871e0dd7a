#include "Math/Quat.h"

#include "Math/Matrix.h"

const FQuat FQuat::Identity(0.f, 0.f, 0.f, 1.f);

FQuat::FQuat(const FMatrix& M)
{
	if (M.GetScaledAxis(EAxis::X).IsNearlyZero() || M.GetScaledAxis(EAxis::Y).IsNearlyZero() ||
	    M.GetScaledAxis(EAxis::Z).IsNearlyZero())
	{
		*this = Identity;
		return;
	}

	// Rows are the rotated axes, so M[i][j] - M[j][i] = 4 * W * (the component for the third axis, signed by the
	// cyclic order of i, j) and M[i][j] + M[j][i] = 4 * q_i * q_j. Derive first the largest of W, X, Y, Z from the
	// diagonal, then the others from it, to avoid dividing by a small number.
	const float Trace = M.M[0][0] + M.M[1][1] + M.M[2][2];
	if (Trace > 0.f)
	{
		const float InvS = FMath::InvSqrt(Trace + 1.f);
		W = 0.5f / InvS;
		const float S = 0.5f * InvS;
		X = (M.M[1][2] - M.M[2][1]) * S;
		Y = (M.M[2][0] - M.M[0][2]) * S;
		Z = (M.M[0][1] - M.M[1][0]) * S;
		return;
	}

	int32 I = 0;
	if (M.M[1][1] > M.M[0][0])
	{
		I = 1;
	}
	if (M.M[2][2] > M.M[I][I])
	{
		I = 2;
	}
	const int32 J = (I + 1) % 3;
	const int32 K = (J + 1) % 3;

	const float InvS = FMath::InvSqrt(M.M[I][I] - M.M[J][J] - M.M[K][K] + 1.f);
	const float S = 0.5f * InvS;
	float Components[3];
	Components[I] = 0.5f / InvS;
	Components[J] = (M.M[I][J] + M.M[J][I]) * S;
	Components[K] = (M.M[I][K] + M.M[K][I]) * S;
	X = Components[0];
	Y = Components[1];
	Z = Components[2];
	W = (M.M[J][K] - M.M[K][J]) * S;
}
