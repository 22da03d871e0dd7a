/*
 * Implements the reflection types: metadata on fields, member lists on structures and classes,
 * raw-memory handling of script structures, and enumerator lookup. Property and function lookups
 * start at the type itself and climb the super chain, so a derived entry hides an inherited one of
 * the same name. Structures own their properties, and classes also own their functions and default
 * object; the destructors delete them. A class derived at run time goes through
 * InitializeDerivedClass before it receives members or a default object.
 */
#include "UObject/Class.h"

#include "UObject/UObjectArray.h"
#include "UObject/UnrealType.h"

#include <cstring>

namespace
{
	// Gives GetMetaData something to refer to when there is no value. The string is never deleted,
	// so the reference stays valid even during process exit.
	const FString& GetEmptyString()
	{
		static const FString* Empty = new FString();
		return *Empty;
	}

	/** "Value" from "EEnum::Value"; the name itself when it has no qualifier. */
	FString GetShortEnumeratorName(const FName& Name)
	{
		const FString Full = Name.ToString();
		// The last qualifier counts, so "A::B::C" becomes "C"; the 2 skips the colons themselves.
		const int32 Qualifier = Full.Find(TEXT("::"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		return Qualifier == INDEX_NONE ? Full : Full.RightChop(Qualifier + 2);
	}
}

// UField

const FString& UField::GetMetaData(const TCHAR* Key) const
{
	// A query must not grow the name table. A text that was never a name gives None, which has no
	// metadata.
	return GetMetaData(FName(Key, FNAME_Find));
}

const FString& UField::GetMetaData(const FName& Key) const
{
	if (Key.IsNone())
	{
		return GetEmptyString();
	}
	const FString* Value = MetaData.Find(Key);
	return Value ? *Value : GetEmptyString();
}

bool UField::HasMetaData(const TCHAR* Key) const
{
	const FName KeyName(Key, FNAME_Find);
	return !KeyName.IsNone() && MetaData.Contains(KeyName);
}

void UField::SetMetaData(const TCHAR* Key, const TCHAR* Value)
{
	MetaData.Add(FName(Key), FString(Value));
}

UClass* UField::GetOwnerClass() const
{
	// The walk starts at the field itself, so a class is its own owner. Otherwise the nearest
	// class on the outer chain wins.
	for (const UObject* Object = this; Object; Object = Object->GetOuter())
	{
		if (const UClass* Class = Cast<UClass>(Object))
		{
			return const_cast<UClass*>(Class);
		}
	}
	return nullptr;
}

UStruct* UField::GetOwnerStruct() const
{
	for (const UObject* Object = this; Object; Object = Object->GetOuter())
	{
		if (const UStruct* Struct = Cast<UStruct>(Object))
		{
			return const_cast<UStruct*>(Struct);
		}
	}
	return nullptr;
}

// UStruct

void UStruct::AddOwnProperty(UProperty* Property)
{
	// The structure takes ownership here, so a property must be added to one structure only and
	// not be deleted by the caller.
	check(Property != nullptr);
	OwnProperties.Add(Property);
}

UProperty* UStruct::FindPropertyByName(FName InName) const
{
	for (const UStruct* Struct = this; Struct; Struct = Struct->GetSuperStruct())
	{
		for (UProperty* Property : Struct->OwnProperties)
		{
			if (Property->GetFName() == InName)
			{
				return Property;
			}
		}
	}
	return nullptr;
}

UStruct::~UStruct()
{
	// Only own properties are deleted; inherited ones belong to the super structure.
	for (int32 Index = OwnProperties.Num() - 1; Index >= 0; --Index)
	{
		delete OwnProperties[Index];
	}
}

// UScriptStruct

void UScriptStruct::InitializeStruct(void* Dest, int32 ArrayDim) const
{
	// Dest is treated as raw memory for ArrayDim elements, and nothing already in it is destroyed.
	// With a stride of 16, element 2 starts at byte 32.
	uint8* Bytes = static_cast<uint8*>(Dest);
	const int32 Stride = GetStructureSize();
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		if (CppStructOps)
		{
			CppStructOps->Construct(Bytes + Index * Stride);
			continue;
		}
		// Zeroing first gives bytes that belong to no property a defined value before the
		// properties initialize their own parts.
		std::memset(Bytes + Index * Stride, 0, size_t(Stride));
		for (TFieldIterator<UProperty> It(this); It; ++It)
		{
			It->InitializeValue_InContainer(Bytes + Index * Stride);
		}
	}
}

void UScriptStruct::DestroyStruct(void* Dest, int32 ArrayDim) const
{
	uint8* Bytes = static_cast<uint8*>(Dest);
	const int32 Stride = GetStructureSize();
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		if (CppStructOps)
		{
			CppStructOps->Destruct(Bytes + Index * Stride);
			continue;
		}
		for (TFieldIterator<UProperty> It(this); It; ++It)
		{
			It->DestroyValue_InContainer(Bytes + Index * Stride);
		}
	}
}

void UScriptStruct::CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim) const
{
	// Native ops copy the whole array in one call, unlike Construct and Destruct, which are called
	// per element.
	if (CppStructOps)
	{
		CppStructOps->Copy(Dest, Src, ArrayDim);
		return;
	}
	uint8* DestBytes = static_cast<uint8*>(Dest);
	const uint8* SrcBytes = static_cast<const uint8*>(Src);
	const int32 Stride = GetStructureSize();
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		// Copying by property leaves bytes of Dest that no property covers as they were.
		for (TFieldIterator<UProperty> It(this); It; ++It)
		{
			It->CopyCompleteValue(It->ContainerPtrToValuePtr<void>(DestBytes + Index * Stride),
				It->ContainerPtrToValuePtr<void>(SrcBytes + Index * Stride));
		}
	}
}

UScriptStruct::~UScriptStruct()
{
	delete CppStructOps;
}

// UFunction

void UFunction::Invoke(UObject* Object, void* Parms) const
{
	// Parms reaches the native function untyped, so the caller must lay it out exactly as that
	// function expects.
	checkf(Func != nullptr, TEXT("Function %s has no native implementation"), *GetFullName());
	Func(Object, Parms);
}

UProperty* UFunction::GetReturnProperty() const
{
	for (UProperty* Property : GetOwnProperties())
	{
		if (Property->HasAnyPropertyFlags(CPF_ReturnParm))
		{
			return Property;
		}
	}
	return nullptr;
}

UClass* UFunction::GetOuterUClass() const
{
	return Cast<UClass>(GetOuter());
}

// UClass

UObject* UClass::GetDefaultObject(bool bCreateIfNeeded) const
{
	// Built on first demand and cached. With bCreateIfNeeded false the result can be null.
	if (!ClassDefaultObject && bCreateIfNeeded)
	{
		const FString Name = FString(TEXT("Default__")) + GetName();
		// The numeric argument selects the constructor that does not split the text: for a class
		// "Foo_1" the whole "Default__Foo_1" is the plain name.
		ClassDefaultObject = UObjectInternal::ConstructObject(this, GetOuter(), FName(*Name, NAME_NO_NUMBER_INTERNAL),
			RF_ClassDefaultObject | RF_Public);
	}
	return ClassDefaultObject;
}

void UClass::AddFunction(UFunction* Function)
{
	check(Function != nullptr);
	OwnFunctions.Add(Function);
}

UFunction* UClass::FindFunctionByName(FName InName, bool bIncludeSuper) const
{
	for (const UClass* Class = this; Class; Class = bIncludeSuper ? Class->GetSuperClass() : nullptr)
	{
		for (UFunction* Function : Class->OwnFunctions)
		{
			if (Function->GetFName() == InName)
			{
				return Function;
			}
		}
	}
	return nullptr;
}

void UClass::InitializeDerivedClass(UClass* Parent)
{
	check(Parent != nullptr && Parent != this);
	// The parent's size and constructor are taken over below, so the class must not yet have
	// members or an instance that relied on other values.
	checkf(OwnFunctions.Num() == 0 && GetOwnProperties().Num() == 0 && !ClassDefaultObject,
		TEXT("InitializeDerivedClass needs a new, empty class (%s)"), *GetName());
	SetSuperStruct(Parent);
	SetPropertiesSize(Parent->GetPropertiesSize(), Parent->GetMinAlignment());
	ClassConstructor = Parent->ClassConstructor;
	ClassAddReferencedObjects = Parent->ClassAddReferencedObjects;
	// Only the four listed flags pass down from the parent; CLASS_Native, for example, does not.
	ClassFlags = ClassFlags |
		(Parent->ClassFlags & (CLASS_Transient | CLASS_Config | CLASS_DefaultConfig | CLASS_NotPlaceable)) |
		CLASS_CompiledFromBlueprint | CLASS_Constructed;
}

void UClass::SetScriptOverride(FName EventName, FScriptEventOverride Override)
{
	check(Override);
	ScriptOverrides.Add(EventName, MoveTemp(Override));
}

void UClass::RemoveScriptOverride(FName EventName)
{
	ScriptOverrides.Remove(EventName);
}

const FScriptEventOverride* UClass::FindScriptOverride(FName EventName) const
{
	// Searches this class only, not its supers. The pointer leads into the map, so do not hold it
	// across adding or removing overrides.
	return ScriptOverrides.Find(EventName);
}

UClass::~UClass()
{
	// The default object goes first, while the functions and properties describing it still exist;
	// UStruct's destructor deletes the properties afterwards.
	if (ClassDefaultObject)
	{
		UObject* DefaultObject = ClassDefaultObject;
		// Cleared before destruction so that GetDefaultObject no longer hands out the dying
		// object.
		ClassDefaultObject = nullptr;
		UObjectInternal::BeginDestroyObject(DefaultObject);
		UObjectInternal::FinishAndDeleteObject(DefaultObject);
	}
	for (int32 Index = OwnFunctions.Num() - 1; Index >= 0; --Index)
	{
		delete OwnFunctions[Index];
	}
	UObjectInternal::ForgetClass(this);
}

// UEnum

void UEnum::SetEnums(const TArray<TPair<FName, int64>>& InNames, ECppForm InCppForm)
{
	Names = InNames;
	CppForm = InCppForm;
}

FName UEnum::GetNameByValue(int64 InValue) const
{
	// An unknown value becomes INDEX_NONE, which GetNameByIndex turns into NAME_None.
	return GetNameByIndex(GetIndexByValue(InValue));
}

FName UEnum::GetNameByIndex(int32 Index) const
{
	return Names.IsValidIndex(Index) ? Names[Index].Key : FName(NAME_None);
}

FString UEnum::GetNameStringByValue(int64 InValue) const
{
	return GetNameStringByIndex(GetIndexByValue(InValue));
}

FString UEnum::GetNameStringByIndex(int32 Index) const
{
	return Names.IsValidIndex(Index) ? GetShortEnumeratorName(Names[Index].Key) : FString();
}

int64 UEnum::GetValueByIndex(int32 Index) const
{
	checkf(Names.IsValidIndex(Index), TEXT("Enumerator index %d out of range in %s"), Index, *GetName());
	return Names[Index].Value;
}

int64 UEnum::GetValueByName(FName InName) const
{
	const int32 Index = GetIndexByName(InName);
	// A missing name gives -1, which can also be a real enumerator value; use GetIndexByName to
	// tell them apart.
	return Index == INDEX_NONE ? int64(INDEX_NONE) : Names[Index].Value;
}

int32 UEnum::GetIndexByValue(int64 InValue) const
{
	// When several enumerators share a value, the first one listed is found.
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		if (Names[Index].Value == InValue)
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

int32 UEnum::GetIndexByName(FName InName) const
{
	if (InName.IsNone())
	{
		return INDEX_NONE;
	}
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		if (Names[Index].Key == InName)
		{
			return Index;
		}
	}
	// The short form of a qualified name ("Value" for "EEnum::Value") names the same enumerator.
	const FString Wanted = InName.ToString();
	// Runs only after the full names have all failed, so an exact match late in the list beats an
	// earlier short one.
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		if (GetShortEnumeratorName(Names[Index].Key) == Wanted)
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

int64 UEnum::GetMaxEnumValue() const
{
	if (Names.Num() == 0)
	{
		return 0;
	}
	// Starting from a real entry rather than 0 keeps all-negative enums right: -3 and -2 give -1,
	// while 0, 1 and 5 give 6.
	int64 Max = Names[0].Value;
	for (const TPair<FName, int64>& Entry : Names)
	{
		Max = Entry.Value > Max ? Entry.Value : Max;
	}
	return Max + 1;
}

FString UEnum::GetMetaData(const TCHAR* Key, int32 NameIndex) const
{
	if (NameIndex == INDEX_NONE)
	{
		return UField::GetMetaData(Key);
	}
	if (!Names.IsValidIndex(NameIndex))
	{
		return FString();
	}
	// Enumerator metadata shares the enum's own map under a prefixed key: "EColor::Red" with
	// "ToolTip" is stored as "Red.ToolTip". The getter, the query and the setter must build this
	// key alike.
	const FString FullKey = GetNameStringByIndex(NameIndex) + TEXT(".") + Key;
	return UField::GetMetaData(*FullKey);
}

bool UEnum::HasMetaData(const TCHAR* Key, int32 NameIndex) const
{
	if (NameIndex == INDEX_NONE)
	{
		return UField::HasMetaData(Key);
	}
	if (!Names.IsValidIndex(NameIndex))
	{
		return false;
	}
	const FString FullKey = GetNameStringByIndex(NameIndex) + TEXT(".") + Key;
	return UField::HasMetaData(*FullKey);
}

void UEnum::SetMetaData(const TCHAR* Key, const TCHAR* Value, int32 NameIndex)
{
	if (NameIndex == INDEX_NONE)
	{
		UField::SetMetaData(Key, Value);
		return;
	}
	// Reading with a bad index quietly finds nothing, but writing with one is a programming error.
	checkf(Names.IsValidIndex(NameIndex), TEXT("Enumerator index %d out of range in %s"), NameIndex, *GetName());
	const FString FullKey = GetNameStringByIndex(NameIndex) + TEXT(".") + Key;
	UField::SetMetaData(*FullKey, Value);
}
