/*
 * Implements the base object. Its constructor claims the innermost initializer on the thread,
 * copies class, name, outer and flags from it, and registers in the global object array. The slot
 * index received there is then the key for the root flag, the validity test and the release in the
 * destructor. Paths and class tests are worked out on demand from the outer and class pointers.
 */
#include "UObject/Object.h"

#include "UObject/Class.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

UObject* UObject::__ConstructObject(const FObjectInitializer& ObjectInitializer)
{
	return UObjectStandIn::ConstructObject<UObject>(ObjectInitializer);
}

UObject::UObject() : UObject(FObjectInitializer::Get()) {}

UObject::UObject(const FObjectInitializer& ObjectInitializer)
{
	// Only the innermost construction on this thread may be claimed, and only once: an engine object made with a
	// plain new (or a second object claiming the same NewObject) is a programming error.
	FObjectInitializer& Initializer = FObjectInitializer::Get();
	checkf(&Initializer == &ObjectInitializer && Initializer.Obj == nullptr,
		TEXT("Engine objects must be made with NewObject (class %s)"),
		Initializer.Class ? *Initializer.Class->GetName() : TEXT("None"));
	ClassPrivate = Initializer.Class;
	NamePrivate = Initializer.Name;
	OuterPrivate = Initializer.Outer;
	ObjectFlags = Initializer.Flags;
	// Marks the initializer as claimed: a second constructor call with it fails the check above,
	// and ConstructObject compares this pointer with what the class constructor returned.
	Initializer.Obj = this;
	InternalIndex = FUObjectArray::Get().Register(this, NamePrivate);
}

UObject::~UObject()
{
	FUObjectArray::Get().Unregister(InternalIndex, NamePrivate);
}

UObject* UObject::GetOutermost() const
{
	const UObject* Top = this;
	while (Top->OuterPrivate)
	{
		Top = Top->OuterPrivate;
	}
	return const_cast<UObject*>(Top);
}

// Recurses to the outermost object and appends names on the way back, so C inside B inside A gives
// "A.B.C".
FString UObject::GetPathName() const
{
	if (!OuterPrivate)
	{
		return GetName();
	}
	FString Result = OuterPrivate->GetPathName();
	Result += TEXT(".");
	Result += GetName();
	return Result;
}

FString UObject::GetFullName() const
{
	FString Result = ClassPrivate ? ClassPrivate->GetName() : FString(TEXT("None"));
	Result += TEXT(" ");
	Result += GetPathName();
	return Result;
}

void UObject::AddToRoot()
{
	FUObjectArray::Get().GetItem(InternalIndex)->Flags.fetch_or(uint32(EInternalObjectFlags::RootSet));
}

void UObject::RemoveFromRoot()
{
	FUObjectArray::Get().GetItem(InternalIndex)->Flags.fetch_and(~uint32(EInternalObjectFlags::RootSet));
}

bool UObject::IsRooted() const
{
	return (FUObjectArray::Get().GetItem(InternalIndex)->Flags.load() & uint32(EInternalObjectFlags::RootSet)) != 0;
}

bool UObject::IsA(const UClass* SomeBase) const
{
	return ClassPrivate && ClassPrivate->IsChildOf(SomeBase);
}

bool UObject::IsValidLowLevel() const
{
	return FUObjectArray::Get().GetObject(InternalIndex) == this;
}

void UObject::PostInitProperties() {}

void UObject::BeginDestroy()
{
	// BeginDestroyObject tests this flag after the virtual call, so an override has to reach this
	// base version.
	SetFlags(RF_BeginDestroyed);
}

void UObject::FinishDestroy()
{
	SetFlags(RF_FinishDestroyed);
}

// Looks for a script override from the object's own class upwards, so the most derived one wins.
// If A declares the event, B derives from A and C from B, an object of C tries C, B and A in turn
// before the function itself is invoked.
void UObject::ProcessEvent(UFunction* Function, void* Parms)
{
	check(Function != nullptr);
	const UClass* FunctionClass = Function->GetOuterUClass();
	for (const UClass* Class = ClassPrivate; Class; Class = Class->GetSuperClass())
	{
		if (const FScriptEventOverride* Override = Class->FindScriptOverride(Function->GetFName()))
		{
			(*Override)(this, Parms);
			return;
		}
		// Overrides above the class that declares the event cannot replace it.
		if (Class == FunctionClass)
		{
			break;
		}
	}
	Function->Invoke(this, Parms);
}

UFunction* UObject::FindFunction(FName InName) const
{
	return ClassPrivate ? ClassPrivate->FindFunctionByName(InName) : nullptr;
}

UFunction* UObject::FindFunctionChecked(FName InName) const
{
	UFunction* Function = FindFunction(InName);
	checkf(Function != nullptr, TEXT("Failed to find function %s in %s"), *InName.ToString(), *GetFullName());
	return Function;
}

void UObject::AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector) {}
