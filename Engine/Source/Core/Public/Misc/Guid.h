// Stands for the engine's Misc/Guid.h: 128-bit globally unique identifiers.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/UnrealTemplate.h"

/** A 128-bit identifier in four 32-bit parts. The all-zero value is the invalid GUID. */
struct CORE_API FGuid
{
	uint32 A;
	uint32 B;
	uint32 C;
	uint32 D;

	/** The invalid GUID. */
	FGuid() : A(0), B(0), C(0), D(0) {}
	FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD) : A(InA), B(InB), C(InC), D(InD) {}

	/** A new random valid GUID; safe to call from any thread. */
	static FGuid NewGuid();

	bool IsValid() const { return (A | B | C | D) != 0; }
	void Invalidate() { A = B = C = D = 0; }

	/** The four parts as 32 upper-case hex digits, A first. */
	FString ToString() const;

	friend bool operator==(const FGuid& X, const FGuid& Y)
	{
		return X.A == Y.A && X.B == Y.B && X.C == Y.C && X.D == Y.D;
	}
	friend bool operator!=(const FGuid& X, const FGuid& Y) { return !(X == Y); }
	/** Orders by A, then B, C and D. */
	friend bool operator<(const FGuid& X, const FGuid& Y)
	{
		if (X.A != Y.A)
		{
			return X.A < Y.A;
		}
		if (X.B != Y.B)
		{
			return X.B < Y.B;
		}
		if (X.C != Y.C)
		{
			return X.C < Y.C;
		}
		return X.D < Y.D;
	}
	friend uint32 GetTypeHash(const FGuid& Guid)
	{
		return HashCombine(HashCombine(Guid.A, Guid.B), HashCombine(Guid.C, Guid.D));
	}
};
