/*
 * Decodes fixed-size text fields in two passes, one measuring the text and one copying it.
 */
#include "MorvaneHelper.h"

FMorvaneHelper::~FMorvaneHelper()
{
}

FString FMorvaneHelper::GetString(const uint8* Data, int32& Offset, int32 Length)
{
	int32 TextLength = 0;
	while (TextLength < Length && Data[Offset + TextLength] != 0)
	{
		++TextLength;
	}
	FString Result;
	// One allocation at most, however long the text.
	Result.Reserve(TextLength);
	for (int32 Index = 0; Index < TextLength; ++Index)
	{
		const uint8 Byte = Data[Offset + Index];
		Result.AppendChar(Byte < 0x80 ? TCHAR(Byte) : TCHAR('?'));
	}
	// Skips the padding too: "Hips" in a 16-byte field advances 16, not 4.
	Offset += Length;
	return Result;
}
