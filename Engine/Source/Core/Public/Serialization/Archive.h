// Stands for the engine's Serialization/Archive.h: the base of every archive that reads or writes bytes.
#pragma once

#include "CoreTypes.h"

/**
 * An archive moves raw bytes in one direction: a loading archive fills the caller's memory, a saving one takes it.
 * A read past the end or another failure sets the error flag instead of asserting.
 */
class CORE_API FArchive
{
public:
	FArchive() = default;
	virtual ~FArchive();

	/** Copies Length bytes between the archive and Data, in the archive's direction. */
	virtual void Serialize(void* Data, int64 Length);

	/** The position in bytes, or INDEX_NONE when the archive has none. */
	virtual int64 Tell() { return INDEX_NONE; }
	/** Bytes in the archive, or INDEX_NONE when unknown. */
	virtual int64 TotalSize() { return INDEX_NONE; }
	/** Moves to InPos bytes from the start. */
	virtual void Seek(int64 InPos) {}
	/** True when the position has reached the end. */
	virtual bool AtEnd();

	bool IsLoading() const { return bArIsLoading; }
	bool IsSaving() const { return bArIsSaving; }
	/** True when the bytes are meant to be kept, as on disk or on the wire, rather than in memory only. */
	bool IsPersistent() const { return bArIsPersistent; }
	bool IsError() const { return bArIsError; }

	void SetIsLoading(bool bIsLoading) { bArIsLoading = bIsLoading; }
	void SetIsSaving(bool bIsSaving) { bArIsSaving = bIsSaving; }
	void SetIsPersistent(bool bIsPersistent) { bArIsPersistent = bIsPersistent; }
	void SetError() { bArIsError = true; }
	void ClearError() { bArIsError = false; }

protected:
	bool bArIsLoading = false;
	bool bArIsSaving = false;
	bool bArIsPersistent = false;
	bool bArIsError = false;
};
