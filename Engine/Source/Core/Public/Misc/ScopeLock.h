// Stands for the engine's Misc/ScopeLock.h: holds a critical section for the length of a scope.
#pragma once

#include "CoreTypes.h"
#include "HAL/CriticalSection.h"
#include "Misc/AssertionMacros.h"

/** Locks the critical section on construction and unlocks it on destruction, unless Unlock came first. */
class FScopeLock
{
public:
	explicit FScopeLock(FCriticalSection* InSynchObject) : SynchObject(InSynchObject)
	{
		check(SynchObject != nullptr);
		SynchObject->Lock();
	}
	~FScopeLock() { Unlock(); }

	FScopeLock(const FScopeLock&) = delete;
	FScopeLock& operator=(const FScopeLock&) = delete;

	/** Releases the lock early; the destructor then does nothing. */
	void Unlock()
	{
		if (SynchObject != nullptr)
		{
			SynchObject->Unlock();
			SynchObject = nullptr;
		}
	}

private:
	FCriticalSection* SynchObject;
};
