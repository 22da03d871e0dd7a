/*
 * Supplies base archive defaults: Serialize leaves the data untouched, and AtEnd compares position
 * with size.
 */
#include "Serialization/Archive.h"

FArchive::~FArchive() = default;

void FArchive::Serialize(void* Data, int64 Length) {}

bool FArchive::AtEnd()
{
	const int64 Pos = Tell();
	// A position of INDEX_NONE counts as unknown, not as the end.
	return Pos != INDEX_NONE && Pos >= TotalSize();
}
