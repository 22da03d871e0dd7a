/*
 * Reads bytes out of its own array at a moving offset. A read that does not fit copies nothing and
 * sets the error state, which turns further reads into no-ops.
 */
#include "Serialization/ArrayReader.h"

#include <cstring>

FArrayReader::FArrayReader(bool bIsPersistent)
{
	SetIsLoading(true);
	SetIsPersistent(bIsPersistent);
}

void FArrayReader::Serialize(void* Data, int64 Length)
{
	if (Length <= 0 || IsError())
	{
		return;
	}
	// Comparing Length with the bytes left avoids an overflow in Offset + Length.
	if (Offset >= 0 && Offset <= TotalSize() && Length <= TotalSize() - Offset)
	{
		std::memcpy(Data, GetData() + Offset, size_t(Length));
		Offset += Length;
	}
	else
	{
		SetError();
	}
}
