// Stands for the engine's Containers/Array.h: the dynamic array TArray.
#pragma once

#include "CoreTypes.h"
#include "Containers/ContainerAllocationPolicies.h"
#include "Misc/AssertionMacros.h"
#include "Templates/UnrealTemplate.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

/**
 * A contiguous array of elements with the engine's interface. Indices are int32; out-of-range access is a
 * programming error and asserts.
 */
template <typename InElementType, typename InAllocator = FDefaultAllocator>
class TArray
{
	using FStorage = std::vector<InElementType, typename InAllocator::template TStdAllocator<InElementType>>;

public:
	typedef InElementType ElementType;
	typedef InAllocator Allocator;

	TArray() = default;
	TArray(std::initializer_list<InElementType> Init) : Storage(Init)
	{
	}
	TArray(const InElementType* Ptr, int32 Count) : Storage(Ptr, Ptr + Count)
	{
	}
	// Copies element by element because storage with another allocator cannot be taken over;
	// explicit, so this cost is never incurred by an implicit conversion.
	template <typename OtherAllocator>
	explicit TArray(const TArray<InElementType, OtherAllocator>& Other) : Storage(Other.begin(), Other.end())
	{
	}
	TArray(const TArray&) = default;
	TArray(TArray&& Other) noexcept : Storage(MoveTemp(Other.Storage))
	{
		// Makes the source empty and reusable, whatever the move left behind.
		Other.Storage.clear();
	}
	TArray& operator=(const TArray&) = default;
	TArray& operator=(TArray&& Other) noexcept
	{
		// Without this test, assigning an array to itself would reach the clear below and lose the
		// elements.
		if (this != &Other)
		{
			Storage = MoveTemp(Other.Storage);
			Other.Storage.clear();
		}
		return *this;
	}
	TArray& operator=(std::initializer_list<InElementType> Init)
	{
		Storage.assign(Init);
		return *this;
	}

	// The engine's interface counts in int32, so the number of elements must fit in that type.
	FORCEINLINE int32 Num() const { return int32(Storage.size()); }
	FORCEINLINE int32 Max() const { return int32(Storage.capacity()); }
	FORCEINLINE bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
	FORCEINLINE InElementType* GetData() { return Storage.data(); }
	FORCEINLINE const InElementType* GetData() const { return Storage.data(); }
	FORCEINLINE uint32 GetTypeSize() const { return sizeof(InElementType); }

	FORCEINLINE InElementType& operator[](int32 Index)
	{
		// The vector's own index operator does no checking, so the range is tested here first.
		RangeCheck(Index);
		return Storage[Index];
	}
	FORCEINLINE const InElementType& operator[](int32 Index) const
	{
		RangeCheck(Index);
		return Storage[Index];
	}
	FORCEINLINE void RangeCheck(int32 Index) const
	{
		checkf(Index >= 0 && Index < Num(), TEXT("Array index out of bounds: %i from an array of size %i"), Index, Num());
	}

	// Counts back from the end: with 5 elements, Last(1) is index 3. On an empty array the index
	// becomes -1 and fails the range check.
	InElementType& Last(int32 IndexFromTheEnd = 0) { return (*this)[Num() - IndexFromTheEnd - 1]; }
	const InElementType& Last(int32 IndexFromTheEnd = 0) const { return (*this)[Num() - IndexFromTheEnd - 1]; }
	InElementType& Top() { return Last(); }

	InElementType Pop(bool bAllowShrinking = true)
	{
		// Index 0 is invalid exactly when the array is empty, so this stops a pop before the
		// storage is touched.
		RangeCheck(0);
		InElementType Result = MoveTemp(Storage.back());
		Storage.pop_back();
		return Result;
	}
	void Push(const InElementType& Item) { Add(Item); }
	void Push(InElementType&& Item) { Add(MoveTemp(Item)); }

	// Returns the index of the new element. Growth may move the storage, so pointers and
	// references to elements do not survive an add that exceeds the capacity.
	int32 Add(const InElementType& Item)
	{
		Storage.push_back(Item);
		return Num() - 1;
	}
	int32 Add(InElementType&& Item)
	{
		Storage.push_back(MoveTemp(Item));
		return Num() - 1;
	}
	// Builds the element in place from the arguments, sparing a temporary, and returns its index.
	template <typename... ArgsType>
	int32 Emplace(ArgsType&&... Args)
	{
		Storage.emplace_back(Forward<ArgsType>(Args)...);
		return Num() - 1;
	}
	// Like Emplace but returns the element itself; the reference is good only until the storage
	// next moves.
	template <typename... ArgsType>
	InElementType& Emplace_GetRef(ArgsType&&... Args)
	{
		Storage.emplace_back(Forward<ArgsType>(Args)...);
		return Storage.back();
	}
	// Searches the whole array first, so the cost grows with its size. For a duplicate, the index
	// of the existing element is returned and nothing is added.
	int32 AddUnique(const InElementType& Item)
	{
		const int32 Existing = Find(Item);
		return Existing != INDEX_NONE ? Existing : Add(Item);
	}
	/** Adds Count elements; the stand-in value-initialises them, which the engine leaves undefined. */
	int32 AddUninitialized(int32 Count = 1)
	{
		check(Count >= 0);
		const int32 OldNum = Num();
		Storage.resize(Storage.size() + Count);
		// The old count is the index of the first new element: adding 2 to an array of 3 returns
		// 3.
		return OldNum;
	}
	// Relies on AddUninitialized value-initialising the new elements, which zeroes plain numbers
	// and pointers.
	int32 AddZeroed(int32 Count = 1) { return AddUninitialized(Count); }
	int32 AddDefaulted(int32 Count = 1) { return AddUninitialized(Count); }
	InElementType& AddDefaulted_GetRef()
	{
		Storage.emplace_back();
		return Storage.back();
	}

	void Insert(const InElementType& Item, int32 Index)
	{
		// An index equal to Num is allowed and appends; otherwise the elements from Index on shift
		// up by one.
		check(Index >= 0 && Index <= Num());
		Storage.insert(Storage.begin() + Index, Item);
	}
	void Insert(InElementType&& Item, int32 Index)
	{
		check(Index >= 0 && Index <= Num());
		Storage.insert(Storage.begin() + Index, MoveTemp(Item));
	}

	// Copies from an array with any allocator and leaves the source unchanged.
	template <typename OtherAllocator>
	void Append(const TArray<InElementType, OtherAllocator>& Source)
	{
		Storage.insert(Storage.end(), Source.begin(), Source.end());
	}
	// Chosen for temporaries and moved arrays: the elements are moved one by one, and the source
	// is then cleared so that no moved-from elements remain visible.
	void Append(TArray&& Source)
	{
		Storage.insert(Storage.end(), std::make_move_iterator(Source.Storage.begin()),
			std::make_move_iterator(Source.Storage.end()));
		Source.Storage.clear();
	}
	void Append(const InElementType* Ptr, int32 Count)
	{
		check(Count >= 0);
		Storage.insert(Storage.end(), Ptr, Ptr + Count);
	}
	TArray& operator+=(const TArray& Other)
	{
		Append(Other);
		return *this;
	}

	// Number is the total capacity wanted, not an addition to the current count, and the element
	// count does not change.
	void Reserve(int32 Number)
	{
		// A negative number cast to size_t would turn into an enormous request, so zero and below
		// are ignored.
		if (Number > 0)
		{
			Storage.reserve(size_t(Number));
		}
	}
	void SetNum(int32 NewNum, bool bAllowShrinking = true)
	{
		check(NewNum >= 0);
		// Growing appends value-initialised elements; shrinking destroys those at the end.
		Storage.resize(size_t(NewNum));
		if (bAllowShrinking)
		{
			// This is a request that the standard library may decline, so callers should not rely
			// on an exact capacity afterwards.
			Storage.shrink_to_fit();
		}
	}
	void SetNumUninitialized(int32 NewNum, bool bAllowShrinking = true) { SetNum(NewNum, bAllowShrinking); }
	void SetNumZeroed(int32 NewNum, bool bAllowShrinking = true) { SetNum(NewNum, bAllowShrinking); }
	// Replaces the previous contents with Number copies of Element.
	void Init(const InElementType& Element, int32 Number) { Storage.assign(size_t(Number), Element); }
	void Shrink() { Storage.shrink_to_fit(); }
	/** Removes every element; keeps room for Slack elements. */
	void Empty(int32 Slack = 0)
	{
		Storage.clear();
		if (Slack == 0)
		{
			Storage.shrink_to_fit();
		}
		else
		{
			// Clearing keeps the old capacity, so this allocates only when Slack exceeds it.
			Storage.reserve(size_t(Slack));
		}
	}
	/** Removes every element and keeps the allocation for reuse. */
	void Reset(int32 NewSize = 0)
	{
		Storage.clear();
		// Allocates only if NewSize exceeds the capacity already held; the default of 0 is ignored
		// by Reserve.
		Reserve(NewSize);
	}

	void RemoveAt(int32 Index, int32 Count = 1, bool bAllowShrinking = true)
	{
		// Index may equal Num when Count is 0. Elements after the gap move down and keep their
		// order.
		check(Index >= 0 && Count >= 0 && Index + Count <= Num());
		Storage.erase(Storage.begin() + Index, Storage.begin() + Index + Count);
	}
	void RemoveAtSwap(int32 Index, int32 Count = 1, bool bAllowShrinking = true)
	{
		for (int32 Step = 0; Step < Count; ++Step)
		{
			RangeCheck(Index);
			if (Index != Num() - 1)
			{
				Storage[Index] = MoveTemp(Storage.back());
			}
			Storage.pop_back();
		}
	}
	// Removes every equal element and returns how many there were: taking 1 out of [1, 2, 1, 3]
	// leaves [2, 3] and returns 2.
	int32 Remove(const InElementType& Item)
	{
		return RemoveAll([&Item](const InElementType& Element) { return Element == Item; });
	}
	// Removes only the first match and keeps the order of the rest, returning 1 if something was
	// removed and 0 if not.
	int32 RemoveSingle(const InElementType& Item)
	{
		const int32 Index = Find(Item);
		if (Index == INDEX_NONE)
		{
			return 0;
		}
		RemoveAt(Index);
		return 1;
	}
	template <typename Predicate>
	int32 RemoveAll(const Predicate& Pred)
	{
		const int32 OldNum = Num();
		// remove_if moves the kept elements to the front in their original order, and erase then
		// drops the leftover tail.
		Storage.erase(std::remove_if(Storage.begin(), Storage.end(), Pred), Storage.end());
		return OldNum - Num();
	}

	// Scans from the front with operator== and returns the first match, or INDEX_NONE if there is
	// none.
	int32 Find(const InElementType& Item) const
	{
		for (int32 Index = 0; Index < Num(); ++Index)
		{
			if (Storage[Index] == Item)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	// OutIndex is written in either case and holds INDEX_NONE when the search fails.
	bool Find(const InElementType& Item, int32& OutIndex) const
	{
		OutIndex = Find(Item);
		return OutIndex != INDEX_NONE;
	}
	// The key may be of another type as long as an element can be compared with it, so no whole
	// element has to be built for a search.
	template <typename KeyType>
	int32 IndexOfByKey(const KeyType& Key) const
	{
		for (int32 Index = 0; Index < Num(); ++Index)
		{
			if (Storage[Index] == Key)
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	template <typename Predicate>
	int32 IndexOfByPredicate(const Predicate& Pred) const
	{
		for (int32 Index = 0; Index < Num(); ++Index)
		{
			if (Pred(Storage[Index]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	// Returns null when nothing matches. The pointer leads into the storage, so adding or removing
	// elements can invalidate it.
	template <typename Predicate>
	InElementType* FindByPredicate(const Predicate& Pred)
	{
		const int32 Index = IndexOfByPredicate(Pred);
		return Index == INDEX_NONE ? nullptr : &Storage[Index];
	}
	template <typename Predicate>
	const InElementType* FindByPredicate(const Predicate& Pred) const
	{
		const int32 Index = IndexOfByPredicate(Pred);
		return Index == INDEX_NONE ? nullptr : &Storage[Index];
	}
	bool Contains(const InElementType& Item) const { return Find(Item) != INDEX_NONE; }
	template <typename Predicate>
	bool ContainsByPredicate(const Predicate& Pred) const
	{
		return IndexOfByPredicate(Pred) != INDEX_NONE;
	}

	// Orders by operator< and may change the relative order of equal elements.
	void Sort() { std::sort(Storage.begin(), Storage.end()); }
	// Pred must be a strict ordering that returns false for two equal elements, as std::sort
	// requires.
	template <typename Predicate>
	void Sort(const Predicate& Pred)
	{
		std::sort(Storage.begin(), Storage.end(), Pred);
	}
	// Keeps equal elements in their original relative order, which Sort does not promise.
	template <typename Predicate>
	void StableSort(const Predicate& Pred)
	{
		std::stable_sort(Storage.begin(), Storage.end(), Pred);
	}

	// Arrays are equal when they have the same length and equal elements in the same positions;
	// spare capacity plays no part.
	bool operator==(const TArray& Other) const { return Storage == Other.Storage; }
	bool operator!=(const TArray& Other) const { return !(*this == Other); }

	// These lower-case names are what range-based for loops look for. Adding or removing elements
	// inside such a loop can invalidate its iterators.
	auto begin() { return Storage.begin(); }
	auto end() { return Storage.end(); }
	auto begin() const { return Storage.begin(); }
	auto end() const { return Storage.end(); }

private:
	// The array's entire state, so the defaulted copy operations copy every element.
	FStorage Storage;
};

template <typename T, typename A>
uint32 GetTypeHash(const TArray<T, A>& Array)
{
	// An empty array hashes to 0. Arrays that compare equal hash alike as long as their equal
	// elements do.
	uint32 Hash = 0;
	for (const T& Element : Array)
	{
		Hash = HashCombine(Hash, GetTypeHash(Element));
	}
	return Hash;
}
