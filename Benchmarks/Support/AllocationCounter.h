#pragma once

#include <cstdint>

/**
 * Counts heap allocations made through the global operator new, per thread. The benchmark programs replace the
 * global operator new (every form, and the matching deletes) with versions that bump a thread-local count and then
 * allocate with the C library; reading the count before and after a timed loop gives the allocations the loop made.
 * Engine containers allocate through the standard allocator, so their allocations are counted too.
 */
struct FAllocationCounter
{
	/** The number of allocations the calling thread has made since it started. */
	static uint64_t GetThreadAllocations();
};
