#pragma once

#include "CoreMinimal.h"

/**
 * Reads values of the capture stream from packet bytes and converts the stream's positions and Euler angles into
 * the engine's vectors and quaternions. Every reader starts at Offset, which the caller owns, and advances it by
 * the bytes it consumed; values are little-endian and need no alignment. No reader checks bounds: the caller
 * guarantees that the bytes exist. Stateless and safe on any thread.
 */
class OSTRELLIVELINKRUNTIME_API FMorvaneHelper
{
public:
	FMorvaneHelper() {}
	FMorvaneHelper(const FMorvaneHelper&) {}
	FMorvaneHelper& operator=(const FMorvaneHelper&) { return *this; }
	virtual ~FMorvaneHelper();

	static FORCEINLINE int8 GetInt8(const uint8* Data, int32& Offset) { return int8(Data[Offset++]); }
	static FORCEINLINE uint8 GetUInt8(const uint8* Data, int32& Offset) { return Data[Offset++]; }
	static FORCEINLINE int16 GetInt16(const uint8* Data, int32& Offset) { return int16(GetUInt16(Data, Offset)); }
	static FORCEINLINE uint16 GetUInt16(const uint8* Data, int32& Offset)
	{
		const uint16 Value = uint16(Data[Offset] | (uint16(Data[Offset + 1]) << 8));
		Offset += 2;
		return Value;
	}
	static FORCEINLINE int32 GetInt32(const uint8* Data, int32& Offset) { return int32(GetUInt32(Data, Offset)); }
	static FORCEINLINE uint32 GetUInt32(const uint8* Data, int32& Offset)
	{
#if PLATFORM_LITTLE_ENDIAN
		// The wire order is the machine's: one unaligned load.
		uint32 Value;
		FMemory::Memcpy(&Value, Data + Offset, sizeof(Value));
#else
		const uint32 Value = uint32(Data[Offset]) | (uint32(Data[Offset + 1]) << 8) | (uint32(Data[Offset + 2]) << 16) |
			(uint32(Data[Offset + 3]) << 24);
#endif
		Offset += 4;
		return Value;
	}
	static FORCEINLINE float GetFloat(const uint8* Data, int32& Offset)
	{
		const uint32 Bits = GetUInt32(Data, Offset);
		float Value;
		static_assert(sizeof(Value) == sizeof(Bits), "floats on the wire are 32-bit");
		FMemory::Memcpy(&Value, &Bits, sizeof(Value));
		return Value;
	}

	/**
	 * The text of a fixed-size field of Length bytes: the bytes before the first NUL (at most Length), bytes
	 * 0x80-0xFF shown as '?'. Empty when the first byte is NUL or Length is not positive. Advances Offset by Length.
	 */
	static FString GetString(const uint8* Data, int32& Offset, int32 Length);

	/** A position triple (A, B, C) as the engine vector (A, -B, C), in the stream's units. Advances 12 bytes. */
	static FORCEINLINE FVector GetPosition(const uint8* Data, int32& Offset)
	{
		const float A = GetFloat(Data, Offset);
		const float B = GetFloat(Data, Offset);
		const float C = GetFloat(Data, Offset);
		return FVector(A, -B, C);
	}

	/** A rotation triple (A, B, C) of degrees as the rotation qZ(-A) * qX(-B) * qY(-C). Advances 12 bytes. */
	static FORCEINLINE FQuat GetQuaternion(const uint8* Data, int32& Offset)
	{
		const float A = GetFloat(Data, Offset);
		const float B = GetFloat(Data, Offset);
		const float C = GetFloat(Data, Offset);
		return GetQuaternion(A, B, C);
	}
	/** The same conversion for a triple already read. */
	static FORCEINLINE FQuat GetQuaternion(float A, float B, float C) { return CalcQuaternion(-B, -C, -A); }

	/**
	 * The same conversion for four triples at once, lane by lane: lane i of A, B and C holds triple i. Writes the
	 * four rotations to OutQuats[0] to OutQuats[3]; each has exactly the bits GetQuaternion gives for its triple.
	 */
	static FORCEINLINE void GetQuaternions(const VectorRegister& A, const VectorRegister& B, const VectorRegister& C,
		FQuat* OutQuats)
	{
		const float DegreesToHalfRadians = 0.008726646f;
		// (-B) * K has the bits of B * (-K): negation is exact and the product's sign is the product of the signs.
		const VectorRegister MinusDegreesToHalfRadians = MakeVectorRegister(-DegreesToHalfRadians, -DegreesToHalfRadians,
			-DegreesToHalfRadians, -DegreesToHalfRadians);
		QuaternionsFromHalfAngles(VectorMultiply(B, MinusDegreesToHalfRadians), VectorMultiply(C, MinusDegreesToHalfRadians),
			VectorMultiply(A, MinusDegreesToHalfRadians), OutQuats);
	}

private:
	/**
	 * The rotation by X degrees about the engine's X axis, Y about Y and Z about Z, applied Y first, then X, then Z:
	 * qZ * qX * qY in single precision, not normalised again.
	 */
	static FORCEINLINE FQuat CalcQuaternion(float X, float Y, float Z)
	{
		// Half-angle in radians: degrees times pi / 360, in single precision.
		const float DegreesToHalfRadians = 0.008726646f;
		// One bone goes through the four-lane routine, so a bone decoded alone and one decoded in a batch agree.
		const float HalfX = X * DegreesToHalfRadians;
		const float HalfY = Y * DegreesToHalfRadians;
		const float HalfZ = Z * DegreesToHalfRadians;
		FQuat Quats[4];
		QuaternionsFromHalfAngles(MakeVectorRegister(HalfX, HalfX, HalfX, HalfX), MakeVectorRegister(HalfY, HalfY, HalfY, HalfY),
			MakeVectorRegister(HalfZ, HalfZ, HalfZ, HalfZ), Quats);
		return Quats[0];
	}

	/**
	 * Four rotations qZ * qX * qY, lane i from the half-angles (radians) in lane i of HalfX, HalfY and HalfZ, written
	 * to OutQuats[0] to OutQuats[3]. Each product is the full Hamilton product, zero components included, summed in
	 * the order of FQuat's product, so every component has the bits of the scalar computation.
	 */
	static FORCEINLINE void QuaternionsFromHalfAngles(const VectorRegister& HalfX, const VectorRegister& HalfY,
		const VectorRegister& HalfZ, FQuat* OutQuats)
	{
		VectorRegister SinX, CosX, SinY, CosY, SinZ, CosZ;
		VectorSinCos(&SinX, &CosX, &HalfX);
		VectorSinCos(&SinY, &CosY, &HalfY);
		VectorSinCos(&SinZ, &CosZ, &HalfZ);
		// The quaternions are held component by component, one bone per lane.
		const VectorRegister Zero = VectorZero();
		const VectorRegister QuatX[4] = {SinX, Zero, Zero, CosX};
		const VectorRegister QuatY[4] = {Zero, SinY, Zero, CosY};
		const VectorRegister QuatZ[4] = {Zero, Zero, SinZ, CosZ};
		VectorRegister QuatZX[4];
		MultiplyQuaternionLanes(QuatZ, QuatX, QuatZX);
		VectorRegister Result[4];
		MultiplyQuaternionLanes(QuatZX, QuatY, Result);

		// Transpose the components into one quaternion per register.
		const VectorRegister XYLow = VectorShuffle(Result[0], Result[1], 0, 1, 0, 1);
		const VectorRegister ZWLow = VectorShuffle(Result[2], Result[3], 0, 1, 0, 1);
		const VectorRegister XYHigh = VectorShuffle(Result[0], Result[1], 2, 3, 2, 3);
		const VectorRegister ZWHigh = VectorShuffle(Result[2], Result[3], 2, 3, 2, 3);
		VectorStore(VectorShuffle(XYLow, ZWLow, 0, 2, 0, 2), &OutQuats[0]);
		VectorStore(VectorShuffle(XYLow, ZWLow, 1, 3, 1, 3), &OutQuats[1]);
		VectorStore(VectorShuffle(XYHigh, ZWHigh, 0, 2, 0, 2), &OutQuats[2]);
		VectorStore(VectorShuffle(XYHigh, ZWHigh, 1, 3, 1, 3), &OutQuats[3]);
	}

	/** P * Q (Hamilton product) for four pairs at once; P, Q and OutR hold the X, Y, Z and W components by lane. */
	static FORCEINLINE void MultiplyQuaternionLanes(const VectorRegister* P, const VectorRegister* Q, VectorRegister* OutR)
	{
		OutR[0] = VectorSubtract(VectorAdd(VectorAdd(VectorMultiply(P[3], Q[0]), VectorMultiply(P[0], Q[3])),
			VectorMultiply(P[1], Q[2])), VectorMultiply(P[2], Q[1]));
		OutR[1] = VectorAdd(VectorAdd(VectorSubtract(VectorMultiply(P[3], Q[1]), VectorMultiply(P[0], Q[2])),
			VectorMultiply(P[1], Q[3])), VectorMultiply(P[2], Q[0]));
		OutR[2] = VectorAdd(VectorSubtract(VectorAdd(VectorMultiply(P[3], Q[2]), VectorMultiply(P[0], Q[1])),
			VectorMultiply(P[1], Q[0])), VectorMultiply(P[2], Q[3]));
		OutR[3] = VectorSubtract(VectorSubtract(VectorSubtract(VectorMultiply(P[3], Q[3]), VectorMultiply(P[0], Q[0])),
			VectorMultiply(P[1], Q[1])), VectorMultiply(P[2], Q[2]));
	}
};
