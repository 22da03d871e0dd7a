/*
 * Frees engine objects that nothing reaches, by mark and sweep over the global object array.
 * CollectGarbage makes every existing object a candidate, marks the roots, lets registered
 * reporters add theirs, and then Drain follows references until its queue is empty. Objects still
 * only candidates are destroyed. The marks are indexed by array slot and sized once at the start,
 * so objects in slots added later are left alone.
 */
#include "UObject/GCObject.h"

#include "Misc/ScopeLock.h"
#include "UObject/Class.h"
#include "UObject/GCObjectRegistry.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

namespace
{
	/** True when a value of the property can hold an object reference, directly or inside structures and containers. */
	bool MayHoldObjects(const UProperty* Property, int32 Depth = 0)
	{
		// The limit ends the recursion for a structure that contains an array of itself; anything
		// nested deeper counts as holding no references.
		if (!Property || Depth > 32)
		{
			return false;
		}
		if (Property->IsA(UObjectPropertyBase::StaticClass()))
		{
			return true;
		}
		if (const UStructProperty* StructProperty = Cast<UStructProperty>(Property))
		{
			if (StructProperty->Struct)
			{
				for (TFieldIterator<UProperty> It(StructProperty->Struct); It; ++It)
				{
					if (MayHoldObjects(*It, Depth + 1))
					{
						return true;
					}
				}
			}
			return false;
		}
		if (const UArrayProperty* ArrayProperty = Cast<UArrayProperty>(Property))
		{
			return MayHoldObjects(ArrayProperty->Inner, Depth + 1);
		}
		if (const UMapProperty* MapProperty = Cast<UMapProperty>(Property))
		{
			return MayHoldObjects(MapProperty->KeyProp, Depth + 1) || MayHoldObjects(MapProperty->ValueProp, Depth + 1);
		}
		return false;
	}

	/** Marks what it is told about and queues it for its own references. */
	class FMarkingCollector : public FReferenceCollector
	{
	public:
		explicit FMarkingCollector(int32 NumSlots) { Marks.Init(Absent, NumSlots); }

		/** Records an object that exists as the collection starts; only those can turn out unreachable. */
		void AddCandidate(int32 Index) { Marks[Index] = Candidate; }

		void Mark(UObject* Object)
		{
			const int32 Index = Object->GetUniqueID();
			if (Index >= Marks.Num())
			{
				// Made while the collection runs (by a reporter or a class's AddReferencedObjects): never a candidate.
				return;
			}
			// Each object is queued at most once, so cycles end: with A and B referring to each
			// other, the second visit to A does nothing.
			if (Marks[Index] != Reached)
			{
				Marks[Index] = Reached;
				Pending.Add(Object);
			}
		}

		bool IsUnreachable(int32 Index) const { return Marks[Index] == Candidate; }

		void Drain()
		{
			while (Pending.Num() > 0)
			{
				UObject* Object = Pending.Pop();
				// An object keeps its outer alive, but an outer does not keep its inner objects
				// alive this way.
				if (UObject* Outer = Object->GetOuter())
				{
					Mark(Outer);
				}
				UClass* Class = Object->GetClass();
				if (Class)
				{
					Mark(Class);
					for (const UProperty* Property : GetReferenceProperties(Class))
					{
						for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
						{
							Property->AddReferencedObjectsOfValue(Property->ContainerPtrToValuePtr<void>(Object, Index),
							                                      *this);
						}
					}
					if (Class->ClassAddReferencedObjects)
					{
						Class->ClassAddReferencedObjects(Object, *this);
					}
				}
			}
		}

	protected:
		void HandleObjectReference(UObject*& Object, const UObject* ReferencingObject,
			const UProperty* ReferencingProperty) override
		{
			// The reference is only read, never cleared or redirected.
			if (Object)
			{
				Mark(Object);
			}
		}

	private:
		/** The class's properties (its bases' included) that can hold references, worked out once per collection. */
		const TArray<const UProperty*>& GetReferenceProperties(const UClass* Class)
		{
			if (const TArray<const UProperty*>* Known = ReferenceProperties.Find(Class))
			{
				return *Known;
			}
			TArray<const UProperty*> Found;
			for (TFieldIterator<UProperty> It(Class); It; ++It)
			{
				if (MayHoldObjects(*It))
				{
					Found.Add(*It);
				}
			}
			// The returned reference points into the map. It stays valid while Drain walks it,
			// because marking only queues objects and adds no classes.
			return ReferenceProperties.Add(Class, MoveTemp(Found));
		}

		enum : uint8
		{
			Absent = 0,
			Candidate = 1,
			Reached = 2
		};
		TArray<uint8> Marks;
		TArray<UObject*> Pending;
		TMap<const UClass*, TArray<const UProperty*>> ReferenceProperties;
	};
}

void CollectGarbage(EObjectFlags KeepFlags, bool bPerformFullPurge)
{
	// Stays set until DestroyObjects returns, so code run by dying objects must not start another
	// collection.
	static bool bCollecting = false;
	checkf(!bCollecting, TEXT("CollectGarbage was called while a collection runs"));
	bCollecting = true;

	FUObjectArray& Array = FUObjectArray::Get();
	const int32 NumSlots = Array.GetNumSlots();
	FMarkingCollector Collector(NumSlots);

	for (int32 Index = 0; Index < NumSlots; ++Index)
	{
		UObject* Object = Array.GetObject(Index);
		if (!Object)
		{
			continue;
		}
		// This overwrites the slot's mark, so references may be followed only after the loop;
		// until then each object marks just itself.
		Collector.AddCandidate(Index);
		const bool bRooted = (Array.GetItem(Index)->Flags.load() & uint32(EInternalObjectFlags::RootSet)) != 0;
		if (bRooted || Object->HasAnyFlags(RF_MarkAsRootSet) ||
			(KeepFlags != RF_NoFlags && Object->HasAnyFlags(KeepFlags)) || UObjectInternal::IsReflectionObject(Object))
		{
			Collector.Mark(Object);
		}
	}
	FGCObjectRegistry::Get().CollectReferences(Collector);
	Collector.Drain();

	// Gathered completely before anything is destroyed, so the array does not change under the
	// loop.
	TArray<UObject*> Unreachable;
	for (int32 Index = 0; Index < NumSlots; ++Index)
	{
		UObject* Object = Array.GetObject(Index);
		if (Object && Collector.IsUnreachable(Index))
		{
			Unreachable.Add(Object);
		}
	}
	UObjectInternal::DestroyObjects(Unreachable);
	bCollecting = false;
}
