/*
 * Checks the sine and cosine, quaternion and transform arithmetic against worked values, reference
 * calculations and round trips. The tables fix conventions that callers depend on, such as which
 * operand of a product acts first, while the seeded random tests look for cases the tables miss.
 * Comparisons of rotations, vectors and transforms mostly go through one tolerance helper, whose
 * failure messages use the print functions at the top. Sine and cosine are instead measured in
 * representable floats, and one quaternion test compares raw bits.
 */
#include "Math/UnrealMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads stay outside the
// unnamed namespace below. Without them a failure would print the raw bytes of the object.
void PrintTo(const FVector& V, std::ostream* Os)
{
	*Os << "(" << V.X << ", " << V.Y << ", " << V.Z << ")";
}

void PrintTo(const FQuat& Q, std::ostream* Os)
{
	*Os << "(" << Q.X << ", " << Q.Y << ", " << Q.Z << ", " << Q.W << ")";
}

void PrintTo(const FTransform& T, std::ostream* Os)
{
	*Os << "{R ";
	PrintTo(T.GetRotation(), Os);
	*Os << " T ";
	PrintTo(T.GetTranslation(), Os);
	*Os << " S ";
	PrintTo(T.GetScale3D(), Os);
	*Os << "}";
}

namespace
{
	// Sine and cosine of 45 degrees, the half angle of a quarter turn. Negating the axis part
	// turns the other way.
	constexpr float HalfSqrt2 = 0.70710678f;
	constexpr FQuat NoTurn(0.f, 0.f, 0.f, 1.f);
	constexpr FQuat QuarterTurnX(HalfSqrt2, 0.f, 0.f, HalfSqrt2);
	constexpr FQuat QuarterTurnZ(0.f, 0.f, HalfSqrt2, HalfSqrt2);
	constexpr FQuat BackQuarterTurnX(-HalfSqrt2, 0.f, 0.f, HalfSqrt2);
	constexpr FQuat BackQuarterTurnZ(0.f, 0.f, -HalfSqrt2, HalfSqrt2);

	// Wraps Equals so that a failure prints both values and the tolerance. For quaternions Equals
	// also accepts the negated one, so a match means the same rotation and not the same
	// components.
	template <typename T>
	testing::AssertionResult Near(const T& Actual, const T& Expected, float Tolerance = 1e-5f)
	{
		if (Actual.Equals(Expected, Tolerance))
		{
			return testing::AssertionSuccess();
		}
		return testing::AssertionFailure() << testing::PrintToString(Actual) << " is not within " << Tolerance << " of "
		                                   << testing::PrintToString(Expected);
	}

	// Distance in representable floats, counting across zero (+0 and -0 are the same place).
	int64 UlpDistance(float A, float B)
	{
		// Maps a float to an integer that rises with its value. Raw bits of negative floats run
		// backwards, so their magnitude is negated: the smallest negative float gives -1, both
		// zeros give 0 and the smallest positive gives 1, a distance of 2 end to end.
		const auto Ordered = [](float F)
		{
			int32 Bits;
			std::memcpy(&Bits, &F, sizeof(Bits));
			return Bits < 0 ? -static_cast<int64>(Bits & 0x7fffffff) : static_cast<int64>(Bits);
		};
		// Needs 64 bits: the largest positive and negative floats are more than four billion steps
		// apart.
		const int64 Distance = Ordered(A) - Ordered(B);
		return Distance < 0 ? -Distance : Distance;
	}

	// Four independent normal values have no preferred direction, so after normalizing the
	// rotations are spread evenly. The order in which the arguments are drawn is up to the
	// compiler, so one seed can give different rotations elsewhere.
	FQuat RandomRotation(std::mt19937& Random)
	{
		std::normal_distribution<float> Normal;
		FQuat Q(Normal(Random), Normal(Random), Normal(Random), Normal(Random));
		Q.Normalize();
		return Q;
	}

	FVector RandomVector(std::mt19937& Random, float Low, float High)
	{
		std::uniform_real_distribution<float> Uniform(Low, High);
		return FVector(Uniform(Random), Uniform(Random), Uniform(Random));
	}
} // namespace

TEST(FMath, SinCosIsWithinOneUlpOverTheWholeFloatRange)
{
	const float Largest = std::numeric_limits<float>::max();
	std::vector<float> Angles = {0.f, -0.f,   1e-40f, 1e-30f, 1e-4f,   0.5f,    PI,
	                             -PI, 2 * PI, 1e10f,  -1e20f, Largest, -Largest};
	// Floats next to multiples of pi are where a reduction with too few bits of pi loses the result entirely.
	for (double Multiple = 1.0; Multiple < 1e30; Multiple *= 3.7)
	{
		// Multiple is cut to a whole number first: 1, 3.7 and 13.69 give 1, 3 and 13 times pi.
		Angles.push_back(static_cast<float>(std::floor(Multiple) * 3.14159265358979323846));
	}
	// Walks the bit patterns of the positive floats and stops before 0x7f800000, which is
	// infinity. Stepping through bits rather than values covers every exponent evenly, and the odd
	// step varies the low mantissa bits.
	for (uint32 Bits = 0; Bits < 0x7f800000u; Bits += 0x3fffu)
	{
		float Angle;
		std::memcpy(&Angle, &Bits, sizeof(Angle));
		Angles.push_back(Angle);
		Angles.push_back(-Angle);
	}

	for (const float Angle : Angles)
	{
		float Sin;
		float Cos;
		FMath::SinCos(&Sin, &Cos, Angle);
		// The reference is worked out in long double and rounded to float at the end. The angle
		// itself converts exactly, so no error enters there.
		const long double Exact = Angle;
		ASSERT_LE(UlpDistance(Sin, static_cast<float>(std::sin(Exact))), 1) << "sin of " << Angle << " gave " << Sin;
		ASSERT_LE(UlpDistance(Cos, static_cast<float>(std::cos(Exact))), 1) << "cos of " << Angle << " gave " << Cos;
	}

	// Neither input has a sine or cosine, so both outputs must be NaN.
	for (const float Angle : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
	{
		float Sin;
		float Cos;
		FMath::SinCos(&Sin, &Cos, Angle);
		EXPECT_TRUE(std::isnan(Sin) && std::isnan(Cos)) << Angle;
	}
}

TEST(FQuat, ProductRotatesByRightOperandFirst)
{
	struct FCase
	{
		FQuat Left;
		FQuat Right;
		FVector V;
		FVector Expected;
	};
	// In the first row the right operand turns +X to +Y about Z, then the left one turns that to
	// +Z about X. The fourth row swaps the operands and ends at +Y, so a reversed product cannot
	// pass.
	const FCase Cases[] = {
	    {QuarterTurnX, QuarterTurnZ, FVector(1.f, 0.f, 0.f), FVector(0.f, 0.f, 1.f)},
	    {QuarterTurnX, QuarterTurnZ, FVector(0.f, 1.f, 0.f), FVector(-1.f, 0.f, 0.f)},
	    {QuarterTurnX, QuarterTurnZ, FVector(0.f, 0.f, 1.f), FVector(0.f, -1.f, 0.f)},
	    {QuarterTurnZ, QuarterTurnX, FVector(1.f, 0.f, 0.f), FVector(0.f, 1.f, 0.f)},
	    {QuarterTurnZ, QuarterTurnX, FVector(0.f, 1.f, 0.f), FVector(0.f, 0.f, 1.f)},
	    {QuarterTurnZ, BackQuarterTurnZ, FVector(3.f, -2.f, 5.f), FVector(3.f, -2.f, 5.f)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::PrintToString(Case.V));
		const FQuat Product = Case.Left * Case.Right;
		// The product, its operator form and the two turns applied singly must agree, and both
		// ways of undoing it must lead back to the start.
		EXPECT_TRUE(Near(Product.RotateVector(Case.V), Case.Expected));
		EXPECT_TRUE(Near(Product * Case.V, Case.Expected));
		EXPECT_TRUE(Near(Case.Left * (Case.Right * Case.V), Case.Expected));
		EXPECT_TRUE(Near(Product.UnrotateVector(Case.Expected), Case.V));
		EXPECT_TRUE(Near(Product.Inverse() * Case.Expected, Case.V));
	}

	EXPECT_TRUE(Near(QuarterTurnX * QuarterTurnZ, FQuat(0.5f, -0.5f, 0.5f, 0.5f), 1e-6f));
}

TEST(FQuat, ProductHasTheBitsOfTheComponentFormula)
{
	// Each component summed left to right exactly as written, in single precision; the product must give the same
	// bits for every operand that holds no NaN, signed zeros and infinities included.
	const auto Reference = [](const FQuat& A, const FQuat& B) {
		// Volatile makes each product be stored as a float. Otherwise the compiler could fuse a
		// multiplication with an addition, which rounds once instead of twice and changes the last
		// bits.
		volatile float Terms[4][4] = {
		    {A.W * B.X, A.X * B.W, A.Y * B.Z, A.Z * B.Y},
		    {A.W * B.Y, A.X * B.Z, A.Y * B.W, A.Z * B.X},
		    {A.W * B.Z, A.X * B.Y, A.Y * B.X, A.Z * B.W},
		    {A.W * B.W, A.X * B.X, A.Y * B.Y, A.Z * B.Z},
		};
		return FQuat(((Terms[0][0] + Terms[0][1]) + Terms[0][2]) - Terms[0][3],
		    ((Terms[1][0] - Terms[1][1]) + Terms[1][2]) + Terms[1][3],
		    ((Terms[2][0] + Terms[2][1]) - Terms[2][2]) + Terms[2][3],
		    ((Terms[3][0] - Terms[3][1]) - Terms[3][2]) - Terms[3][3]);
	};
	// Besides signed zeros and infinities, 3.0e38 overflows when squared and the smallest denormal
	// underflows when halved.
	const float Specials[] = {0.f, -0.f, 1.f, -1.f, 0.5f, std::numeric_limits<float>::infinity(),
	    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(), 3.0e38f};
	std::mt19937 Random(7);
	// The upper bound is inclusive, so 9 of the 19 possible picks are special values and the other
	// 10 draw an ordinary number.
	std::uniform_int_distribution<int> PickSpecial(0, int(std::size(Specials)) * 2);
	std::uniform_real_distribution<float> AnyValue(-2.f, 2.f);
	const auto Component = [&]() {
		const int Pick = PickSpecial(Random);
		return Pick < int(std::size(Specials)) ? Specials[Pick] : AnyValue(Random);
	};
	for (int Round = 0; Round < 20000; ++Round)
	{
		const FQuat A(Component(), Component(), Component(), Component());
		const FQuat B(Component(), Component(), Component(), Component());
		const FQuat Expected = Reference(A, B);
		const FQuat Product = A * B;
		const float ExpectedComponents[4] = {Expected.X, Expected.Y, Expected.Z, Expected.W};
		const float ProductComponents[4] = {Product.X, Product.Y, Product.Z, Product.W};
		for (int Index = 0; Index < 4; ++Index)
		{
			// Infinity times zero, or infinity minus infinity, gives NaN, and its bits are not
			// part of what is promised. The other components of the same product are still
			// compared.
			if (std::isnan(ExpectedComponents[Index]))
			{
				continue;
			}
			// Compared as bytes because == treats +0 and -0 as equal.
			ASSERT_EQ(std::memcmp(&ProductComponents[Index], &ExpectedComponents[Index], sizeof(float)), 0)
			    << "component " << Index << " of " << testing::PrintToString(A) << " * " << testing::PrintToString(B)
			    << " gave " << testing::PrintToString(Product) << ", expected " << testing::PrintToString(Expected);
		}
	}
}

TEST(FQuat, AxisAngleProductMatchesWorkedValue)
{
	const FQuat AboutZ(FVector(0.f, 0.f, 1.f), FMath::DegreesToRadians(60.f));
	const FQuat AboutX(FVector(1.f, 0.f, 0.f), FMath::DegreesToRadians(30.f));
	const FQuat AboutY(FVector(0.f, 1.f, 0.f), FMath::DegreesToRadians(45.f));

	// The turn about Y acts first, then X, then Z. For W, the first product gives Y 0.1294 and W
	// 0.8365, and 0.8365 * 0.9239 - 0.1294 * 0.3827 = 0.7233.
	EXPECT_TRUE(Near((AboutZ * AboutX) * AboutY, FQuat(0.0222600f, 0.4396797f, 0.5319757f, 0.7233174f), 1e-6f));
}

TEST(FQuat, NormalizeAndEquals)
{
	FQuat Zero(0.f, 0.f, 0.f, 0.f);
	Zero.Normalize();
	EXPECT_EQ(Zero, FQuat::Identity);
	// Its squared length is 1e-10, which counts as too short to have a direction. The result is
	// the identity and not a half turn about Z.
	EXPECT_EQ(FQuat(0.f, 0.f, 1e-5f, 0.f).GetNormalized(), FQuat::Identity);
	EXPECT_TRUE(Near(FQuat(0.f, 3.f, 0.f, 4.f).GetNormalized(), FQuat(0.f, 0.6f, 0.f, 0.8f), 1e-7f));
	EXPECT_FALSE(FQuat(0.f, 3.f, 0.f, 4.f).IsNormalized());

	// A quaternion and its negation describe the same rotation: Equals accepts the pair, while the
	// comparison operators look at the components.
	const FQuat Negated = QuarterTurnZ * -1.f;
	EXPECT_TRUE(QuarterTurnZ.Equals(Negated));
	EXPECT_NE(QuarterTurnZ, Negated);
	EXPECT_FALSE(QuarterTurnZ.Equals(BackQuarterTurnZ));
}

TEST(FQuat, FromMatrixRecoversRotationOnEveryBranch)
{
	const FVector Diagonal = FVector(1.f, 1.f, 1.f).GetSafeNormal();
	// The identity has matrix trace 3 and the half turns have trace -1, each with a different
	// largest diagonal element. A conversion that picks its formula by those values is thus sent
	// down each path.
	const FQuat Rotations[] = {
	    NoTurn,
	    FQuat(1.f, 0.f, 0.f, 0.f),
	    FQuat(0.f, 1.f, 0.f, 0.f),
	    FQuat(0.f, 0.f, 1.f, 0.f),
	    FQuat(FVector(0.f, 0.6f, 0.8f), 3.f),
	    FQuat(Diagonal, FMath::DegreesToRadians(120.f)),
	    FQuat(Diagonal, -2.5f),
	    QuarterTurnX * QuarterTurnZ,
	};
	for (const FQuat& Rotation : Rotations)
	{
		SCOPED_TRACE(testing::PrintToString(Rotation));
		FMatrix Unscaled = FTransform(Rotation, FVector(4.f, 5.f, 6.f), FVector(2.f, 3.f, 0.5f)).ToMatrixWithScale();
		// The uneven scale has to go first, since a quaternion can only be read from a matrix with
		// unit-length axes.
		Unscaled.RemoveScaling();
		EXPECT_TRUE(Near(FQuat(Unscaled), Rotation));
	}

	// One axis is scaled to zero, so the rotation cannot be read back and the identity is
	// expected.
	const FMatrix Flattened =
	    FTransform(QuarterTurnZ, FVector(4.f, 5.f, 6.f), FVector(1.f, 0.f, 1.f)).ToMatrixWithScale();
	EXPECT_EQ(FQuat(Flattened), FQuat::Identity);
}

TEST(FTransform, MultiplyExpressesChildInParentSpace)
{
	struct FCase
	{
		const char* Name;
		FTransform Child;
		FTransform Parent;
		FTransform Expected;
	};
	// First row: the child's (1, 2, 3) is scaled by the parent to (1, 4, 9), turned about Z to
	// (-4, 1, 9) and moved by 10 along X to (6, 1, 9). A mirrored axis on either side also affects
	// the rotation, which the later rows cover.
	const FCase Cases[] = {
	    {"positive scales", FTransform(QuarterTurnX, FVector(1.f, 2.f, 3.f), FVector(2.f)),
	     FTransform(QuarterTurnZ, FVector(10.f, 0.f, 0.f), FVector(1.f, 2.f, 3.f)),
	     FTransform(FQuat(0.5f, 0.5f, 0.5f, 0.5f), FVector(6.f, 1.f, 9.f), FVector(2.f, 4.f, 6.f))},
	    {"mirrored parent turns the child's rotation back", FTransform(QuarterTurnZ, FVector(1.f, 2.f, 3.f)),
	     FTransform(NoTurn, FVector(10.f, 20.f, 30.f), FVector(-1.f, 1.f, 1.f)),
	     FTransform(BackQuarterTurnZ, FVector(9.f, 22.f, 33.f), FVector(-1.f, 1.f, 1.f))},
	    {"mirrored child under a turned parent", FTransform(NoTurn, FVector(1.f, 2.f, 3.f), FVector(-1.f, 1.f, 1.f)),
	     FTransform(QuarterTurnZ, FVector(10.f, 0.f, 0.f), FVector(2.f)),
	     FTransform(QuarterTurnZ, FVector(6.f, 2.f, 6.f), FVector(-2.f, 2.f, 2.f))},
	    {"two mirrors cancel in the scale but not in the rotation",
	     FTransform(QuarterTurnZ, FVector::ZeroVector, FVector(-1.f, 1.f, 1.f)),
	     FTransform(NoTurn, FVector::ZeroVector, FVector(-1.f, 1.f, 1.f)),
	     FTransform(BackQuarterTurnZ, FVector::ZeroVector, FVector(1.f, 1.f, 1.f))},
	    {"flattened axis gives no rotation", FTransform(QuarterTurnZ, FVector(1.f, 2.f, 3.f), FVector(0.f, 1.f, 1.f)),
	     FTransform(NoTurn, FVector::ZeroVector, FVector(-1.f, 1.f, 1.f)),
	     FTransform(NoTurn, FVector(-1.f, 2.f, 3.f), FVector(0.f, 1.f, 1.f))},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_TRUE(Near(Case.Child * Case.Parent, Case.Expected));
		// The compound operator writes into its own left operand, so it is checked separately for
		// reading values it has already overwritten.
		FTransform InPlace = Case.Child;
		InPlace *= Case.Parent;
		EXPECT_TRUE(Near(InPlace, Case.Expected));
	}
}

TEST(FTransform, InverseHandlesZeroScale)
{
	struct FCase
	{
		const char* Name;
		FTransform Input;
		FTransform Expected;
	};
	// An axis whose scale is zero or at most 1e-8 gets an inverse scale of 0 instead of a huge
	// reciprocal. In the partly zero row the negated translation (-1, -2, -3) is first scaled by
	// (0, 0.5, 0.25) to (0, -1, -0.75) and then turned back to (-1, 0, -0.75).
	const FCase Cases[] = {
	    {"zero scale", FTransform(QuarterTurnZ, FVector(1.f, 2.f, 3.f), FVector(0.f)), FTransform::Identity},
	    {"scale no larger than 1e-8", FTransform(QuarterTurnX, FVector(1.f, 2.f, 3.f), FVector(1e-9f, -1e-9f, 1e-8f)),
	     FTransform::Identity},
	    {"partly zero scale", FTransform(QuarterTurnZ, FVector(1.f, 2.f, 3.f), FVector(0.f, 2.f, 4.f)),
	     FTransform(BackQuarterTurnZ, FVector(-1.f, 0.f, -0.75f), FVector(0.f, 0.5f, 0.25f))},
	    {"uniform scale", FTransform(QuarterTurnX, FVector(0.f, 0.f, 5.f), FVector(2.f)),
	     FTransform(BackQuarterTurnX, FVector(0.f, -2.5f, 0.f), FVector(0.5f))},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_TRUE(Near(Case.Input.Inverse(), Case.Expected));
	}
}

TEST(FTransform, RandomTransformsRoundTrip)
{
	std::mt19937 Random(20240611);
	std::uniform_real_distribution<float> UniformScale(0.5f, 2.f);
	for (int32 Iteration = 0; Iteration < 200; ++Iteration)
	{
		SCOPED_TRACE(Iteration);
		const FTransform A(RandomRotation(Random), RandomVector(Random, -100.f, 100.f),
		                   RandomVector(Random, 0.5f, 2.f));
		// B is scaled uniformly on purpose. An uneven parent scale over a rotated child causes
		// shear, which rotation, translation and scale cannot hold, so the checks of A * B would
		// fail.
		const FTransform B(RandomRotation(Random), RandomVector(Random, -100.f, 100.f), FVector(UniformScale(Random)));
		const FVector Point = RandomVector(Random, -50.f, 50.f);

		// Scales stay between 0.5 and 2, so reciprocals exist and rounding errors stay small. The
		// checks below allow more error because their coordinates grow larger.
		EXPECT_TRUE(Near(A * A.Inverse(), FTransform::Identity, 1e-4f));
		EXPECT_TRUE(Near((A * B).GetRelativeTransform(B), A, 1e-3f));
		EXPECT_TRUE(Near((A * B).TransformPosition(Point), B.TransformPosition(A.TransformPosition(Point)), 1e-3f));
		EXPECT_TRUE(Near(A.InverseTransformPosition(A.TransformPosition(Point)), Point, 1e-3f));
	}
}
