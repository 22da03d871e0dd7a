/*
 * Hands out memory by advancing a pointer through a chain of chunks and releases it in bulk. A
 * mark records the current position; popping it rewinds the stack there and moves later chunks to
 * a spare list, from which new requests are served before the heap is asked. Chunks go back to the
 * heap only when the stack is destroyed. Marks must be popped in reverse order, and no destructors
 * are run for objects placed in the memory.
 */
#include "Misc/MemStack.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define MEM_STACK_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEM_STACK_POISON 1
#endif
#endif

#ifdef MEM_STACK_POISON
#include <sanitizer/asan_interface.h>
// Freed stack memory is poisoned so that AddressSanitizer reports use after a mark has popped.
#define MEM_STACK_POISON_REGION(Address, Size) ASAN_POISON_MEMORY_REGION(Address, Size)
#define MEM_STACK_UNPOISON_REGION(Address, Size) ASAN_UNPOISON_MEMORY_REGION(Address, Size)
#else
#define MEM_STACK_POISON_REGION(Address, Size) ((void)(Address), (void)(Size))
#define MEM_STACK_UNPOISON_REGION(Address, Size) ((void)(Address), (void)(Size))
#endif

namespace
{
	constexpr SIZE_T DefaultAlignment = 16;
}

FMemStackBase::FMemStackBase(SIZE_T InMinChunkSize) : MinChunkSize(std::max<SIZE_T>(InMinChunkSize, 256)) {}

FMemStackBase::~FMemStackBase()
{
	// An open mark still refers to this stack and would later pop into destroyed memory.
	checkf(NumMarks == 0, TEXT("A memory stack was destroyed with %i marks open"), NumMarks);
	PopTo(nullptr, nullptr);
	while (UnusedChunks != nullptr)
	{
		FChunk* Next = UnusedChunks->Next;
		// Manual poisoning has to be lifted before the block returns to the heap.
		MEM_STACK_UNPOISON_REGION(UnusedChunks->GetData(), UnusedChunks->DataSize);
		std::free(UnusedChunks);
		UnusedChunks = Next;
	}
}

void* FMemStackBase::PushBytes(SIZE_T AllocSize, SIZE_T Alignment)
{
	if (Alignment == 0)
	{
		Alignment = DefaultAlignment;
	}
	checkf((Alignment & (Alignment - 1)) == 0, TEXT("Alignment must be a power of two"));
	// Keeps the sums of size and alignment below from wrapping around.
	checkf(AllocSize <= SIZE_T(-1) / 2 - Alignment, TEXT("Stack allocation too large"));

	// Rounds up to the next multiple of the alignment: with 16, address 0x1003 becomes 0x1010.
	UPTRINT Aligned = (UPTRINT(Top) + Alignment - 1) & ~UPTRINT(Alignment - 1);
	if (TopChunk == nullptr || Aligned + AllocSize > UPTRINT(End))
	{
		// The extra Alignment bytes cover the worst padding at the start of the new chunk, so the
		// second attempt fits.
		PushChunk(AllocSize + Alignment);
		Aligned = (UPTRINT(Top) + Alignment - 1) & ~UPTRINT(Alignment - 1);
	}
	uint8* Result = reinterpret_cast<uint8*>(Aligned);
	Top = Result + AllocSize;
	MEM_STACK_UNPOISON_REGION(Result, AllocSize);
	return Result;
}

void FMemStackBase::PushChunk(SIZE_T MinDataSize)
{
	FChunk* Chunk = nullptr;
	// Takes the first spare chunk that is large enough. Walking the links rather than the chunks
	// lets it be unhooked without tracking its predecessor.
	for (FChunk** Link = &UnusedChunks; *Link != nullptr; Link = &(*Link)->Next)
	{
		if ((*Link)->DataSize >= MinDataSize)
		{
			Chunk = *Link;
			*Link = Chunk->Next;
			break;
		}
	}
	if (Chunk == nullptr)
	{
		const SIZE_T DataSize = std::max(MinDataSize, MinChunkSize);
		void* Memory = std::malloc(sizeof(FChunk) + DataSize);
		if (Memory == nullptr)
		{
			throw std::bad_alloc();
		}
		Chunk = static_cast<FChunk*>(Memory);
		Chunk->DataSize = DataSize;
		// Spare chunks were counted when first allocated, so reuse adds nothing.
		ReservedBytes += DataSize;
		// Fresh memory stays poisoned until PushBytes hands it out; spare chunks were already
		// poisoned by PopTo.
		MEM_STACK_POISON_REGION(Chunk->GetData(), DataSize);
	}
	Chunk->Next = TopChunk;
	TopChunk = Chunk;
	Top = Chunk->GetData();
	End = Top + Chunk->DataSize;
}

// Chunk must be in the live chain or null; null empties the stack.
void FMemStackBase::PopTo(FChunk* Chunk, uint8* NewTop)
{
	while (TopChunk != Chunk)
	{
		FChunk* Freed = TopChunk;
		TopChunk = Freed->Next;
		MEM_STACK_POISON_REGION(Freed->GetData(), Freed->DataSize);
		Freed->Next = UnusedChunks;
		UnusedChunks = Freed;
	}
	if (TopChunk == nullptr)
	{
		Top = nullptr;
		End = nullptr;
		return;
	}
	End = TopChunk->GetData() + TopChunk->DataSize;
	// Everything above the new top in this chunk is free, whether or not later chunks were used since.
	MEM_STACK_POISON_REGION(NewTop, SIZE_T(End - NewTop));
	Top = NewTop;
}

SIZE_T FMemStackBase::GetByteCount() const
{
	if (TopChunk == nullptr)
	{
		return 0;
	}
	// Counts from the chunk's start, so alignment padding is included; older chunks below count in
	// full, even their unused tails.
	SIZE_T Count = SIZE_T(Top - TopChunk->GetData());
	for (const FChunk* Chunk = TopChunk->Next; Chunk != nullptr; Chunk = Chunk->Next)
	{
		Count += Chunk->DataSize;
	}
	return Count;
}

FMemStack& FMemStack::Get()
{
	// One stack per thread, so pushes need no lock.
	static thread_local FMemStack Stack;
	return Stack;
}

FMemMark::FMemMark(FMemStackBase& InMem)
    : Mem(InMem), SavedChunk(InMem.TopChunk), SavedTop(InMem.Top), SavedNumMarks(InMem.NumMarks)
{
	++Mem.NumMarks;
}

void FMemMark::Pop()
{
	if (bPopped)
	{
		return;
	}
	bPopped = true;
	// Catches a wrong order: with two nested marks, the outer one saved 0, so popping it first
	// finds 2 open marks instead of 1.
	checkf(Mem.NumMarks == SavedNumMarks + 1, TEXT("Memory marks popped out of order"));
	--Mem.NumMarks;
	Mem.PopTo(SavedChunk, SavedTop);
}
