// Stands for the engine's Math/UnrealMathVectorCommon.h: vector operations built on the platform's register ops.
#pragma once

#include "CoreTypes.h"
#include "Math/UnrealMathSSE.h"

namespace VectorSinCosPrivate
{
	/** Lanes whose magnitude is at most this take the inline path; larger ones, infinities and NaN the wide one. */
	constexpr float FastPathLimit = 1048576.f;

	/**
	 * Sine and cosine of one float through a double-precision routine whose argument reduction is exact for every
	 * double; the results are rounded once to single precision. Safe on any thread.
	 */
	CORE_API void WideSinCos(float Angle, float* OutSin, float* OutCos);

	/**
	 * Reduces two angles of magnitude at most FastPathLimit: Angle = J * pi / 2 + R with |R| <= pi / 4 (just over, for
	 * angles next to an odd multiple of pi / 4). Returns J in the two low 32-bit lanes; R, in double precision, is
	 * within a few units of 2^-80 of the exact remainder.
	 */
	FORCEINLINE __m128i ReduceToQuadrant(__m128d Angle, __m128d& OutR)
	{
		// pi / 2 in three parts: the first two have 30 significant bits, so J times either is exact for any
		// |J| < 2^23, and Angle - J * Pi2A is exact by Sterbenz's lemma; the remainder is carried by the third.
		const __m128d TwoOverPi = _mm_set1_pd(0.6366197723675814);
		const __m128d Pi2A = _mm_set1_pd(1.570796325802803);
		const __m128d Pi2B = _mm_set1_pd(9.920935791635221e-10);
		const __m128d Pi2C = _mm_set1_pd(5.170182981794105e-19);
		const __m128i J = _mm_cvtpd_epi32(_mm_mul_pd(Angle, TwoOverPi));
		const __m128d JD = _mm_cvtepi32_pd(J);
		__m128d R = _mm_sub_pd(Angle, _mm_mul_pd(JD, Pi2A));
		R = _mm_sub_pd(R, _mm_mul_pd(JD, Pi2B));
		OutR = _mm_sub_pd(R, _mm_mul_pd(JD, Pi2C));
		return J;
	}
}

/**
 * Sine and cosine of each lane of *VAngles (radians), written to *VSinAngles and *VCosAngles. Every finite lane's
 * results are less than one unit in the last place from the true values, for any magnitude, and a zero angle keeps
 * its sign in the sine; an infinite or NaN lane gives NaN. Lanes are independent: a lane's results do not depend on
 * the other lanes. The pointers may alias. Safe on any thread.
 */
FORCEINLINE void VectorSinCos(VectorRegister* VSinAngles, VectorRegister* VCosAngles, const VectorRegister* VAngles)
{
	using namespace VectorSinCosPrivate;
	const __m128 Angles = *VAngles;
	__m128d RLow, RHigh;
	const __m128i QuadrantLow = ReduceToQuadrant(_mm_cvtps_pd(Angles), RLow);
	const __m128i QuadrantHigh = ReduceToQuadrant(_mm_cvtps_pd(_mm_movehl_ps(Angles, Angles)), RHigh);

	// R as the float Hi plus the small rest Lo, so that the polynomials run on four lanes in single precision while
	// the reduction keeps its double-precision accuracy.
	const __m128 HiLow = _mm_cvtpd_ps(RLow);
	const __m128 HiHigh = _mm_cvtpd_ps(RHigh);
	const __m128 Hi = _mm_movelh_ps(HiLow, HiHigh);
	const __m128 Lo = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(RLow, _mm_cvtps_pd(HiLow))),
		_mm_cvtpd_ps(_mm_sub_pd(RHigh, _mm_cvtps_pd(HiHigh))));
	const __m128 Z = _mm_mul_ps(Hi, Hi);

	// Taylor series to R^9 and R^10: on |R| <= pi / 4 the first term left out is below 3e-9 of the result. sin R is
	// Hi + (Lo + Hi Z S(Z)), the small terms summed first; its sign is that of Hi, which keeps the sign of a zero.
	__m128 S = _mm_set1_ps(1.f / 362880.f);
	S = _mm_add_ps(_mm_mul_ps(S, Z), _mm_set1_ps(-1.f / 5040.f));
	S = _mm_add_ps(_mm_mul_ps(S, Z), _mm_set1_ps(1.f / 120.f));
	S = _mm_add_ps(_mm_mul_ps(S, Z), _mm_set1_ps(-1.f / 6.f));
	const __m128 SignBit = _mm_set1_ps(-0.f);
	const __m128 SinMagnitude = _mm_andnot_ps(SignBit, _mm_add_ps(Hi, _mm_add_ps(Lo, _mm_mul_ps(Hi, _mm_mul_ps(Z, S)))));
	const __m128 SinR = _mm_or_ps(SinMagnitude, _mm_and_ps(SignBit, Hi));
	// cos R is 1 - Z / 2 + Z^2 C(Z) - Hi Lo. W = 1 - Z / 2 is rounded; (1 - W) - Z / 2, exact by Sterbenz's lemma,
	// is what the rounding lost, and goes back in with the small terms.
	__m128 C = _mm_set1_ps(-1.f / 3628800.f);
	C = _mm_add_ps(_mm_mul_ps(C, Z), _mm_set1_ps(1.f / 40320.f));
	C = _mm_add_ps(_mm_mul_ps(C, Z), _mm_set1_ps(-1.f / 720.f));
	C = _mm_add_ps(_mm_mul_ps(C, Z), _mm_set1_ps(1.f / 24.f));
	const __m128 One = _mm_set1_ps(1.f);
	const __m128 HalfZ = _mm_mul_ps(_mm_set1_ps(0.5f), Z);
	const __m128 W = _mm_sub_ps(One, HalfZ);
	const __m128 Tail = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(One, W), HalfZ),
		_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(Z, Z), C), _mm_mul_ps(Hi, Lo)));
	const __m128 CosR = _mm_add_ps(W, Tail);

	// sin(J pi/2 + R) and cos(J pi/2 + R) are +-sin R or +-cos R: odd quadrants swap the two, the sine is negative in
	// quadrants 2 and 3, the cosine in quadrants 1 and 2. Bit 1 of the quadrant, shifted to bit 31, is that sign.
	const __m128i OneBit = _mm_set1_epi32(1);
	const __m128i TwoBit = _mm_set1_epi32(2);
	const __m128i Quadrant = _mm_unpacklo_epi64(QuadrantLow, QuadrantHigh);
	const __m128 Swap = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(Quadrant, OneBit), OneBit));
	const __m128 SinSign = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(Quadrant, TwoBit), 30));
	const __m128 CosSign = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(_mm_add_epi32(Quadrant, OneBit), TwoBit), 30));
	__m128 Sin = _mm_xor_ps(_mm_or_ps(_mm_and_ps(Swap, CosR), _mm_andnot_ps(Swap, SinR)), SinSign);
	__m128 Cos = _mm_xor_ps(_mm_or_ps(_mm_and_ps(Swap, SinR), _mm_andnot_ps(Swap, CosR)), CosSign);

	const __m128 Magnitude = _mm_andnot_ps(SignBit, Angles);
	const int FastLanes = _mm_movemask_ps(_mm_cmple_ps(Magnitude, _mm_set1_ps(FastPathLimit)));
	if (FastLanes != 0xF)
	{
		float AngleLanes[4];
		float SinLanes[4];
		float CosLanes[4];
		_mm_storeu_ps(AngleLanes, Angles);
		_mm_storeu_ps(SinLanes, Sin);
		_mm_storeu_ps(CosLanes, Cos);
		for (int Lane = 0; Lane < 4; ++Lane)
		{
			if ((FastLanes & (1 << Lane)) == 0)
			{
				WideSinCos(AngleLanes[Lane], &SinLanes[Lane], &CosLanes[Lane]);
			}
		}
		Sin = _mm_loadu_ps(SinLanes);
		Cos = _mm_loadu_ps(CosLanes);
	}
	*VSinAngles = Sin;
	*VCosAngles = Cos;
}

/**
 * The Hamilton product Quat1 * Quat2 of two quaternions held as (X, Y, Z, W): the rotation Quat2 followed by Quat1.
 * Each component is summed in this order, with the same bits as the scalar formula for operands without NaN:
 * X = W1 X2 + X1 W2 + Y1 Z2 - Z1 Y2, Y = W1 Y2 - X1 Z2 + Y1 W2 + Z1 X2, Z = W1 Z2 + X1 Y2 - Y1 X2 + Z1 W2,
 * W = W1 W2 - X1 X2 - Y1 Y2 - Z1 Z2.
 */
FORCEINLINE VectorRegister VectorQuaternionMultiply2(const VectorRegister& Quat1, const VectorRegister& Quat2)
{
	// A subtraction is the addition of the product with its sign bit flipped, which gives the same bits.
	const VectorRegister SignsXYZW = MakeVectorRegister(0.f, -0.f, 0.f, -0.f);
	const VectorRegister SignsYZWX = MakeVectorRegister(0.f, 0.f, -0.f, -0.f);
	const VectorRegister SignsZWXY = MakeVectorRegister(-0.f, 0.f, 0.f, -0.f);
	VectorRegister Result = VectorMultiply(VectorReplicate(Quat1, 3), Quat2);
	Result = VectorAdd(Result, VectorBitwiseXor(VectorMultiply(VectorReplicate(Quat1, 0), VectorSwizzle(Quat2, 3, 2, 1, 0)), SignsXYZW));
	Result = VectorAdd(Result, VectorBitwiseXor(VectorMultiply(VectorReplicate(Quat1, 1), VectorSwizzle(Quat2, 2, 3, 0, 1)), SignsYZWX));
	Result = VectorAdd(Result, VectorBitwiseXor(VectorMultiply(VectorReplicate(Quat1, 2), VectorSwizzle(Quat2, 1, 0, 3, 2)), SignsZWXY));
	return Result;
}
