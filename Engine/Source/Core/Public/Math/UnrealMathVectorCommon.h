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
	 * Sine and cosine in double precision of two angles of magnitude at most FastPathLimit, and the quadrant J mod 4
	 * of each (in the two low 32-bit lanes of the result) such that Angle = J * pi / 2 + R with |R| <= pi / 4. The
	 * returned Sin and Cos are those of R.
	 */
	FORCEINLINE __m128i SinCosOfReduced(__m128d Angle, __m128d& OutSin, __m128d& OutCos)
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
		R = _mm_sub_pd(R, _mm_mul_pd(JD, Pi2C));

		// Taylor series to the terms in R^11 and R^12: on |R| <= pi / 4 the first term left out is below 1e-11 of
		// the result, far under the single-precision rounding that follows.
		const __m128d Z = _mm_mul_pd(R, R);
		__m128d S = _mm_set1_pd(-1.0 / 39916800.0);
		S = _mm_add_pd(_mm_mul_pd(S, Z), _mm_set1_pd(1.0 / 362880.0));
		S = _mm_add_pd(_mm_mul_pd(S, Z), _mm_set1_pd(-1.0 / 5040.0));
		S = _mm_add_pd(_mm_mul_pd(S, Z), _mm_set1_pd(1.0 / 120.0));
		S = _mm_add_pd(_mm_mul_pd(S, Z), _mm_set1_pd(-1.0 / 6.0));
		// R * (1 + Z S) rather than R + R Z S: the product keeps the sign of a zero R, the sum would not; in double
		// precision the extra rounding is far below what the result needs.
		OutSin = _mm_mul_pd(R, _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(Z, S)));
		__m128d C = _mm_set1_pd(1.0 / 479001600.0);
		C = _mm_add_pd(_mm_mul_pd(C, Z), _mm_set1_pd(-1.0 / 3628800.0));
		C = _mm_add_pd(_mm_mul_pd(C, Z), _mm_set1_pd(1.0 / 40320.0));
		C = _mm_add_pd(_mm_mul_pd(C, Z), _mm_set1_pd(-1.0 / 720.0));
		C = _mm_add_pd(_mm_mul_pd(C, Z), _mm_set1_pd(1.0 / 24.0));
		C = _mm_add_pd(_mm_mul_pd(C, Z), _mm_set1_pd(-0.5));
		OutCos = _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(Z, C));
		return J;
	}
}

/**
 * Sine and cosine of each lane of *VAngles (radians), written to *VSinAngles and *VCosAngles. Every finite lane's
 * results are within 0.51 units in the last place of the true values (to nearest, ties to even, in all but a
 * vanishing fraction of angles), for any magnitude; an infinite or NaN lane gives NaN. Lanes are independent: a
 * lane's results do not depend on the other lanes. The pointers may alias. Safe on any thread.
 */
FORCEINLINE void VectorSinCos(VectorRegister* VSinAngles, VectorRegister* VCosAngles, const VectorRegister* VAngles)
{
	using namespace VectorSinCosPrivate;
	const __m128 Angles = *VAngles;
	__m128d SinLow, CosLow, SinHigh, CosHigh;
	const __m128i QuadrantLow = SinCosOfReduced(_mm_cvtps_pd(Angles), SinLow, CosLow);
	const __m128i QuadrantHigh = SinCosOfReduced(_mm_cvtps_pd(_mm_movehl_ps(Angles, Angles)), SinHigh, CosHigh);
	const __m128 SinR = _mm_movelh_ps(_mm_cvtpd_ps(SinLow), _mm_cvtpd_ps(SinHigh));
	const __m128 CosR = _mm_movelh_ps(_mm_cvtpd_ps(CosLow), _mm_cvtpd_ps(CosHigh));

	// sin(J pi/2 + R) and cos(J pi/2 + R) are +-sin R or +-cos R: odd quadrants swap the two, the sine is negative in
	// quadrants 2 and 3, the cosine in quadrants 1 and 2. Bit 1 of the quadrant, shifted to bit 31, is that sign.
	const __m128i One = _mm_set1_epi32(1);
	const __m128i Two = _mm_set1_epi32(2);
	const __m128i Quadrant = _mm_unpacklo_epi64(QuadrantLow, QuadrantHigh);
	const __m128 Swap = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(Quadrant, One), One));
	const __m128 SinSign = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(Quadrant, Two), 30));
	const __m128 CosSign = _mm_castsi128_ps(_mm_slli_epi32(_mm_and_si128(_mm_add_epi32(Quadrant, One), Two), 30));
	__m128 Sin = _mm_xor_ps(_mm_or_ps(_mm_and_ps(Swap, CosR), _mm_andnot_ps(Swap, SinR)), SinSign);
	__m128 Cos = _mm_xor_ps(_mm_or_ps(_mm_and_ps(Swap, SinR), _mm_andnot_ps(Swap, CosR)), CosSign);

	const __m128 Magnitude = _mm_andnot_ps(_mm_set1_ps(-0.f), Angles);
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
