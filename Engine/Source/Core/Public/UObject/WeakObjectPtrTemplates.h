// Stands for the engine's UObject/WeakObjectPtrTemplates.h: the typed weak pointer to engine objects.
#pragma once

#include "CoreTypes.h"

/** Defined by CoreUObject in UObject/WeakObjectPtr.h; include that header wherever a TWeakObjectPtr is used. */
struct FWeakObjectPtr;

/**
 * A weak pointer to an engine object of class T: it does not keep the object alive and reads null once the object
 * has been destroyed. Every member only forwards to TWeakObjectPtrBase, so Core can declare the template while the
 * untyped weak pointer lives in CoreUObject; it is instantiated only where FWeakObjectPtr is complete.
 */
template <class T, class TWeakObjectPtrBase = FWeakObjectPtr>
struct TWeakObjectPtr
{
public:
	TWeakObjectPtr() : WeakPtr(nullptr) {}
	TWeakObjectPtr(std::nullptr_t) : WeakPtr(nullptr) {}
	TWeakObjectPtr(const T* Object) : WeakPtr(Object) {}

	TWeakObjectPtr& operator=(const T* Object)
	{
		WeakPtr = TWeakObjectPtrBase(Object);
		return *this;
	}

	/** The object, or null once it is gone. */
	FORCEINLINE T* Get() const { return static_cast<T*>(WeakPtr.Get()); }
	FORCEINLINE T* operator->() const { return Get(); }
	FORCEINLINE T& operator*() const { return *Get(); }
	/** True while the object lives. */
	FORCEINLINE bool IsValid() const { return WeakPtr.IsValid(); }
	FORCEINLINE explicit operator bool() const { return IsValid(); }
	FORCEINLINE void Reset() { WeakPtr.Reset(); }

	FORCEINLINE bool operator==(const TWeakObjectPtr& Other) const { return WeakPtr == Other.WeakPtr; }
	FORCEINLINE bool operator!=(const TWeakObjectPtr& Other) const { return !(WeakPtr == Other.WeakPtr); }

private:
	TWeakObjectPtrBase WeakPtr;
};
