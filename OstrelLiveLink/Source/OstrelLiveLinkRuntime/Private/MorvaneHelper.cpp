#include "MorvaneHelper.h"

FMorvaneHelper::~FMorvaneHelper()
{
}

FString FMorvaneHelper::GetString(const uint8* Data, int32& Offset, int32 Length)
{
	FString Result;
	for (int32 Index = 0; Index < Length; ++Index)
	{
		const uint8 Byte = Data[Offset + Index];
		if (Byte == 0)
		{
			break;
		}
		Result.AppendChar(Byte < 0x80 ? TCHAR(Byte) : TCHAR('?'));
	}
	Offset += Length;
	return Result;
}

FQuat FMorvaneHelper::CalcQuaternion(float X, float Y, float Z)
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
