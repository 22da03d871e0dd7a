// Stands for the engine's Misc/MemStack.h: per-thread stack allocation with marks.
#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <type_traits>

/**
 * A bump allocator: allocations are taken from the top of a stack of memory chunks and freed together by popping an
 * FMemMark. Chunks that a pop frees are kept by the stack for reuse, not given back to the heap; the stack returns
 * them to the heap when it is destroyed. One stack serves one thread only.
 */
class CORE_API FMemStackBase
{
public:
	/** InMinChunkSize: bytes of a new chunk; a larger allocation gets a chunk of its own size. */
	explicit FMemStackBase(SIZE_T InMinChunkSize = 64 * 1024);
	~FMemStackBase();

	FMemStackBase(const FMemStackBase&) = delete;
	FMemStackBase& operator=(const FMemStackBase&) = delete;

	/** Allocates AllocSize bytes aligned to Alignment (a power of two, 0 for the default 16) on top of the stack. */
	void* PushBytes(SIZE_T AllocSize, SIZE_T Alignment);

	/** Same as PushBytes. */
	void* Alloc(SIZE_T AllocSize, SIZE_T Alignment) { return PushBytes(AllocSize, Alignment); }

	/** Bytes from the bottom of the stack to its top, including alignment padding and the skipped tails of chunks. */
	SIZE_T GetByteCount() const;

	/** Bytes held in chunks, in use or kept for reuse: what the stack has taken from the heap. */
	SIZE_T GetReservedByteCount() const { return ReservedBytes; }

	/** How many marks are open on this stack. */
	int32 GetNumMarks() const { return NumMarks; }

	bool IsEmpty() const { return TopChunk == nullptr; }

private:
	friend class FMemMark;

	struct FChunk
	{
		FChunk* Next;
		SIZE_T DataSize;

		uint8* GetData() { return reinterpret_cast<uint8*>(this + 1); }
		const uint8* GetData() const { return reinterpret_cast<const uint8*>(this + 1); }
	};
	static_assert(sizeof(FChunk) % 16 == 0, "Chunk data must start 16-byte aligned");

	/** Makes a chunk with room for MinDataSize bytes the new top chunk, reusing a kept chunk when one is big enough. */
	void PushChunk(SIZE_T MinDataSize);

	/** Frees everything above (Chunk, NewTop); keeps the freed chunks for reuse. */
	void PopTo(FChunk* Chunk, uint8* NewTop);

	uint8* Top = nullptr;
	uint8* End = nullptr;
	FChunk* TopChunk = nullptr;
	FChunk* UnusedChunks = nullptr;
	SIZE_T MinChunkSize;
	SIZE_T ReservedBytes = 0;
	int32 NumMarks = 0;
};

/** The stack of the calling thread. */
class CORE_API FMemStack : public FMemStackBase
{
public:
	/** The calling thread's stack, created on first use and destroyed when the thread ends. */
	static FMemStack& Get();
};

/**
 * Remembers the top of a stack; its destructor, or an earlier Pop, frees everything allocated on the stack since.
 * Marks on one stack must be popped in the reverse order of their creation.
 */
class CORE_API FMemMark
{
public:
	explicit FMemMark(FMemStackBase& InMem);
	~FMemMark() { Pop(); }

	FMemMark(const FMemMark&) = delete;
	FMemMark& operator=(const FMemMark&) = delete;

	/** Frees what was allocated since the mark; later calls do nothing. */
	void Pop();

private:
	FMemStackBase& Mem;
	FMemStackBase::FChunk* SavedChunk;
	uint8* SavedTop;
	int32 SavedNumMarks;
	bool bPopped = false;
};

/**
 * The standard allocator behind TMemStackAllocator: allocate takes memory from FMemStack::Get() of the allocating
 * thread, and deallocate does nothing, since the memory returns when the enclosing FMemMark pops.
 */
template <typename T, uint32 Alignment>
class TMemStackStdAllocator
{
public:
	typedef T value_type;
	typedef std::true_type propagate_on_container_move_assignment;
	typedef std::true_type is_always_equal;

	template <typename U>
	struct rebind
	{
		typedef TMemStackStdAllocator<U, Alignment> other;
	};

	TMemStackStdAllocator() = default;
	template <typename U>
	TMemStackStdAllocator(const TMemStackStdAllocator<U, Alignment>&)
	{
	}

	T* allocate(std::size_t Count)
	{
		checkf(Count <= std::numeric_limits<std::size_t>::max() / sizeof(T), TEXT("Stack allocation too large"));
		return static_cast<T*>(
		    FMemStack::Get().PushBytes(Count * sizeof(T), std::max<std::size_t>(Alignment, alignof(T))));
	}
	void deallocate(T*, std::size_t) {}

	template <typename U>
	bool operator==(const TMemStackStdAllocator<U, Alignment>&) const
	{
		return true;
	}
	template <typename U>
	bool operator!=(const TMemStackStdAllocator<U, Alignment>&) const
	{
		return false;
	}
};

/**
 * The allocation policy that puts a TArray's elements on the allocating thread's FMemStack:
 * TArray<T, TMemStackAllocator<>>. Elements must not outlive the FMemMark open when they were allocated.
 * Alignment 0 means the element type's own alignment.
 */
template <uint32 Alignment = 0>
class TMemStackAllocator
{
public:
	template <typename T>
	using TStdAllocator = TMemStackStdAllocator<T, Alignment>;
};
