#include "RotationMatrix.h"

#include <algorithm>
#include <cmath>

namespace VelcastEmulator
{
	namespace
	{
		constexpr double Pi = 3.14159265358979323846;
		constexpr double DegreesToRadians = Pi / 180.0;
		constexpr double RadiansToDegrees = 180.0 / Pi;

		/**
		 * Below this cos(B) the first and last angles are taken as locked together. Rounding makes A and C err by
		 * about 1e-16 / cos(B) when they are computed apart, while taking B as exactly +-90 degrees errs by about
		 * cos(B); the two meet here, so either way the angles recompose the matrix to about 1e-8.
		 */
		constexpr double GimbalLockCosine = 1e-8;
	}

	FRotationMatrix FRotationMatrix::AboutAxis(int Axis, double Degrees)
	{
		const double Radians = Degrees * DegreesToRadians;
		const double S = std::sin(Radians);
		const double C = std::cos(Radians);
		FRotationMatrix Result;
		const int U = (Axis + 1) % 3;
		const int V = (Axis + 2) % 3;
		Result.M[U][U] = C;
		Result.M[U][V] = -S;
		Result.M[V][U] = S;
		Result.M[V][V] = C;
		return Result;
	}

	FRotationMatrix FRotationMatrix::FromYXZ(const FTriple& Angles)
	{
		return AboutAxis(1, Angles[0]) * AboutAxis(0, Angles[1]) * AboutAxis(2, Angles[2]);
	}

	FTriple FRotationMatrix::ToYXZ() const
	{
		// Ry(A) Rx(B) Rz(C) = | cA cC + sA sB sC   sA sB cC - cA sC   sA cB |
		//                     | cB sC              cB cC              -sB   |
		//                     | cA sB sC - sA cC   cA sB cC + sA sC   cA cB |
		const double CosB = std::hypot(M[0][2], M[2][2]);
		const double B = std::atan2(-M[1][2], CosB);
		double A = 0.0;
		double C = 0.0;
		if (CosB > GimbalLockCosine)
		{
			A = std::atan2(M[0][2], M[2][2]);
			C = std::atan2(M[1][0], M[1][1]);
		}
		else if (M[1][2] < 0.0)
		{
			// B = +90: the top-left block is the rotation by A - C.
			A = std::atan2(M[0][1], M[0][0]);
		}
		else
		{
			// B = -90: the top-left block is the rotation by A + C, mirrored.
			A = std::atan2(-M[0][1], M[0][0]);
		}
		const auto ToDegrees = [](double Radians)
		{
			const double Degrees = Radians * RadiansToDegrees;
			return Degrees <= -180.0 ? Degrees + 360.0 : Degrees;
		};
		return {ToDegrees(A), std::clamp(B * RadiansToDegrees, -90.0, 90.0), ToDegrees(C)};
	}

	FRotationMatrix FRotationMatrix::operator*(const FRotationMatrix& Other) const
	{
		FRotationMatrix Result;
		for (int Row = 0; Row < 3; ++Row)
		{
			for (int Column = 0; Column < 3; ++Column)
			{
				Result.M[Row][Column] = M[Row][0] * Other.M[0][Column] + M[Row][1] * Other.M[1][Column]
					+ M[Row][2] * Other.M[2][Column];
			}
		}
		return Result;
	}

	FRotationMatrix FRotationMatrix::Transposed() const
	{
		FRotationMatrix Result;
		for (int Row = 0; Row < 3; ++Row)
		{
			for (int Column = 0; Column < 3; ++Column)
			{
				Result.M[Row][Column] = M[Column][Row];
			}
		}
		return Result;
	}

	FTriple FRotationMatrix::Rotate(const FTriple& Vector) const
	{
		FTriple Result{};
		for (int Row = 0; Row < 3; ++Row)
		{
			Result[Row] = M[Row][0] * Vector[0] + M[Row][1] * Vector[1] + M[Row][2] * Vector[2];
		}
		return Result;
	}

	double FRotationMatrix::MaxDifference(const FRotationMatrix& Other) const
	{
		double Result = 0.0;
		for (int Row = 0; Row < 3; ++Row)
		{
			for (int Column = 0; Column < 3; ++Column)
			{
				Result = std::max(Result, std::abs(M[Row][Column] - Other.M[Row][Column]));
			}
		}
		return Result;
	}
}
