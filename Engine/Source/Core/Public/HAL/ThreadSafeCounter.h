// Stands for the engine's HAL/ThreadSafeCounter.h: an integer counter shared between threads.
#pragma once

#include "CoreTypes.h"

#include <atomic>

/** A 32-bit counter whose every operation is atomic and sequentially consistent. */
class FThreadSafeCounter
{
public:
	typedef int32 IntegerType;

	FThreadSafeCounter() : Counter(0) {}
	FThreadSafeCounter(int32 Value) : Counter(Value) {}
	FThreadSafeCounter(const FThreadSafeCounter& Other) : Counter(Other.GetValue()) {}
	FThreadSafeCounter& operator=(const FThreadSafeCounter&) = delete;

	/** Adds one; returns the new value. */
	int32 Increment() { return Counter.fetch_add(1) + 1; }
	/** Subtracts one; returns the new value. */
	int32 Decrement() { return Counter.fetch_sub(1) - 1; }
	/** Adds Amount; returns the old value. */
	int32 Add(int32 Amount) { return Counter.fetch_add(Amount); }
	/** Subtracts Amount; returns the old value. */
	int32 Subtract(int32 Amount) { return Counter.fetch_sub(Amount); }
	/** Stores Value; returns the old value. */
	int32 Set(int32 Value) { return Counter.exchange(Value); }
	/** Stores zero; returns the old value. */
	int32 Reset() { return Counter.exchange(0); }
	int32 GetValue() const { return Counter.load(); }

private:
	std::atomic<int32> Counter;
};
