// Stands for the engine's Templates/UnrealTemplate.h: MoveTemp, Forward, Swap and small type helpers.
#pragma once

#include "CoreTypes.h"

#include <type_traits>
#include <utility>

// T deduces to an lvalue reference for an lvalue argument, so the reference is stripped first and
// the result is still an rvalue. Nothing moves until a constructor or assignment takes it.
template <typename T>
FORCEINLINE typename std::remove_reference<T>::type&& MoveTemp(T&& Value)
{
	return static_cast<typename std::remove_reference<T>::type&&>(Value);
}

template <typename T>
FORCEINLINE T CopyTemp(const T& Value)
{
	return Value;
}

template <typename T>
FORCEINLINE T&& Forward(typename std::remove_reference<T>::type& Value)
{
	return static_cast<T&&>(Value);
}

// Taken when the argument is already an rvalue. T must be spelled out at the call, because it
// cannot be deduced through remove_reference.
template <typename T>
FORCEINLINE T&& Forward(typename std::remove_reference<T>::type&& Value)
{
	return static_cast<T&&>(Value);
}

template <typename T>
FORCEINLINE void Swap(T& A, T& B)
{
	T Temp = MoveTemp(A);
	A = MoveTemp(B);
	B = MoveTemp(Temp);
}

/** Hash helpers used by TMap and TSet; each key type supplies a GetTypeHash overload. */
FORCEINLINE uint32 HashCombine(uint32 A, uint32 C)
{
	uint32 B = 0x9e3779b9;
	A += B;
	A -= B; A -= C; A ^= (C >> 13);
	B -= C; B -= A; B ^= (A << 8);
	C -= A; C -= B; C ^= (B >> 13);
	A -= B; A -= C; A ^= (C >> 12);
	B -= C; B -= A; B ^= (A << 16);
	C -= A; C -= B; C ^= (B >> 5);
	A -= B; A -= C; A ^= (C >> 3);
	B -= C; B -= A; B ^= (A << 10);
	C -= A; C -= B; C ^= (B >> 15);
	return C;
}

// Negative values are sign-extended: int8 -1 hashes to 0xFFFFFFFF, the same as int32 -1.
FORCEINLINE uint32 GetTypeHash(int8 Value) { return uint32(Value); }
FORCEINLINE uint32 GetTypeHash(uint8 Value) { return uint32(Value); }
FORCEINLINE uint32 GetTypeHash(int16 Value) { return uint32(Value); }
FORCEINLINE uint32 GetTypeHash(uint16 Value) { return uint32(Value); }
FORCEINLINE uint32 GetTypeHash(int32 Value) { return uint32(Value); }
FORCEINLINE uint32 GetTypeHash(uint32 Value) { return Value; }
// The high half is folded in so that values differing only above bit 31 hash differently: 1 << 32
// gives 0 + 1 * 23 = 23.
FORCEINLINE uint32 GetTypeHash(int64 Value) { return uint32(Value) + (uint32(uint64(Value) >> 32) * 23); }
FORCEINLINE uint32 GetTypeHash(uint64 Value) { return uint32(Value) + (uint32(Value >> 32) * 23); }
FORCEINLINE uint32 GetTypeHash(const void* Value) { return GetTypeHash(uint64(UPTRINT(Value))); }

template <typename KeyType, typename ValueType>
struct TPair
{
	KeyType Key;
	ValueType Value;

	TPair() = default;
	// K and V deduce separately, so a pair can move its key while it copies its value.
	template <typename K, typename V>
	TPair(K&& InKey, V&& InValue) : Key(Forward<K>(InKey)), Value(Forward<V>(InValue))
	{
	}
};
