/*
 * Checks a stack allocator that gives memory back when a mark is popped. The tests push blocks
 * under an FMemMark, end the mark with Pop() or by leaving its scope, and compare byte counts
 * taken before and after. The last test reaches the same allocator through TArray, whose
 * TMemStackAllocator draws on the stack that FMemStack::Get() returns for the calling thread.
 */
#include "Containers/Array.h"
#include "Misc/MemStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

TEST(MemStack, MarksFreeAllocationsAndReuseChunks)
{
	FMemStackBase Stack(4096);
	// 4000 stays under the constructor's 4096, 4097 just passes it and 70000 passes it many times
	// over.
	const SIZE_T Sizes[] = {1, 16, 100, 4000, 4097, 70000, 3};
	SIZE_T ReservedAfterFirstRound = 0;
	for (int32 Round = 0; Round < 50; ++Round)
	{
		FMemMark Mark(Stack);
		for (const SIZE_T Size : Sizes)
		{
			uint8* Memory = static_cast<uint8*>(Stack.PushBytes(Size, 8));
			ASSERT_NE(Memory, nullptr);
			std::memset(Memory, 0xAB, Size);
		}
		// A lower bound of 78097, which leaves room for the small blocks and alignment padding.
		EXPECT_GE(Stack.GetByteCount(), SIZE_T(4000 + 4097 + 70000));
		Mark.Pop();

		EXPECT_EQ(Stack.GetByteCount(), 0u);
		if (Round == 0)
		{
			ReservedAfterFirstRound = Stack.GetReservedByteCount();
		}
		// Round 0 compares the baseline with itself; growth in a later round fails.
		EXPECT_EQ(Stack.GetReservedByteCount(), ReservedAfterFirstRound)
		    << "popped chunks must be reused, round " << Round;
	}
	EXPECT_EQ(Stack.GetNumMarks(), 0);
}

TEST(MemStack, NestedMarksKeepOuterAllocations)
{
	FMemStackBase Stack(1024);
	FMemMark Outer(Stack);
	int32* Kept = static_cast<int32*>(Stack.PushBytes(sizeof(int32) * 4, alignof(int32)));
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Kept[Index] = Index * 11;
	}
	const SIZE_T OuterCount = Stack.GetByteCount();
	{
		FMemMark Inner(Stack);
		// Spills into further chunks, which the inner mark must give back without touching the outer data.
		for (int32 Index = 0; Index < 10; ++Index)
		{
			std::memset(Stack.PushBytes(900, 64), 0xFF, 900);
		}
		EXPECT_EQ(Stack.GetNumMarks(), 2);
	}
	EXPECT_EQ(Stack.GetByteCount(), OuterCount);
	for (int32 Index = 0; Index < 4; ++Index)
	{
		EXPECT_EQ(Kept[Index], Index * 11);
	}
}

TEST(MemStack, ArrayAllocatorDrawsFromTheCallingThreadsStack)
{
	struct alignas(64) FWide
	{
		int32 Value;
	};

	FMemStack& Stack = FMemStack::Get();
	const SIZE_T CountBefore = Stack.GetByteCount();
	{
		// Declared before the arrays, so they are destroyed while their memory is still marked.
		FMemMark Mark(Stack);
		TArray<FWide, TMemStackAllocator<>> Wide;
		TArray<int32, TMemStackAllocator<>> Numbers;
		for (int32 Index = 0; Index < 1000; ++Index)
		{
			Wide.Add(FWide{Index});
			Numbers.Add(Index);
		}
		EXPECT_GT(Stack.GetByteCount(), CountBefore + 1000 * sizeof(FWide));
		EXPECT_EQ(UPTRINT(Wide.GetData()) % 64, 0u);
		EXPECT_EQ(Wide[999].Value, 999);
		EXPECT_EQ(Numbers[500], 500);

		// Another thread allocates from its own stack and leaves this one alone.
		const SIZE_T CountHere = Stack.GetByteCount();
		// Only compared, never dereferenced, because its thread has ended by then.
		const FMemStack* OtherStack = nullptr;
		std::thread Other(
		    [&OtherStack]
		    {
			    FMemMark OtherMark(FMemStack::Get());
			    TArray<int32, TMemStackAllocator<>> OtherNumbers;
			    OtherNumbers.Add(1);
			    OtherStack = &FMemStack::Get();
		    });
		Other.join();
		EXPECT_NE(OtherStack, &Stack);
		EXPECT_EQ(Stack.GetByteCount(), CountHere);
	}
	EXPECT_EQ(Stack.GetByteCount(), CountBefore);
}
