// Stands for the engine's Serialization/ArrayReader.h: a loading archive that owns its bytes.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Serialization/MemoryArchive.h"

/** An array of bytes that is also a loading archive reading from its own elements, from the current offset on. */
class CORE_API FArrayReader : public FMemoryArchive, public TArray<uint8>
{
public:
	explicit FArrayReader(bool bIsPersistent = false);

	/** Copies Length bytes at the offset into Data and advances; a read past the end copies nothing and sets the error.
	 */
	void Serialize(void* Data, int64 Length) override;

	/** The number of bytes in the array. */
	int64 TotalSize() override { return int64(Num()); }
};
