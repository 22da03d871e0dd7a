// Stands for the engine's UObject/GCObject.h: how non-object code keeps engine objects alive.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

class UProperty;

/** Receives the object references that an FGCObject or an object reports during garbage collection. */
class COREUOBJECT_API FReferenceCollector
{
public:
	virtual ~FReferenceCollector() = default;

	/** Reports one reference; a null pointer is accepted and ignored. The collector may null the pointer. */
	template <typename UObjectType>
	void AddReferencedObject(UObjectType*& Object, const UObject* ReferencingObject = nullptr, const UProperty* ReferencingProperty = nullptr)
	{
		HandleObjectReference(*reinterpret_cast<UObject**>(&Object), ReferencingObject, ReferencingProperty);
	}
	template <typename UObjectType>
	void AddReferencedObjects(TArray<UObjectType*>& Objects, const UObject* ReferencingObject = nullptr, const UProperty* ReferencingProperty = nullptr)
	{
		for (UObjectType*& Object : Objects)
		{
			AddReferencedObject(Object, ReferencingObject, ReferencingProperty);
		}
	}

protected:
	virtual void HandleObjectReference(UObject*& Object, const UObject* ReferencingObject, const UProperty* ReferencingProperty) = 0;
};

/**
 * A non-object that keeps engine objects alive: constructing it registers it with the garbage collector, which asks
 * it for its references on every collection; destroying it unregisters it. Construct and destroy on any thread; as
 * the derived part is gone before this base unregisters, one destroyed on another thread must not be destroyed
 * while the game thread collects garbage.
 */
class COREUOBJECT_API FGCObject
{
public:
	FGCObject();
	FGCObject(const FGCObject&);
	virtual ~FGCObject();
	FGCObject& operator=(const FGCObject&) { return *this; }

	virtual void AddReferencedObjects(FReferenceCollector& Collector) = 0;
	virtual FString GetReferencerName() const { return TEXT("Unknown FGCObject"); }
	virtual bool GetReferencerPropertyName(UObject* Object, FString& OutPropertyName) const { return false; }

	/** The number of registered reporters; for leak checks. */
	static int32 GetNumRegistered();
};
