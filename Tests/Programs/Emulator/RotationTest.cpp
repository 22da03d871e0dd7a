#include "RotationMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace VelcastEmulator;

namespace
{
	/** A uniformly random rotation, from a normalised 4-D Gaussian quaternion. */
	FRotationMatrix RandomRotation(std::mt19937_64& Random)
	{
		std::normal_distribution<double> Normal;
		double X = Normal(Random);
		double Y = Normal(Random);
		double Z = Normal(Random);
		double W = Normal(Random);
		const double Length = std::sqrt(X * X + Y * Y + Z * Z + W * W);
		X /= Length;
		Y /= Length;
		Z /= Length;
		W /= Length;
		FRotationMatrix Result;
		Result.M = {{{1 - 2 * (Y * Y + Z * Z), 2 * (X * Y - Z * W), 2 * (X * Z + Y * W)},
			{2 * (X * Y + Z * W), 1 - 2 * (X * X + Z * Z), 2 * (Y * Z - X * W)},
			{2 * (X * Z - Y * W), 2 * (Y * Z + X * W), 1 - 2 * (X * X + Y * Y)}}};
		return Result;
	}

	void ExpectRoundTrip(const FRotationMatrix& Rotation, double Tolerance = 1e-9)
	{
		const FTriple Angles = Rotation.ToYXZ();
		EXPECT_LE(Rotation.MaxDifference(FRotationMatrix::FromYXZ(Angles)), Tolerance)
			<< "angles " << Angles[0] << ", " << Angles[1] << ", " << Angles[2];
		EXPECT_GE(Angles[1], -90.0);
		EXPECT_LE(Angles[1], 90.0);
		for (const double Angle : {Angles[0], Angles[2]})
		{
			EXPECT_GT(Angle, -180.0);
			EXPECT_LE(Angle, 180.0);
		}
	}
}

TEST(RotationMatrix, DecomposesRandomRotationsIntoYXZThatRecompose)
{
	std::mt19937_64 Random(7);
	for (int Index = 0; Index < 20000; ++Index)
	{
		ExpectRoundTrip(RandomRotation(Random));
	}
}

TEST(RotationMatrix, DecomposesAtAndNearGimbalLock)
{
	std::mt19937_64 Random(11);
	std::uniform_real_distribution<double> Angle(-180.0, 180.0);
	// Within about 1e-6 degrees of the lock A and C can only be told apart to about 1e-8.
	for (const double B : {90.0, -90.0, 90.0 - 1e-7, -90.0 + 1e-7, 90.0 - 1e-6, -90.0 + 1e-6, 90.0 - 1e-5, 89.9})
	{
		for (int Index = 0; Index < 200; ++Index)
		{
			SCOPED_TRACE(testing::Message() << "B " << B);
			const FRotationMatrix Rotation = FRotationMatrix::FromYXZ({Angle(Random), B, Angle(Random)});
			ExpectRoundTrip(Rotation, 2e-8);
		}
	}
	// Exactly locked: the whole turn goes into A (C = 0), with A - C kept at +90 and A + C at -90.
	const FTriple Up = FRotationMatrix::FromYXZ({70.0, 90.0, 30.0}).ToYXZ();
	EXPECT_NEAR(Up[0], 40.0, 1e-9);
	EXPECT_EQ(Up[1], 90.0);
	EXPECT_EQ(Up[2], 0.0);
	const FTriple Down = FRotationMatrix::FromYXZ({70.0, -90.0, 30.0}).ToYXZ();
	EXPECT_NEAR(Down[0], 100.0, 1e-9);
	EXPECT_EQ(Down[1], -90.0);
	EXPECT_EQ(Down[2], 0.0);
}

TEST(RotationMatrix, TripleMeansWhatTheDecoderMakesOfItThroughTheYZMirror)
{
	// The receiver turns (30, 45, 60) into the engine quaternion (-0.4396797, -0.3604234, -0.0222600, 0.8223632).
	// Seen through the mirror that swaps y and z, Ry(30) Rx(45) Rz(60) must be that same rotation.
	const double X = -0.4396797;
	const double Y = -0.3604234;
	const double Z = -0.0222600;
	const double W = 0.8223632;
	FRotationMatrix Engine;
	Engine.M = {{{1 - 2 * (Y * Y + Z * Z), 2 * (X * Y - Z * W), 2 * (X * Z + Y * W)},
		{2 * (X * Y + Z * W), 1 - 2 * (X * X + Z * Z), 2 * (Y * Z - X * W)},
		{2 * (X * Z - Y * W), 2 * (Y * Z + X * W), 1 - 2 * (X * X + Y * Y)}}};
	FRotationMatrix Mirror;
	Mirror.M = {{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
	const FRotationMatrix Seen = Mirror * FRotationMatrix::FromYXZ({30.0, 45.0, 60.0}) * Mirror;
	EXPECT_LE(Seen.MaxDifference(Engine), 1e-6);
}
