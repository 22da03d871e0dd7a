// Stands for the engine's UObject/WeakObjectPtr.h: a reference that does not keep its object alive.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/**
 * Refers to an object by its slot in the object array and the slot's serial number, so that it turns invalid once
 * the object is destroyed, even if the slot is reused. Reading it is safe from any thread while the game thread
 * collects garbage; keeping the object alive while it is used is the caller's business.
 */
struct COREUOBJECT_API FWeakObjectPtr
{
	FWeakObjectPtr() = default;
	FWeakObjectPtr(const UObject* Object) { *this = Object; }
	FWeakObjectPtr& operator=(const UObject* Object);

	/** The object, or null when it is gone (or was never set). */
	UObject* Get() const;
	bool IsValid() const { return Get() != nullptr; }
	bool IsStale() const { return ObjectSerialNumber != 0 && Get() == nullptr; }
	void Reset()
	{
		ObjectIndex = INDEX_NONE;
		ObjectSerialNumber = 0;
	}
	bool operator==(const FWeakObjectPtr& Other) const
	{
		return ObjectIndex == Other.ObjectIndex && ObjectSerialNumber == Other.ObjectSerialNumber;
	}
	bool operator!=(const FWeakObjectPtr& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FWeakObjectPtr& Ptr) { return uint32(Ptr.ObjectIndex) ^ uint32(Ptr.ObjectSerialNumber); }

private:
	int32 ObjectIndex = INDEX_NONE;
	int32 ObjectSerialNumber = 0;
};
