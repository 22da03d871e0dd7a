// Stands for the engine's Types/SlateStructs.h: FOptionalSize.
#pragma once

#include "CoreTypes.h"

/** A size in Slate units that may be left unset, which means "use the content's own size". */
struct FOptionalSize
{
	/** Unset. */
	FOptionalSize() = default;

	/** Set to InSize (Slate units, not negative). */
	FOptionalSize(float InSize) : Size(InSize), bIsSet(true)
	{
	}

	bool IsSet() const { return bIsSet; }

	/** The size; 0 when unset. */
	float Get() const { return Size; }

	bool operator==(const FOptionalSize& Other) const { return bIsSet == Other.bIsSet && (!bIsSet || Size == Other.Size); }
	bool operator!=(const FOptionalSize& Other) const { return !(*this == Other); }

private:
	float Size = 0.f;
	bool bIsSet = false;
};
