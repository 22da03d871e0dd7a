/*
 * Checks the byte readers and angle conversions of FMorvaneHelper against values worked out apart
 * from it. FloatBytes builds little-endian input, and each reader is expected to return the value
 * and move the caller's offset past what it read. The quaternion tests take three routes: fixed
 * examples, rotation matrices built by FMat3, and a comparison of the four-lane conversion with
 * the single one. That last test proves only agreement, so the correctness of the batch rests on
 * the other two.
 */
#include "MorvaneHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
	// Emits each float lowest byte first through shifts, so the host's byte order has no
	// influence: 1.0f is 0x3F800000 and gives 00 00 80 3F. Padding puts filler bytes in front to
	// move the floats off their alignment.
	std::vector<uint8_t> FloatBytes(std::initializer_list<float> Values, size_t Padding = 0)
	{
		std::vector<uint8_t> Bytes(Padding, 0xAB);
		for (float Value : Values)
		{
			uint32_t Bits;
			std::memcpy(&Bits, &Value, sizeof(Bits));
			for (int Shift = 0; Shift < 32; Shift += 8)
			{
				Bytes.push_back(uint8_t(Bits >> Shift));
			}
		}
		return Bytes;
	}

	// Goes through the byte reader instead of the three-float overload, so it also checks that
	// three floats of 4 bytes advance the offset by 12.
	FQuat QuatOfTriple(float A, float B, float C)
	{
		const std::vector<uint8_t> Bytes = FloatBytes({A, B, C});
		int32 Offset = 0;
		const FQuat Result = FMorvaneHelper::GetQuaternion(Bytes.data(), Offset);
		EXPECT_EQ(Offset, 12);
		return Result;
	}

	// Compares components, so a quaternion and its negation count as different although they
	// describe the same rotation.
	void ExpectQuat(const FQuat& Actual, double X, double Y, double Z, double W)
	{
		EXPECT_NEAR(Actual.X, X, 1e-6);
		EXPECT_NEAR(Actual.Y, Y, 1e-6);
		EXPECT_NEAR(Actual.Z, Z, 1e-6);
		EXPECT_NEAR(Actual.W, W, 1e-6);
	}

	/** 3x3 rotation matrices in double precision, acting on column vectors. */
	struct FMat3
	{
		double M[3][3];

		static FMat3 About(int Axis, double Degrees)
		{
			const double Radians = Degrees * 3.14159265358979323846 / 180.0;
			const double C = std::cos(Radians);
			const double S = std::sin(Radians);
			FMat3 R{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
			const int I = (Axis + 1) % 3;
			const int J = (Axis + 2) % 3;
			R.M[I][I] = C;
			R.M[I][J] = -S;
			R.M[J][I] = S;
			R.M[J][J] = C;
			return R;
		}

		// With column vectors the right-hand factor turns first.
		FMat3 operator*(const FMat3& B) const
		{
			// The sums below accumulate into R, so it must start at zero.
			FMat3 R{};
			for (int Row = 0; Row < 3; ++Row)
			{
				for (int Col = 0; Col < 3; ++Col)
				{
					for (int K = 0; K < 3; ++K)
					{
						R.M[Row][Col] += M[Row][K] * B.M[K][Col];
					}
				}
			}
			return R;
		}
	};
}

TEST(MorvaneHelper, ScalarReadersAreLittleEndianAtAnyOffset)
{
	const uint8_t Bytes[] = {0x00, 0xFF, 0xDD, 0x78, 0x56, 0x34, 0x12, 0x80};
	// Starting at 1 makes FF DD read as 0xDDFF, puts the 32-bit value at odd offset 3 and leaves
	// 0x80 for the signed byte.
	int32 Offset = 1;
	EXPECT_EQ(FMorvaneHelper::GetUInt16(Bytes, Offset), 0xDDFF);
	EXPECT_EQ(Offset, 3);
	EXPECT_EQ(FMorvaneHelper::GetUInt32(Bytes, Offset), 0x12345678u);
	EXPECT_EQ(Offset, 7);
	EXPECT_EQ(FMorvaneHelper::GetInt8(Bytes, Offset), -128);
	Offset = 1;
	EXPECT_EQ(FMorvaneHelper::GetInt16(Bytes, Offset), int16(0xDDFF));

	for (size_t Padding : {0u, 1u, 3u})
	{
		const std::vector<uint8_t> FloatData = FloatBytes({-1234.5f}, Padding);
		int32 FloatOffset = int32(Padding);
		EXPECT_EQ(FMorvaneHelper::GetFloat(FloatData.data(), FloatOffset), -1234.5f) << "padding " << Padding;
		EXPECT_EQ(FloatOffset, int32(Padding) + 4);
	}
}

TEST(MorvaneHelper, GetStringStopsAtNulMasksHighBytesAndAlwaysAdvances)
{
	struct FCase
	{
		std::string Field;
		const char* Expected;
	};
	// Each field is exactly 32 bytes. The second has no NUL at all, and the last two show that
	// bytes from 0x80 up become '?' while 0x01 and 0x7F pass unchanged.
	const FCase Cases[] = {
		{std::string("Actor") + std::string(27, '\0'), "Actor"},
		{std::string(32, 'x'), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
		{std::string(32, '\0'), ""},
		{std::string("Ren\xE9") + std::string(28, '\0'), "Ren?"},
		{std::string("\x01\x7F\x80\xFF") + std::string(28, '\0'), "\x01\x7F??"},
	};
	for (const FCase& Case : Cases)
	{
		std::vector<uint8_t> Bytes(Case.Field.begin(), Case.Field.end());
		// A reader running past the full 32-byte field would pick up this Z.
		Bytes.push_back('Z');
		int32 Offset = 0;
		EXPECT_STREQ(*FMorvaneHelper::GetString(Bytes.data(), Offset, 32), Case.Expected);
		EXPECT_EQ(Offset, 32);
	}
	// Offset 5 lies beyond the four bytes of "abc" with its NUL, so a zero length must not read
	// anything.
	int32 Offset = 5;
	EXPECT_TRUE(FMorvaneHelper::GetString(reinterpret_cast<const uint8*>("abc"), Offset, 0).IsEmpty());
	EXPECT_EQ(Offset, 5);
}

TEST(MorvaneHelper, GetPositionMirrorsTheSecondComponent)
{
	const std::vector<uint8_t> Bytes = FloatBytes({1.f, 2.f, 3.f, 0.f, 0.f, 0.f});
	int32 Offset = 0;
	const FVector First = FMorvaneHelper::GetPosition(Bytes.data(), Offset);
	EXPECT_EQ(First, FVector(1.f, -2.f, 3.f));
	const FVector Zero = FMorvaneHelper::GetPosition(Bytes.data(), Offset);
	EXPECT_EQ(Offset, 24);
	// Negative zero compares equal to zero, so only the sign bit can show the inversion.
	EXPECT_TRUE(std::signbit(Zero.Y)) << "the sign is inverted bitwise, also for zero";
	EXPECT_FALSE(std::signbit(Zero.X));
}

TEST(MorvaneHelper, GetQuaternionMatchesTheWorkedExamples)
{
	ExpectQuat(QuatOfTriple(0, 0, 0), 0, 0, 0, 1);
	// Half of 90 degrees has sine and cosine 0.7071068. The first angle lands negated in Z, the
	// second in X, the third in Y.
	ExpectQuat(QuatOfTriple(90, 0, 0), 0, 0, -0.7071068, 0.7071068);
	ExpectQuat(QuatOfTriple(0, 90, 0), -0.7071068, 0, 0, 0.7071068);
	ExpectQuat(QuatOfTriple(0, 0, 90), 0, -0.7071068, 0, 0.7071068);
	// Three nonzero angles also pin the order of the turns, which the single-angle cases cannot
	// show.
	ExpectQuat(QuatOfTriple(30, 45, 60), -0.4396797, -0.3604234, -0.0222600, 0.8223632);
	// GetQuaternion(A, B, C) is the rotation of CalcQuaternion(-B, -C, -A); this is CalcQuaternion(30, 45, 60).
	ExpectQuat(FMorvaneHelper::GetQuaternion(-60.f, -30.f, -45.f), 0.0222600, 0.4396797, 0.5319757, 0.7233174);
}

TEST(MorvaneHelper, GetQuaternionAgreesWithRotationMatricesOverAGridOfAngles)
{
	const float Angles[] = {-725.f, -540.f, -180.f, -90.f, -33.5f, 0.f, 17.f, 90.f, 135.f, 359.f, 540.f, 1000.f};
	const FVector Axes[] = {FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1), FVector(0.3f, -0.5f, 0.8f)};
	for (float A : Angles)
	{
		for (float B : Angles)
		{
			for (float C : Angles)
			{
				const FQuat Quat = FMorvaneHelper::GetQuaternion(A, B, C);
				EXPECT_NEAR(Quat.Size(), 1.f, 1e-6f);
				// The triple (A, B, C) turns by -A about Z, -B about X and -C about Y, Y first.
				const FMat3 Expected = FMat3::About(2, -A) * FMat3::About(0, -B) * FMat3::About(1, -C);
				// Comparing turned vectors leaves the quaternion's overall sign open, which the
				// matrix cannot tell.
				for (const FVector& Axis : Axes)
				{
					const FVector Rotated = Quat.RotateVector(Axis);
					const double In[3] = {Axis.X, Axis.Y, Axis.Z};
					const double Out[3] = {Rotated.X, Rotated.Y, Rotated.Z};
					for (int Row = 0; Row < 3; ++Row)
					{
						const double Want = Expected.M[Row][0] * In[0] + Expected.M[Row][1] * In[1] + Expected.M[Row][2] * In[2];
						ASSERT_NEAR(Out[Row], Want, 2e-5) << "angles " << A << ", " << B << ", " << C;
					}
				}
			}
		}
	}
}

TEST(MorvaneHelper, FourTriplesAtOnceHaveTheBitsOfOneAtATime)
{
	// Signed zeros, turns beyond a full one, angles for the wide sine path and NaN, each beside different neighbours.
	const float Angles[] = {0.f, -0.f, 30.f, -45.5f, 90.f, 540.f, -725.f, 1e7f, -3e38f, 179.99f, 1e-30f,
		std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 12.25f};
	const int32 Count = int32(std::size(Angles));
	for (int32 Start = 0; Start < Count; ++Start)
	{
		float A[4];
		float B[4];
		float C[4];
		// The strides 1, 3 and 5 mix the values: at Start 0, lane 1 takes entries 1, 4 and 7. Over
		// all starts each angle visits each lane.
		for (int32 Lane = 0; Lane < 4; ++Lane)
		{
			A[Lane] = Angles[(Start + Lane) % Count];
			B[Lane] = Angles[(Start + 3 * Lane + 1) % Count];
			C[Lane] = Angles[(Start + 5 * Lane + 2) % Count];
		}
		FQuat Batch[4];
		FMorvaneHelper::GetQuaternions(MakeVectorRegister(A[0], A[1], A[2], A[3]), MakeVectorRegister(B[0], B[1], B[2], B[3]),
			MakeVectorRegister(C[0], C[1], C[2], C[3]), Batch);
		for (int32 Lane = 0; Lane < 4; ++Lane)
		{
			const FQuat Single = FMorvaneHelper::GetQuaternion(A[Lane], B[Lane], C[Lane]);
			const float SingleComponents[4] = {Single.X, Single.Y, Single.Z, Single.W};
			const float BatchComponents[4] = {Batch[Lane].X, Batch[Lane].Y, Batch[Lane].Z, Batch[Lane].W};
			for (int32 Component = 0; Component < 4; ++Component)
			{
				// NaN results may differ in their bits, so two NaNs count as a match. Everything
				// else is compared by bytes, which keeps 0 and -0 apart.
				const bool bBothNaN = std::isnan(SingleComponents[Component]) && std::isnan(BatchComponents[Component]);
				EXPECT_TRUE(bBothNaN || std::memcmp(&SingleComponents[Component], &BatchComponents[Component], sizeof(float)) == 0)
					<< "triple (" << A[Lane] << ", " << B[Lane] << ", " << C[Lane] << ") component " << Component << ": "
					<< SingleComponents[Component] << " alone, " << BatchComponents[Component] << " in lane " << Lane;
			}
		}
	}
}
