// Stands for the engine's HAL/ThreadSafeBool.h: a flag shared between threads.
#pragma once

#include "CoreTypes.h"

#include <atomic>

/** A boolean whose reads and writes are atomic and sequentially consistent. */
class FThreadSafeBool
{
public:
	FThreadSafeBool(bool bValue = false) : bFlag(bValue) {}
	FThreadSafeBool(const FThreadSafeBool&) = delete;
	FThreadSafeBool& operator=(const FThreadSafeBool&) = delete;

	operator bool() const { return bFlag.load(); }

	/** Stores bNewValue; returns it. */
	bool operator=(bool bNewValue)
	{
		bFlag.store(bNewValue);
		return bNewValue;
	}

	bool operator==(bool bOther) const { return bFlag.load() == bOther; }
	bool operator!=(bool bOther) const { return bFlag.load() != bOther; }

	/** Stores bNewValue; returns the value it replaced. */
	bool AtomicSet(bool bNewValue) { return bFlag.exchange(bNewValue); }

private:
	std::atomic<bool> bFlag;
};
