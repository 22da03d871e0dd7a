// Stands for the engine's Containers/Map.h: the associative container TMap.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Templates/UnrealTemplate.h"

#include <unordered_map>
#include <vector>

/** Hashes a key through its GetTypeHash overload, as the engine's containers do. */
struct FTypeHashHasher
{
	// GetTypeHash is resolved for the key type when this is instantiated, so a type can be a key
	// once it has an overload. Keys that compare equal must hash equal, or lookups miss them.
	template <typename KeyType>
	size_t operator()(const KeyType& Key) const
	{
		return size_t(GetTypeHash(Key));
	}
};

/**
 * A map from unique keys to values. Pairs iterate in insertion order until one is removed (a removal moves the
 * last pair into the hole). Pointers returned by Find stay valid until the next insertion or removal.
 */
template <typename KeyType, typename ValueType>
class TMap
{
public:
	typedef TPair<KeyType, ValueType> ElementType;

	TMap() = default;
	// Goes through Add, so a key repeated in the list keeps its first position and takes the last
	// value: {1,a},{2,b},{1,c} yields {1,c},{2,b}.
	TMap(std::initializer_list<ElementType> Init)
	{
		for (const ElementType& Pair : Init)
		{
			Add(Pair.Key, Pair.Value);
		}
	}

	FORCEINLINE int32 Num() const { return int32(Pairs.size()); }

	ValueType& Add(const KeyType& Key, const ValueType& Value) { return Emplace(Key, Value); }
	ValueType& Add(const KeyType& Key, ValueType&& Value) { return Emplace(Key, MoveTemp(Value)); }
	// An existing key is not left alone here: its value is overwritten with a default one.
	// FindOrAdd keeps it.
	ValueType& Add(const KeyType& Key) { return Emplace(Key, ValueType()); }
	template <typename InKey, typename InValue>
	ValueType& Emplace(InKey&& Key, InValue&& Value)
	{
		// The lookup comes before Key is forwarded, because forwarding may move its contents away.
		auto Found = Index.find(Key);
		if (Found != Index.end())
		{
			// Only the value is replaced; the stored key and its position stay, so Index needs no
			// update.
			Pairs[size_t(Found->second)].Value = Forward<InValue>(Value);
			return Pairs[size_t(Found->second)].Value;
		}
		Pairs.emplace_back(Forward<InKey>(Key), Forward<InValue>(Value));
		// The index copies the key from the stored pair, since Key itself may have been moved from
		// by now.
		Index.emplace(Pairs.back().Key, int32(Pairs.size() - 1));
		return Pairs.back().Value;
	}

	ValueType* Find(const KeyType& Key)
	{
		auto Found = Index.find(Key);
		return Found == Index.end() ? nullptr : &Pairs[size_t(Found->second)].Value;
	}
	const ValueType* Find(const KeyType& Key) const
	{
		auto Found = Index.find(Key);
		return Found == Index.end() ? nullptr : &Pairs[size_t(Found->second)].Value;
	}
	// Returns a copy, so changing it leaves the map as it was; a missing key gives a default
	// value.
	ValueType FindRef(const KeyType& Key) const
	{
		const ValueType* Value = Find(Key);
		return Value ? *Value : ValueType();
	}
	ValueType& FindChecked(const KeyType& Key)
	{
		ValueType* Value = Find(Key);
		check(Value != nullptr);
		return *Value;
	}
	const ValueType& FindChecked(const KeyType& Key) const
	{
		const ValueType* Value = Find(Key);
		check(Value != nullptr);
		return *Value;
	}
	ValueType& FindOrAdd(const KeyType& Key)
	{
		ValueType* Value = Find(Key);
		return Value ? *Value : Add(Key);
	}
	// Unlike std::map, indexing never inserts: the key must already be present.
	ValueType& operator[](const KeyType& Key) { return FindChecked(Key); }
	const ValueType& operator[](const KeyType& Key) const { return FindChecked(Key); }
	bool Contains(const KeyType& Key) const { return Index.find(Key) != Index.end(); }
	// Scans the pairs in order and returns the first match, so the cost grows with the map. Values
	// need not be unique.
	const KeyType* FindKey(const ValueType& Value) const
	{
		for (const ElementType& Pair : Pairs)
		{
			if (Pair.Value == Value)
			{
				return &Pair.Key;
			}
		}
		return nullptr;
	}

	/** Removes the pair of this key; returns the number removed (0 or 1). */
	int32 Remove(const KeyType& Key)
	{
		auto Found = Index.find(Key);
		if (Found == Index.end())
		{
			return 0;
		}
		// The position is read before the erase, which invalidates the iterator.
		const size_t Hole = size_t(Found->second);
		Index.erase(Found);
		// Skipped for the last pair: it would be moved onto itself, and Index[...] would insert
		// the key just erased.
		if (Hole != Pairs.size() - 1)
		{
			Pairs[Hole] = MoveTemp(Pairs.back());
			// With keys A, B, C at 0, 1, 2, removing A moves C to 0, so its index entry must
			// change from 2 to 0.
			Index[Pairs[Hole].Key] = int32(Hole);
		}
		Pairs.pop_back();
		return 1;
	}
	bool RemoveAndCopyValue(const KeyType& Key, ValueType& OutValue)
	{
		ValueType* Value = Find(Key);
		if (!Value)
		{
			return false;
		}
		// The value is taken out first because Remove overwrites or destroys its slot. OutValue is
		// untouched when the key is missing.
		OutValue = MoveTemp(*Value);
		Remove(Key);
		return true;
	}

	/** Removes every pair; keeps room for Slack pairs. */
	void Empty(int32 Slack = 0)
	{
		Pairs.clear();
		Index.clear();
		Reserve(Slack);
	}
	/** Removes every pair and keeps the storage for reuse. */
	void Reset()
	{
		Pairs.clear();
		Index.clear();
	}
	void Reserve(int32 Number)
	{
		// Zero and negative counts are ignored; a negative one would become a huge size_t.
		if (Number > 0)
		{
			Pairs.reserve(size_t(Number));
			Index.reserve(size_t(Number));
		}
	}

	int32 GetKeys(TArray<KeyType>& OutKeys) const
	{
		OutKeys.Reset();
		for (const ElementType& Pair : Pairs)
		{
			OutKeys.Add(Pair.Key);
		}
		return OutKeys.Num();
	}
	void GenerateKeyArray(TArray<KeyType>& OutKeys) const { GetKeys(OutKeys); }
	void GenerateValueArray(TArray<ValueType>& OutValues) const
	{
		OutValues.Reset();
		for (const ElementType& Pair : Pairs)
		{
			OutValues.Add(Pair.Value);
		}
	}

	bool OrderIndependentCompareEqual(const TMap& Other) const
	{
		if (Num() != Other.Num())
		{
			return false;
		}
		// One direction is enough: keys are unique and the counts match, so if each key here is in
		// Other, Other has no extra ones.
		for (const ElementType& Pair : Pairs)
		{
			const ValueType* OtherValue = Other.Find(Pair.Key);
			if (!OtherValue || !(*OtherValue == Pair.Value))
			{
				return false;
			}
		}
		return true;
	}

	// Values may be changed while iterating, but keys must not: Index holds its own copy and would
	// no longer match.
	auto begin() { return Pairs.begin(); }
	auto end() { return Pairs.end(); }
	auto begin() const { return Pairs.begin(); }
	auto end() const { return Pairs.end(); }

private:
	struct FKeyEqual
	{
		bool operator()(const KeyType& A, const KeyType& B) const { return A == B; }
	};
	std::vector<ElementType> Pairs;
	// Maps each key to its position in Pairs. Both containers must change together, with one entry
	// per pair.
	std::unordered_map<KeyType, int32, FTypeHashHasher, FKeyEqual> Index;
};
