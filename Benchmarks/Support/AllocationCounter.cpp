/*
 * Replaces the global allocation operators so that each call to new adds one to a counter private
 * to the calling thread, then takes memory from the C library. Ordinary and over-aligned requests
 * go through separate helpers, but both end in memory that free accepts, so the delete forms are
 * all alike. Deleting leaves the counter unchanged, so a difference between two readings is
 * meaningful only when both are taken on the same thread.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
	// Being thread-local, it needs no lock or atomic.
	thread_local uint64_t ThreadAllocations = 0;

	void* Allocate(std::size_t Size)
	{
		// Counted before the attempt, so a failed request counts too.
		++ThreadAllocations;
		// malloc(0) may return null, which the throwing forms would take for exhaustion; one byte
		// avoids that.
		return std::malloc(Size != 0 ? Size : 1);
	}

	void* AllocateAligned(std::size_t Size, std::align_val_t Alignment)
	{
		++ThreadAllocations;
		void* Memory = nullptr;
		std::size_t Align = static_cast<std::size_t>(Alignment);
		if (Align < sizeof(void*))
		{
			// posix_memalign rejects alignments below pointer size: with 8-byte pointers, a
			// request for 4 is raised to 8.
			Align = sizeof(void*);
		}
		return posix_memalign(&Memory, Align, Size != 0 ? Size : 1) == 0 ? Memory : nullptr;
	}
}

uint64_t FAllocationCounter::GetThreadAllocations()
{
	return ThreadAllocations;
}

void* operator new(std::size_t Size)
{
	if (void* Memory = Allocate(Size))
	{
		return Memory;
	}
	throw std::bad_alloc();
}

void* operator new[](std::size_t Size)
{
	// Forwarding counts the array once, since only the helper increments.
	return operator new(Size);
}

void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
	return Allocate(Size);
}

void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept
{
	return Allocate(Size);
}

void* operator new(std::size_t Size, std::align_val_t Alignment)
{
	if (void* Memory = AllocateAligned(Size, Alignment))
	{
		return Memory;
	}
	throw std::bad_alloc();
}

void* operator new[](std::size_t Size, std::align_val_t Alignment)
{
	return operator new(Size, Alignment);
}

void* operator new(std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
	return AllocateAligned(Size, Alignment);
}

void* operator new[](std::size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
	return AllocateAligned(Size, Alignment);
}

void operator delete(void* Memory) noexcept
{
	std::free(Memory);
}

void operator delete[](void* Memory) noexcept
{
	std::free(Memory);
}

void operator delete(void* Memory, std::size_t) noexcept
{
	std::free(Memory);
}

void operator delete[](void* Memory, std::size_t) noexcept
{
	std::free(Memory);
}

void operator delete(void* Memory, const std::nothrow_t&) noexcept
{
	std::free(Memory);
}

void operator delete[](void* Memory, const std::nothrow_t&) noexcept
{
	std::free(Memory);
}

void operator delete(void* Memory, std::align_val_t) noexcept
{
	std::free(Memory);
}

void operator delete[](void* Memory, std::align_val_t) noexcept
{
	std::free(Memory);
}

void operator delete(void* Memory, std::size_t, std::align_val_t) noexcept
{
	std::free(Memory);
}

void operator delete[](void* Memory, std::size_t, std::align_val_t) noexcept
{
	std::free(Memory);
}

void operator delete(void* Memory, std::align_val_t, const std::nothrow_t&) noexcept
{
	std::free(Memory);
}

void operator delete[](void* Memory, std::align_val_t, const std::nothrow_t&) noexcept
{
	std::free(Memory);
}
