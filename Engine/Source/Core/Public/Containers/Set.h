// Stands for the engine's Containers/Set.h: the hashed set TSet.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"

#include <unordered_map>
#include <vector>

/** A set of unique elements, iterated in insertion order until one is removed. */
template <typename InElementType>
class TSet
{
public:
	typedef InElementType ElementType;

	TSet() = default;
	// Repeated elements collapse to the first: {3, 5, 3} gives 3, 5.
	TSet(std::initializer_list<InElementType> Init)
	{
		for (const InElementType& Element : Init)
		{
			Add(Element);
		}
	}

	FORCEINLINE int32 Num() const { return int32(Elements.size()); }
	FORCEINLINE bool Contains(const InElementType& Element) const { return Index.find(Element) != Index.end(); }

	/** Adds the element unless it is present; bIsAlreadyInSet tells which happened. */
	void Add(const InElementType& Element, bool* bIsAlreadyInSet = nullptr)
	{
		// Presence is recorded before the insertion, so the flag describes the set as it was on
		// entry.
		const bool bPresent = Contains(Element);
		if (bIsAlreadyInSet)
		{
			*bIsAlreadyInSet = bPresent;
		}
		if (!bPresent)
		{
			// A duplicate never reaches this point, so the element stored first is kept even if an
			// equal one differs in detail, such as letter case in an FString.
			Elements.push_back(Element);
			Index.emplace(Element, int32(Elements.size() - 1));
		}
	}
	void Emplace(const InElementType& Element) { Add(Element); }
	// The pointer leads into the element array, so an insertion or removal can invalidate it. It
	// is const because changing an element would break its hash entry.
	const InElementType* Find(const InElementType& Element) const
	{
		auto Found = Index.find(Element);
		return Found == Index.end() ? nullptr : &Elements[size_t(Found->second)];
	}
	int32 Remove(const InElementType& Element)
	{
		auto Found = Index.find(Element);
		if (Found == Index.end())
		{
			return 0;
		}
		const size_t Hole = size_t(Found->second);
		Index.erase(Found);
		// The last element fills the hole, which avoids shifting the rest but changes the order:
		// removing 7 from 7, 8, 9 leaves 9, 8. When the last element is itself removed, this step
		// would put it back into Index.
		if (Hole != Elements.size() - 1)
		{
			Elements[Hole] = MoveTemp(Elements.back());
			Index[Elements[Hole]] = int32(Hole);
		}
		Elements.pop_back();
		return 1;
	}
	void Empty(int32 Slack = 0)
	{
		Elements.clear();
		Index.clear();
		Reserve(Slack);
	}
	void Reset()
	{
		Elements.clear();
		Index.clear();
	}
	void Reserve(int32 Number)
	{
		if (Number > 0)
		{
			Elements.reserve(size_t(Number));
			Index.reserve(size_t(Number));
		}
	}
	TArray<InElementType> Array() const
	{
		TArray<InElementType> Result;
		for (const InElementType& Element : Elements)
		{
			Result.Add(Element);
		}
		return Result;
	}

	// Iteration is read-only even on a mutable set, so elements cannot drift from their keys in
	// Index.
	auto begin() const { return Elements.cbegin(); }
	auto end() const { return Elements.cend(); }

private:
	struct FKeyEqual
	{
		bool operator()(const InElementType& A, const InElementType& B) const { return A == B; }
	};
	std::vector<InElementType> Elements;
	// Position of each element in Elements; every change to one container must be matched in the
	// other.
	std::unordered_map<InElementType, int32, FTypeHashHasher, FKeyEqual> Index;
};
