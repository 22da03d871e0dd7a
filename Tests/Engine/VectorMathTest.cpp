/*
 * Tests the vector math functions, chiefly VectorSinCos, which works on four angles at once.
 * AccuracyAngles builds the input list, SinCos4 runs it through the registers, and UlpError with
 * FWorst reduces the results to the largest error and its angle. Further tests cover zeros,
 * infinities and NaN, check that a lane's result does not depend on its neighbours, and check
 * which lanes the shuffle functions pick.
 */
#include "Math/UnrealMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

namespace
{
	/** The error of Value against Exact, in units in the last place of a float at Exact (subnormal spacing below). */
	long double UlpError(float Value, long double Exact)
	{
		// A relative error has no meaning at zero, so only a zero of either sign counts as right.
		if (Exact == 0.0L)
		{
			return Value == 0.f ? 0.0L : std::numeric_limits<long double>::infinity();
		}
		int Exponent = 0;
		std::frexp(std::fabs(Exact), &Exponent);
		// frexp returns a fraction in [0.5, 1), so a float's 24 significant bits end at Exponent -
		// 24. For 1.0 the exponent is 1 and the unit is 2^-23. Below the normal range the spacing
		// stops shrinking at 2^-149.
		const long double Ulp = std::ldexp(1.0L, std::max(Exponent - 24, -149));
		return std::fabs(static_cast<long double>(Value) - Exact) / Ulp;
	}

	// Keeps the angle next to the error, so that the report and a failed check can name the input
	// to look at.
	struct FWorst
	{
		long double Ulps = 0.0L;
		float Angle = 0.f;

		void Add(long double Error, float At)
		{
			if (!(Error <= Ulps))
			{
				Ulps = Error;
				Angle = At;
			}
		}
	};

	void SinCos4(const float (&Angles)[4], float (&OutSin)[4], float (&OutCos)[4])
	{
		const VectorRegister In = VectorLoad(Angles);
		VectorRegister Sin;
		VectorRegister Cos;
		VectorSinCos(&Sin, &Cos, &In);
		VectorStore(Sin, OutSin);
		VectorStore(Cos, OutCos);
	}

	// Stricter than ==, which treats 0 and -0 as equal; the sign of zero matters to the tests
	// below.
	bool SameBits(float A, float B)
	{
		return std::memcmp(&A, &B, sizeof(A)) == 0;
	}

	/** The angles the accuracy test visits: the stream's range densely, every magnitude sparsely, hard cases. */
	std::vector<float> AccuracyAngles()
	{
		std::vector<float> Angles;
		// Half-angles in radians of every 1/256 degree up to two turns either way, as the decoder forms them.
		for (int32 Step = -720 * 256; Step <= 720 * 256; ++Step)
		{
			// The factor is pi / 360, which turns degrees into half-angles in radians. Step 46080
			// is 180 degrees and gives about 1.5708.
			Angles.push_back((float(Step) / 256.f) * 0.008726646f);
		}
		// Floats of the fast path's whole range, every 997th, and of all magnitudes up to the largest, every 16383rd.
		const auto AddBits = [&Angles](uint32 Last, uint32 Stride) {
			// Positive floats sort in the same order as their bit patterns, so a fixed stride
			// visits each power of two equally often. Bits cannot wrap around, as the largest Last
			// plus its stride stays far below 2^32.
			for (uint32 Bits = 0; Bits <= Last; Bits += Stride)
			{
				float Angle;
				std::memcpy(&Angle, &Bits, sizeof(Angle));
				Angles.push_back(Angle);
				Angles.push_back(-Angle);
			}
		};
		// 0x49800000 is the float 1048576, or 2^20; 0x7f7fffff in the next call is the largest
		// finite float.
		AddBits(0x49800000u, 997);
		AddBits(0x7f7fffffu, 0x3fffu);
		// The floats nearest to multiples of pi / 2, where a reduction with too few bits of pi loses the result.
		for (double Multiple = 1.0; Multiple < 1e38; Multiple = Multiple * 1.37 + 1.0)
		{
			// floor makes the multiple whole: the series begins 1, 2.37, 4.25 and gives 1, 2 and 4
			// times pi / 2. Stopping below 1e38 keeps the product within the range of a float.
			const float Near = static_cast<float>(std::floor(Multiple) * 1.57079632679489661923);
			Angles.push_back(Near);
			Angles.push_back(std::nextafter(Near, 0.f));
			Angles.push_back(std::nextafter(Near, std::numeric_limits<float>::infinity()));
		}
		const float Specials[] = {0.f, -0.f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
			1048576.f, std::nextafter(1048576.f, 2e6f), std::numeric_limits<float>::max()};
		for (const float Special : Specials)
		{
			Angles.push_back(Special);
			Angles.push_back(-Special);
		}
		return Angles;
	}
}

TEST(VectorSinCos, IsWithinItsBoundForEveryFloat)
{
	const std::vector<float> Angles = AccuracyAngles();
	FWorst WorstSin;
	FWorst WorstCos;
	for (size_t First = 0; First < Angles.size(); First += 4)
	{
		float In[4];
		for (size_t Lane = 0; Lane < 4; ++Lane)
		{
			// Repeats the last angle when the list does not fill the final group: with 10 angles
			// the third group reads indices 8, 9, 9, 9.
			In[Lane] = Angles[std::min(First + Lane, Angles.size() - 1)];
		}
		float Sin[4];
		float Cos[4];
		SinCos4(In, Sin, Cos);
		for (size_t Lane = 0; Lane < 4; ++Lane)
		{
			// Widening a float loses nothing, and the type selects the long double versions of
			// std::sin and std::cos as the reference.
			const long double Exact = In[Lane];
			WorstSin.Add(UlpError(Sin[Lane], std::sin(Exact)), In[Lane]);
			WorstCos.Add(UlpError(Cos[Lane], std::cos(Exact)), In[Lane]);
		}
	}
	std::cout.precision(9);
	std::cout << "VectorSinCos over " << Angles.size() << " angles: worst sine error " << double(WorstSin.Ulps)
			  << " ulp (at " << WorstSin.Angle << "), worst cosine error " << double(WorstCos.Ulps) << " ulp (at "
			  << WorstCos.Angle << ")" << std::endl;
	RecordProperty("WorstSinUlps", std::to_string(double(WorstSin.Ulps)));
	RecordProperty("WorstCosUlps", std::to_string(double(WorstCos.Ulps)));
	EXPECT_LT(WorstSin.Ulps, 1.0L) << "at " << WorstSin.Angle;
	EXPECT_LT(WorstCos.Ulps, 1.0L) << "at " << WorstCos.Angle;
}

TEST(VectorSinCos, SpecialValues)
{
	const float Infinity = std::numeric_limits<float>::infinity();
	const float Tiny = std::numeric_limits<float>::denorm_min();
	float Sin[4];
	float Cos[4];
	SinCos4({0.f, -0.f, Tiny, -Tiny}, Sin, Cos);
	EXPECT_TRUE(SameBits(Sin[0], 0.f) && SameBits(Sin[1], -0.f)) << "the sine keeps the sign of zero";
	EXPECT_TRUE(SameBits(Sin[2], Tiny) && SameBits(Sin[3], -Tiny)) << "sin x is x for the smallest subnormal";
	for (int Lane = 0; Lane < 4; ++Lane)
	{
		EXPECT_EQ(Cos[Lane], 1.f);
	}
	SinCos4({Infinity, -Infinity, std::numeric_limits<float>::quiet_NaN(), 0.5f}, Sin, Cos);
	for (int Lane = 0; Lane < 3; ++Lane)
	{
		EXPECT_TRUE(std::isnan(Sin[Lane]) && std::isnan(Cos[Lane])) << "lane " << Lane;
	}
	EXPECT_TRUE(SameBits(Sin[3], std::sin(0.5f)) && SameBits(Cos[3], std::cos(0.5f))) << "beside NaN and infinities";
}

TEST(VectorSinCos, LanesDoNotDependOnTheirNeighbours)
{
	// The same angle alone and beside angles of the inline and the wide path gives the same bits.
	const float Mixed[] = {0.3f, -1e30f, 123456.7f, std::numeric_limits<float>::quiet_NaN(), -0.f, 7.5f, 2e6f, -3.1f};
	for (size_t Start = 0; Start + 4 <= std::size(Mixed); ++Start)
	{
		const float In[4] = {Mixed[Start], Mixed[Start + 1], Mixed[Start + 2], Mixed[Start + 3]};
		float Sin[4];
		float Cos[4];
		SinCos4(In, Sin, Cos);
		for (int Lane = 0; Lane < 4; ++Lane)
		{
			// Filling all lanes with one angle leaves no other kind of angle beside it, so lane 0
			// serves as the reference.
			const float Alone[4] = {In[Lane], In[Lane], In[Lane], In[Lane]};
			float AloneSin[4];
			float AloneCos[4];
			SinCos4(Alone, AloneSin, AloneCos);
			if (std::isnan(In[Lane]))
			{
				// NaN results are only required to be NaN; their bits are not compared.
				EXPECT_TRUE(std::isnan(Sin[Lane]) && std::isnan(Cos[Lane]));
				continue;
			}
			EXPECT_TRUE(SameBits(Sin[Lane], AloneSin[0]) && SameBits(Cos[Lane], AloneCos[0]))
				<< "angle " << In[Lane] << " in lane " << Lane;
		}
	}
}

TEST(VectorRegister, ShufflesPickTheLanesTheirIndicesName)
{
	const VectorRegister A = MakeVectorRegister(0.f, 1.f, 2.f, 3.f);
	const VectorRegister B = MakeVectorRegister(10.f, 11.f, 12.f, 13.f);
	struct FCase
	{
		const char* Name;
		VectorRegister Result;
		float Expected[4];
	};
	// VectorShuffle takes its first two lanes from A and its last two from B: indices 3, 0, 2, 1
	// give 3, 0, 12, 11. VectorMultiplyAdd gives A * B + 1, so lane 2 is 2 * 12 + 1 = 25.
	const FCase Cases[] = {
		{"VectorShuffle", VectorShuffle(A, B, 3, 0, 2, 1), {3.f, 0.f, 12.f, 11.f}},
		{"VectorSwizzle", VectorSwizzle(A, 2, 3, 0, 1), {2.f, 3.f, 0.f, 1.f}},
		{"VectorReplicate", VectorReplicate(B, 2), {12.f, 12.f, 12.f, 12.f}},
		{"VectorMultiplyAdd", VectorMultiplyAdd(A, B, VectorOne()), {1.f, 12.f, 25.f, 40.f}},
	};
	for (const FCase& Case : Cases)
	{
		float Lanes[4];
		VectorStore(Case.Result, Lanes);
		for (int Lane = 0; Lane < 4; ++Lane)
		{
			EXPECT_EQ(Lanes[Lane], Case.Expected[Lane]) << Case.Name << " lane " << Lane;
			EXPECT_EQ(VectorGetComponent(Case.Result, uint32(Lane)), Case.Expected[Lane]) << Case.Name;
		}
	}
}
