// Stands for the engine's UObject/UObjectGlobals.h: object construction, lookup and garbage collection.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "UObject/Object.h"
#include "UObject/Class.h"
#include "UObject/Package.h"

#include <atomic>

class FObjectInstancingGraph;

/**
 * What NewObject is making: class, outer, name and flags. The object's constructors read it from the calling
 * thread's construction context; FObjectInitializer::Get() returns the innermost one.
 */
class COREUOBJECT_API FObjectInitializer
{
public:
	FObjectInitializer(UClass* InClass, UObject* InOuter, FName InName, EObjectFlags InFlags);
	~FObjectInitializer();
	FObjectInitializer(const FObjectInitializer&) = delete;
	FObjectInitializer& operator=(const FObjectInitializer&) = delete;

	FORCEINLINE UClass* GetClass() const { return Class; }
	FORCEINLINE UObject* GetOuter() const { return Outer; }
	FORCEINLINE FName GetName() const { return Name; }
	FORCEINLINE EObjectFlags GetFlags() const { return Flags; }
	/** The object under construction once its UObject part exists; null before. */
	FORCEINLINE UObject* GetObj() const { return Obj; }

	/** The innermost construction in progress on this thread; asserts that there is one. */
	static FObjectInitializer& Get();

private:
	friend class UObject;
	UClass* Class;
	UObject* Outer;
	FName Name;
	EObjectFlags Flags;
	UObject* Obj = nullptr;
};

/**
 * Makes a new object of Class in Outer (the transient package when null). A None name gets a unique
 * "<ClassName>_<N>"; a name already used in that outer is a programming error. Game thread only.
 */
COREUOBJECT_API UObject* StaticConstructObject_Internal(const UClass* Class, UObject* InOuter, FName Name, EObjectFlags SetFlags);

template <typename T>
T* NewObject(UObject* Outer = GetTransientPackage())
{
	return static_cast<T*>(StaticConstructObject_Internal(T::StaticClass(), Outer, NAME_None, RF_NoFlags));
}
template <typename T>
T* NewObject(UObject* Outer, UClass* Class, FName Name = NAME_None, EObjectFlags Flags = RF_NoFlags, UObject* Template = nullptr,
	bool bCopyTransientsFromClassDefaults = false, FObjectInstancingGraph* InInstanceGraph = nullptr)
{
	check(Class && Class->IsChildOf(T::StaticClass()));
	return static_cast<T*>(StaticConstructObject_Internal(Class, Outer, Name, Flags));
}
template <typename T>
T* NewObject(UObject* Outer, FName Name, EObjectFlags Flags = RF_NoFlags, UObject* Template = nullptr,
	bool bCopyTransientsFromClassDefaults = false, FObjectInstancingGraph* InInstanceGraph = nullptr)
{
	return static_cast<T*>(StaticConstructObject_Internal(T::StaticClass(), Outer, Name, Flags));
}

/**
 * Set while a package is being saved. Looking an object up by name meanwhile is fatal, from any thread, so code that
 * may run during a save resolves the objects it needs beforehand. Atomic here, so that tests may set it while other
 * threads run.
 */
extern COREUOBJECT_API std::atomic<bool> GIsSavingPackage;

/**
 * Finds an object by name. Class (with ExactClass, exactly that class) restricts the match; InOuter restricts it
 * to one outer, or ANY_PACKAGE to any. Name may be a path "Package.Object". Returns null when nothing matches.
 * Fatal while GIsSavingPackage is set.
 */
COREUOBJECT_API UObject* StaticFindObject(UClass* Class, UObject* InOuter, const TCHAR* Name, bool ExactClass = false);

template <typename T>
T* FindObject(UObject* Outer, const TCHAR* Name, bool ExactClass = false)
{
	return static_cast<T*>(StaticFindObject(T::StaticClass(), Outer, Name, ExactClass));
}

/**
 * Destroys every object that nothing keeps: not rooted, not flagged with KeepFlags, not a class default object or a
 * reflected type, not reported by an FGCObject, and not referenced through an object property of a kept object.
 * BeginDestroy runs on all of them first, then FinishDestroy and the destructors. Game thread only.
 */
COREUOBJECT_API void CollectGarbage(EObjectFlags KeepFlags = RF_NoFlags, bool bPerformFullPurge = true);

/** The number of live objects of Class and its subclasses (all objects when null), class default objects not counted; for leak checks. */
COREUOBJECT_API int32 GetNumLiveObjects(const UClass* Class = nullptr);
