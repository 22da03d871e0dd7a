// Stands for the engine's UObject/UObjectArray.h and UObjectHash.h: the object array and the name hash.
#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "Misc/ScopeLock.h"
#include "UObject/Object.h"
#include "UObject/Class.h"

#include <atomic>

/** Bits of FUObjectItem::Flags. */
enum class EInternalObjectFlags : uint32
{
	None = 0,
	/** Kept by AddToRoot. */
	RootSet = 1u << 0,
};

/**
 * One slot of the object array. Object and SerialNumber are read without a lock from any thread (weak pointers);
 * the game thread writes them. A serial number is never reused, and 0 means that the slot holds nothing that a
 * weak pointer may reach.
 */
struct FUObjectItem
{
	std::atomic<UObject*> Object{nullptr};
	std::atomic<int32> SerialNumber{0};
	std::atomic<uint32> Flags{0};
};

/**
 * The process-wide object array: one slot per live object, in chunks that are allocated once and never move or go
 * away, so a slot address stays valid for the life of the process. Also holds the name hash (name to objects) that
 * StaticFindObject and the unique-name check use. Allocation, release and the hash take one lock; reading a slot
 * takes none.
 */
class FUObjectArray
{
public:
	static constexpr int32 ChunkSize = 16 * 1024;
	static constexpr int32 MaxChunks = 4 * 1024;

	/** The single instance; it is never destroyed, so objects outliving static destruction stay harmless. */
	static FUObjectArray& Get();

	/** Gives Object a slot and a new serial number and adds it to the name hash; returns the slot index. */
	int32 Register(UObject* Object, FName Name);
	/** Removes the object in slot Index from the hash and frees the slot; weak pointers to it read null after. */
	void Unregister(int32 Index, FName Name);

	/** The slot, or null when Index was never allocated. Any thread. */
	FORCEINLINE FUObjectItem* GetItem(int32 Index) const
	{
		if (Index < 0 || Index >= MaxChunks * ChunkSize)
		{
			return nullptr;
		}
		FUObjectItem* Chunk = Chunks[Index / ChunkSize].load(std::memory_order_acquire);
		return Chunk ? &Chunk[Index % ChunkSize] : nullptr;
	}
	/** The object in slot Index, or null. */
	FORCEINLINE UObject* GetObject(int32 Index) const
	{
		const FUObjectItem* Item = GetItem(Index);
		return Item ? Item->Object.load(std::memory_order_acquire) : nullptr;
	}
	/** One past the highest slot ever used; slots below may be free (null). */
	FORCEINLINE int32 GetNumSlots() const { return NumSlots.load(std::memory_order_acquire); }

	/** Makes weak pointers to the object in slot Index read null from now on (it is about to be destroyed). */
	void InvalidateWeakPointers(int32 Index);

	/** Calls Visit(UObject*) for each object with that name, under the lock; Visit returns false to stop. */
	template <typename VisitorType>
	void ForEachObjectWithName(FName Name, VisitorType&& Visit)
	{
		FScopeLock Guard(&Lock);
		if (const TArray<UObject*>* Objects = NameHash.Find(Name))
		{
			for (UObject* Object : *Objects)
			{
				if (!Visit(Object))
				{
					return;
				}
			}
		}
	}

	FCriticalSection& GetLock() { return Lock; }

private:
	FUObjectArray() = default;

	FCriticalSection Lock;
	std::atomic<FUObjectItem*> Chunks[MaxChunks] = {};
	std::atomic<int32> NumSlots{0};
	int32 NextSerialNumber = 0;
	TArray<int32> FreeIndices;
	TMap<FName, TArray<UObject*>> NameHash;
};

/** The private parts of objects and classes that the object system's own code sets. */
class FUObjectArrayAccess
{
public:
	static void SetClass(UObject* Object, UClass* Class) { Object->ClassPrivate = Class; }
	static void SetOuter(UObject* Object, UObject* Outer) { Object->OuterPrivate = Outer; }
	static UObject*& ClassDefaultObject(const UClass* Class) { return const_cast<UClass*>(Class)->ClassDefaultObject; }
	static TArray<UFunction*>& OwnFunctions(UClass* Class) { return Class->OwnFunctions; }
};

namespace UObjectInternal
{
	/** Makes an object of Class through its class constructor; the checks of NewObject are the caller's. */
	UObject* ConstructObject(const UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags);

	/** BeginDestroy (once), then FinishDestroy, then delete. Game thread. */
	void BeginDestroyObject(UObject* Object);
	void FinishAndDeleteObject(UObject* Object);

	/** Destroys the objects: BeginDestroy on all of them first, then FinishDestroy and delete, inner objects before
	 * their outers. */
	void DestroyObjects(TArray<UObject*>& Objects);

	/** Forgets the unique-name counter of a class that goes away. */
	void ForgetClass(const UClass* Class);

	/** True for objects that are part of the type system: fields, packages and class default objects. */
	bool IsReflectionObject(const UObject* Object);

	/** The package "/Script/CoreUObject", where the object system's own types live. */
	UPackage* GetCoreUObjectPackage();
	/** The package of this name with a null outer, made and rooted when missing. */
	UPackage* FindOrCreatePackage(const TCHAR* PackageName);
}
