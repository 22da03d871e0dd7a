// Stands for the engine's UObject/Object.h (with UObjectBase and UObjectBaseUtility): the base of engine objects.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class UFunction;
class FReferenceCollector;

/**
 * The base of every engine object. Objects are made with NewObject, live in the process-wide object array, and are
 * destroyed only by CollectGarbage once nothing keeps them (root set, FGCObject reporters, object properties of
 * kept objects). Class, name, outer and flags are set before any constructor body runs.
 */
class COREUOBJECT_API UObject
{
public:
	typedef UObject ThisClass;
	static UClass* StaticClass();
	static UObject* __ConstructObject(const FObjectInitializer& ObjectInitializer);

	/** Constructors take class, name, outer and flags from the NewObject call in progress on this thread. */
	UObject();
	explicit UObject(const FObjectInitializer& ObjectInitializer);
	virtual ~UObject();
	UObject(const UObject&) = delete;
	UObject& operator=(const UObject&) = delete;

	FORCEINLINE UClass* GetClass() const { return ClassPrivate; }
	FORCEINLINE FName GetFName() const { return NamePrivate; }
	FORCEINLINE FString GetName() const { return NamePrivate.ToString(); }
	FORCEINLINE UObject* GetOuter() const { return OuterPrivate; }
	/** The outermost outer (the package), or this object when it has no outer. */
	UObject* GetOutermost() const;
	/** "Package.Outer.Name" for objects inside a package; the package's own name for a package. */
	FString GetPathName() const;
	/** "ClassName PathName". */
	FString GetFullName() const;
	FORCEINLINE int32 GetUniqueID() const { return InternalIndex; }

	FORCEINLINE EObjectFlags GetFlags() const { return ObjectFlags; }
	FORCEINLINE bool HasAnyFlags(EObjectFlags Flags) const { return (ObjectFlags & Flags) != 0; }
	FORCEINLINE bool HasAllFlags(EObjectFlags Flags) const { return (ObjectFlags & Flags) == Flags; }
	FORCEINLINE void SetFlags(EObjectFlags Flags) { ObjectFlags |= Flags; }
	FORCEINLINE void ClearFlags(EObjectFlags Flags) { ObjectFlags &= ~Flags; }

	/** Keeps the object alive through garbage collection until RemoveFromRoot. */
	void AddToRoot();
	void RemoveFromRoot();
	bool IsRooted() const;

	bool IsA(const UClass* SomeBase) const;
	template <typename OtherClassType>
	bool IsA() const
	{
		return IsA(OtherClassType::StaticClass());
	}
	bool IsValidLowLevel() const;
	bool IsTemplate() const { return HasAnyFlags(RF_ClassDefaultObject | RF_ArchetypeObject); }

	/** Called once all properties are set, at the end of NewObject. */
	virtual void PostInitProperties();
	/** First step of destruction, called by the garbage collector before any destructor of the sweep runs. */
	virtual void BeginDestroy();
	virtual void FinishDestroy();
	bool HasAnyBegunDestroy() const { return HasAnyFlags(RF_BeginDestroyed); }

	/**
	 * Calls a reflected function with its parameter block. A script override registered on the object's class (or
	 * a class between it and the function's class) runs instead of the native function.
	 */
	virtual void ProcessEvent(UFunction* Function, void* Parms);
	UFunction* FindFunction(FName InName) const;
	/** As FindFunction, asserting that the function exists. */
	UFunction* FindFunctionChecked(FName InName) const;

	/** Reports the objects this object keeps alive beyond its object properties; classes may supply their own. */
	static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector);

private:
	friend class FUObjectArrayAccess;
	UClass* ClassPrivate;
	FName NamePrivate;
	UObject* OuterPrivate;
	EObjectFlags ObjectFlags;
	int32 InternalIndex;
};

/** The object as T, or null when it is null or not a T. */
template <typename To, typename From>
To* Cast(From* Src)
{
	return (Src && static_cast<const UObject*>(Src)->IsA(To::StaticClass())) ? (To*)Src : nullptr;
}
template <typename To, typename From>
const To* Cast(const From* Src)
{
	return (Src && static_cast<const UObject*>(Src)->IsA(To::StaticClass())) ? (const To*)Src : nullptr;
}
/** The object as T, asserting that it is one. */
template <typename To, typename From>
To* CastChecked(From* Src)
{
	To* Result = Cast<To>(Src);
	check(Result != nullptr);
	return Result;
}

// Weak object pointers come with the object type, so delegates can bind to engine objects wherever objects are used.
#include "UObject/WeakObjectPtr.h"
