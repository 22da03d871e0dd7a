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
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
		// The wire order is the machine's: one unaligned load.
		uint32 Value;
		__builtin_memcpy(&Value, Data + Offset, sizeof(Value));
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
		__builtin_memcpy(&Value, &Bits, sizeof(Value));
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

private:
	/**
	 * The rotation by X degrees about the engine's X axis, Y about Y and Z about Z, applied Y first, then X, then Z:
	 * qZ * qX * qY in single precision, not normalised again.
	 */
	static FORCEINLINE FQuat CalcQuaternion(float X, float Y, float Z)
	{
		// Half-angle in radians: degrees times pi / 360, in single precision.
		const float DegreesToHalfRadians = 0.008726646f;
		float SinX, CosX, SinY, CosY, SinZ, CosZ;
		FMath::SinCos(&SinX, &CosX, X * DegreesToHalfRadians);
		FMath::SinCos(&SinY, &CosY, Y * DegreesToHalfRadians);
		FMath::SinCos(&SinZ, &CosZ, Z * DegreesToHalfRadians);
		const FQuat QuatX(SinX, 0.f, 0.f, CosX);
		const FQuat QuatY(0.f, SinY, 0.f, CosY);
		const FQuat QuatZ(0.f, 0.f, SinZ, CosZ);
		return (QuatZ * QuatX) * QuatY;
	}
};
