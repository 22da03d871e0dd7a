// Stands for the engine's Serialization/MemoryArchive.h: an archive over bytes held in memory.
#pragma once

#include "CoreTypes.h"
#include "Serialization/Archive.h"

/** An archive whose position is a byte offset into memory that the derived class owns or refers to. */
class CORE_API FMemoryArchive : public FArchive
{
public:
	int64 Tell() override { return Offset; }
	void Seek(int64 InPos) override { Offset = InPos; }

protected:
	FMemoryArchive() = default;

	int64 Offset = 0;
};
