/*
 * Creates, finds, counts and destroys objects. Creation pushes an initializer on a per-thread
 * stack, runs the class constructor, which must claim that initializer, and then calls
 * PostInitProperties. Look-ups go through the name hash of the object array and filter by outer
 * and class. Destruction runs in phases: weak pointers are cut, BeginDestroy runs, then
 * FinishDestroy and delete.
 */
#include "UObject/UObjectGlobals.h"

#include "Misc/ScopeLock.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"

#include <string>

namespace
{
	/** The constructions in progress on this thread, innermost last. */
	thread_local TArray<FObjectInitializer*> GInitializerStack;

	/** The next number that an unnamed object of each class gets. Guarded by the object array's lock. */
	TMap<const UClass*, int32>& GetUniqueNameCounters()
	{
		// Allocated once and not freed, so the map can still be used while static objects are
		// being destroyed.
		static TMap<const UClass*, int32>* Counters = new TMap<const UClass*, int32>();
		return *Counters;
	}

	UObject* FindObjectInOuter(UObject* Outer, FName Name)
	{
		UObject* Found = nullptr;
		FUObjectArray::Get().ForEachObjectWithName(Name,
			[Outer, &Found](UObject* Object)
			{
				if (Object->GetOuter() == Outer)
				{
					Found = Object;
					return false;
				}
				return true;
			});
		return Found;
	}

	// Tries the class name with rising numbers until one is free in Outer. The counter is per
	// class, not per outer, so a number taken in one outer is skipped in the next as well.
	FName MakeUniqueObjectName(UObject* Outer, const UClass* Class)
	{
		FScopeLock Guard(&FUObjectArray::Get().GetLock());
		const FString BaseName = Class->GetName();
		int32& Counter = GetUniqueNameCounters().FindOrAdd(Class);
		for (;;)
		{
			// The macro converts the visible number to the stored one, where 0 means no number, so
			// counter 0 gives a name ending in "_0".
			const FName Candidate(*BaseName, NAME_EXTERNAL_TO_INTERNAL(Counter++));
			if (!FindObjectInOuter(Outer, Candidate))
			{
				return Candidate;
			}
		}
	}

	int32 GetOuterDepth(const UObject* Object)
	{
		int32 Depth = 0;
		for (const UObject* Outer = Object->GetOuter(); Outer; Outer = Outer->GetOuter())
		{
			++Depth;
		}
		return Depth;
	}
}

FObjectInitializer::FObjectInitializer(UClass* InClass, UObject* InOuter, FName InName, EObjectFlags InFlags)
	: Class(InClass), Outer(InOuter), Name(InName), Flags(InFlags)
{
	GInitializerStack.Add(this);
}

FObjectInitializer::~FObjectInitializer()
{
	// Initializers have to end in the reverse order of their creation, or Get would return the
	// wrong one to an outer construction still in progress.
	check(GInitializerStack.Num() > 0 && GInitializerStack.Last() == this);
	GInitializerStack.Pop();
}

FObjectInitializer& FObjectInitializer::Get()
{
	checkf(GInitializerStack.Num() > 0, TEXT("No object is under construction on this thread: use NewObject"));
	return *GInitializerStack.Last();
}

// Requires a valid class and does not test for abstract classes or replace a null outer;
// StaticConstructObject_Internal does that. Packages and reflected types come here directly.
UObject* UObjectInternal::ConstructObject(const UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
{
	checkf(Class->ClassConstructor != nullptr, TEXT("Class %s has no constructor"), *Class->GetName());
	if (Name.IsNone())
	{
		Name = MakeUniqueObjectName(Outer, Class);
	}
	else
	{
		checkf(FindObjectInOuter(Outer, Name) == nullptr, TEXT("An object named %s already exists in %s"),
		       *Name.ToString(), Outer ? *Outer->GetPathName() : TEXT("None"));
	}

	UObject* Result;
	{
		FObjectInitializer Initializer(const_cast<UClass*>(Class), Outer, Name, Flags);
		Result = Class->ClassConstructor(Initializer);
		// The class constructor may decline by returning null; the caller has to deal with that.
		if (!Result)
		{
			return nullptr;
		}
		// Obj is set by the UObject constructor, so this catches a class constructor that returns
		// an existing object or one built from another initializer.
		checkf(Initializer.GetObj() == Result,
			TEXT("The constructor of class %s did not make the object it was asked for"), *Class->GetName());
	}
	// Runs after the complete constructor, so the virtual call reaches the most derived override,
	// and after this object's initializer has left the stack.
	Result->PostInitProperties();
	return Result;
}

UObject* StaticConstructObject_Internal(const UClass* Class, UObject* InOuter, FName Name, EObjectFlags SetFlags)
{
	checkf(Class != nullptr, TEXT("NewObject needs a class"));
	checkf(!Class->HasAnyClassFlags(CLASS_Abstract), TEXT("Cannot make an object of the abstract class %s"),
	       *Class->GetName());
	checkf(InOuter != ANY_PACKAGE, TEXT("ANY_PACKAGE is not an outer"));
	// Only packages may stay without an outer; anything else made without one lands in the
	// transient package.
	if (!InOuter && !Class->IsChildOf(UPackage::StaticClass()))
	{
		InOuter = GetTransientPackage();
	}
	UObject* Result = UObjectInternal::ConstructObject(Class, InOuter, Name, SetFlags);
	checkf(Result != nullptr, TEXT("Class %s cannot be instantiated (its C++ type is abstract)"), *Class->GetName());
	return Result;
}

std::atomic<bool> GIsSavingPackage{false};

UObject* StaticFindObject(UClass* Class, UObject* InOuter, const TCHAR* Name, bool ExactClass)
{
	checkf(!GIsSavingPackage.load(), TEXT("StaticFindObject(%s) called while a package is being saved"), Name ? Name : TEXT(""));
	if (!Name || !*Name)
	{
		return nullptr;
	}
	bool bAnyOuter = InOuter == ANY_PACKAGE;
	UObject* Outer = bAnyOuter ? nullptr : InOuter;

	// "Outer.Name" (or "Outer:Name"): the part before the last separator names the outer, relative to InOuter.
	const std::string Path(Name);
	// For "A.B.C" the recursion resolves "A.B" first, which in turn resolves "A", and then "C" is
	// sought directly inside the result. With ANY_PACKAGE the leading part is searched with a null
	// outer, so "A" has to be a top-level object.
	const size_t Separator = Path.find_last_of(".:");
	std::string ObjectName = Path;
	if (Separator != std::string::npos)
	{
		const FString OuterPath(Path.substr(0, Separator));
		Outer = StaticFindObject(nullptr, Outer, *OuterPath, false);
		if (!Outer)
		{
			return nullptr;
		}
		bAnyOuter = false;
		ObjectName = Path.substr(Separator + 1);
	}

	const FName ObjectFName(ObjectName.c_str(), FNAME_Find);
	if (ObjectFName.IsNone())
	{
		return nullptr;
	}
	UObject* Found = nullptr;
	FUObjectArray::Get().ForEachObjectWithName(ObjectFName,
		[&](UObject* Object)
		{
			if (!bAnyOuter && Object->GetOuter() != Outer)
			{
				return true;
			}
			// A null Class accepts objects of any class. Otherwise ExactClass decides whether
			// instances of derived classes are passed over or accepted.
			if (Class &&
			(ExactClass ? Object->GetClass() != Class : !Object->IsA(Class)))
			{
				return true;
			}
			Found = Object;
			return false;
		});
	return Found;
}

int32 GetNumLiveObjects(const UClass* Class)
{
	FUObjectArray& Array = FUObjectArray::Get();
	// Held for the whole walk, so no object can be registered or unregistered while slots are
	// being read.
	FScopeLock Guard(&Array.GetLock());
	int32 Count = 0;
	for (int32 Index = 0; Index < Array.GetNumSlots(); ++Index)
	{
		const UObject* Object = Array.GetObject(Index);
		if (Object && !Object->HasAnyFlags(RF_ClassDefaultObject) && (!Class || Object->IsA(Class)))
		{
			++Count;
		}
	}
	return Count;
}

void UObjectInternal::BeginDestroyObject(UObject* Object)
{
	// Comes before BeginDestroy, so code run by it can no longer reach the object through a weak
	// pointer.
	FUObjectArray::Get().InvalidateWeakPointers(Object->GetUniqueID());
	if (!Object->HasAnyFlags(RF_BeginDestroyed))
	{
		Object->BeginDestroy();
		checkf(Object->HasAnyFlags(RF_BeginDestroyed), TEXT("%s did not call its base class's BeginDestroy"),
		       *Object->GetFullName());
	}
}

void UObjectInternal::FinishAndDeleteObject(UObject* Object)
{
	if (!Object->HasAnyFlags(RF_FinishDestroyed))
	{
		Object->FinishDestroy();
		checkf(Object->HasAnyFlags(RF_FinishDestroyed), TEXT("%s did not call its base class's FinishDestroy"),
		       *Object->GetFullName());
	}
	// Ends in the UObject destructor, which takes the object out of the name hash and frees its
	// slot.
	delete Object;
}

void UObjectInternal::DestroyObjects(TArray<UObject*>& Objects)
{
	// Weak pointers to all of them read null before the first BeginDestroy runs.
	for (UObject* Object : Objects)
	{
		FUObjectArray::Get().InvalidateWeakPointers(Object->GetUniqueID());
	}
	// BeginDestroy finishes for the whole list before anything is deleted, so an override may
	// still look at other objects in it. An object must not be listed twice, since each entry is
	// deleted.
	for (UObject* Object : Objects)
	{
		BeginDestroyObject(Object);
	}
	// Inner objects go before their outers, so a destructor may still look at its outer.
	TArray<TPair<int32, UObject*>> ByDepth;
	ByDepth.Reserve(Objects.Num());
	for (UObject* Object : Objects)
	{
		// Depths are stored now because the outer chain can't be followed once objects are being
		// deleted. Depths 0, 1 and 2 are destroyed as 2, 1, 0; equal depths keep the order of the
		// list.
		ByDepth.Emplace(GetOuterDepth(Object), Object);
	}
	ByDepth.StableSort([](const TPair<int32, UObject*>& A, const TPair<int32, UObject*>& B) { return A.Key > B.Key; });
	for (const TPair<int32, UObject*>& Entry : ByDepth)
	{
		FinishAndDeleteObject(Entry.Value);
	}
}

void UObjectInternal::ForgetClass(const UClass* Class)
{
	FScopeLock Guard(&FUObjectArray::Get().GetLock());
	GetUniqueNameCounters().Remove(Class);
}

bool UObjectInternal::IsReflectionObject(const UObject* Object)
{
	return Object->HasAnyFlags(RF_ClassDefaultObject) || Object->IsA(UField::StaticClass()) ||
		Object->IsA(UPackage::StaticClass());
}
