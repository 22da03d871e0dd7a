#include "Misc/Guid.h"

#include <random>

FGuid FGuid::NewGuid()
{
	// Each thread draws from its own generator, seeded from the OS entropy source, so no lock is needed.
	thread_local std::mt19937_64 Generator = []
	{
		std::random_device Device;
		std::seed_seq Seed{Device(), Device(), Device(), Device(), Device(), Device(), Device(), Device()};
		return std::mt19937_64(Seed);
	}();
	FGuid Result;
	do
	{
		const uint64 High = Generator();
		const uint64 Low = Generator();
		Result = FGuid(uint32(High >> 32), uint32(High), uint32(Low >> 32), uint32(Low));
	} while (!Result.IsValid());
	return Result;
}

FString FGuid::ToString() const
{
	return FString::Printf(TEXT("%08X%08X%08X%08X"), A, B, C, D);
}
