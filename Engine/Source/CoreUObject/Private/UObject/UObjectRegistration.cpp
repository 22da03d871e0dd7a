/*
 * Turns static parameter tables into live classes, structures and enumerations, and removes them
 * again. Each Construct function returns early when its output is set or its table is already
 * known; otherwise it builds the super type and package, creates the type, publishes it, and only
 * then fills in the fields. Properties are built recursively and may call the getter of another
 * type, which can start that type's construction in the middle of this one.
 * FRegisterCompiledInTypes ties this to a lifetime: its constructor builds the listed types, and
 * its destructor destroys them with their derived classes and instances.
 */
#include "UObject/GeneratedCppIncludes.h"

#include "Misc/ScopeLock.h"
#include "UObject/UObjectArray.h"

namespace
{
	using namespace UECodeGen_Private;

	/** The type built from each table, so a table is turned into a type once even if several singletons ask. */
	TMap<const void*, UField*>& GetConstructedTypes()
	{
		// Keyed by the address of the parameter table, so two tables with equal contents still
		// count as different types.
		static TMap<const void*, UField*>* Types = new TMap<const void*, UField*>();
		return *Types;
	}

	UField* FindConstructedType(const void* Params)
	{
		FScopeLock Guard(&FUObjectArray::Get().GetLock());
		UField* const* Found = GetConstructedTypes().Find(Params);
		return Found ? *Found : nullptr;
	}

	void RememberConstructedType(const void* Params, UField* Type)
	{
		FScopeLock Guard(&FUObjectArray::Get().GetLock());
		GetConstructedTypes().Add(Params, Type);
	}

	// Must run before the type is deleted; otherwise a later look-up with the same table address
	// would return a dangling pointer.
	void ForgetConstructedType(const UField* Type)
	{
		FScopeLock Guard(&FUObjectArray::Get().GetLock());
		// Keys are gathered first and removed afterwards, because removing entries while iterating
		// the map would disturb the iteration.
		TArray<const void*> Keys;
		for (const TPair<const void*, UField*>& Entry : GetConstructedTypes())
		{
			if (Entry.Value == Type)
			{
				Keys.Add(Entry.Key);
			}
		}
		for (const void* Key : Keys)
		{
			GetConstructedTypes().Remove(Key);
		}
	}

	// Goes straight to ConstructObject, so a name already used in Outer is a fatal error there
	// rather than a reuse of the existing object.
	template <typename T>
	T* MakeReflectionObject(UObject* Outer, const char* NameUTF8)
	{
		checkf(NameUTF8 && *NameUTF8, TEXT("A reflected item needs a name"));
		return static_cast<T*>(
			UObjectInternal::ConstructObject(T::StaticClass(), Outer, FName(NameUTF8), RF_Public | RF_MarkAsNative));
	}

	void AddMetaData(UField* Field, const FMetaDataPairParam* Pairs, int32 NumPairs)
	{
		for (int32 Index = 0; Index < NumPairs; ++Index)
		{
			Field->SetMetaData(Pairs[Index].NameUTF8, Pairs[Index].ValueUTF8);
		}
	}

	// Has no default case, so a new property kind has to be added here as well as in the size and
	// construction switches below; a value without a case fails the check.
	UClass* GetPropertyClass(EPropertyGenFlags Flags)
	{
		switch (Flags)
		{
			case EPropertyGenFlags::Byte:
				return UByteProperty::StaticClass();
			case EPropertyGenFlags::Int8:
				return UInt8Property::StaticClass();
			case EPropertyGenFlags::Int16:
				return UInt16Property::StaticClass();
			case EPropertyGenFlags::UInt16:
				return UUInt16Property::StaticClass();
			case EPropertyGenFlags::Int:
				return UIntProperty::StaticClass();
			case EPropertyGenFlags::UInt32:
				return UUInt32Property::StaticClass();
			case EPropertyGenFlags::Int64:
				return UInt64Property::StaticClass();
			case EPropertyGenFlags::UInt64:
				return UUInt64Property::StaticClass();
			case EPropertyGenFlags::Float:
				return UFloatProperty::StaticClass();
			case EPropertyGenFlags::Double:
				return UDoubleProperty::StaticClass();
			case EPropertyGenFlags::Bool:
				return UBoolProperty::StaticClass();
			case EPropertyGenFlags::Name:
				return UNameProperty::StaticClass();
			case EPropertyGenFlags::Str:
				return UStrProperty::StaticClass();
			case EPropertyGenFlags::Text:
				return UTextProperty::StaticClass();
			case EPropertyGenFlags::Object:
				return UObjectProperty::StaticClass();
			case EPropertyGenFlags::Class:
				return UClassProperty::StaticClass();
			case EPropertyGenFlags::Struct:
				return UStructProperty::StaticClass();
			case EPropertyGenFlags::Array:
				return UArrayProperty::StaticClass();
			case EPropertyGenFlags::Map:
				return UMapProperty::StaticClass();
			case EPropertyGenFlags::Enum:
				return UEnumProperty::StaticClass();
		}
		checkf(false, TEXT("Unknown property kind %d"), int32(Flags));
		return nullptr;
	}

	/** The element size of a property whose table carries no value operations. */
	int32 GetFallbackElementSize(const UProperty* Property, EPropertyGenFlags Flags)
	{
		switch (Flags)
		{
			case EPropertyGenFlags::Byte:
			case EPropertyGenFlags::Int8:
				return 1;
			case EPropertyGenFlags::Int16:
			case EPropertyGenFlags::UInt16:
				return 2;
			case EPropertyGenFlags::Int:
			case EPropertyGenFlags::UInt32:
			case EPropertyGenFlags::Float:
				return 4;
			case EPropertyGenFlags::Int64:
			case EPropertyGenFlags::UInt64:
			case EPropertyGenFlags::Double:
				return 8;
			case EPropertyGenFlags::Bool:
				return int32(sizeof(bool));
			case EPropertyGenFlags::Name:
				return int32(sizeof(FName));
			case EPropertyGenFlags::Str:
				return int32(sizeof(FString));
			case EPropertyGenFlags::Text:
				return int32(sizeof(FText));
			case EPropertyGenFlags::Object:
			case EPropertyGenFlags::Class:
				return int32(sizeof(UObject*));
			case EPropertyGenFlags::Struct:
			{
				// Reads the structure pointer from the property, so MakeProperty has to set it
				// before asking for the size.
				const UScriptStruct* Struct = static_cast<const UStructProperty*>(Property)->Struct;
				return Struct ? Struct->GetStructureSize() : 0;
			}
			case EPropertyGenFlags::Array:
				// Size of the array object itself, not of its elements; uint8 merely serves as a
				// sample element type.
				return int32(sizeof(TArray<uint8>));
			case EPropertyGenFlags::Map:
				return int32(sizeof(TMap<int32, int32>));
			case EPropertyGenFlags::Enum:
			{
				// An enum property takes the size of its underlying number: with an Int underlying
				// property and no value operations it is 4 bytes.
				const UProperty* Underlying = static_cast<const UEnumProperty*>(Property)->UnderlyingProp;
				return Underlying ? Underlying->ElementSize : 1;
			}
		}
		return 0;
	}

	// Builds one property and, by recursion, the properties nested in it. A map from names to
	// arrays of integers makes four: the map, its key, its value, and the array's element. Nested
	// properties have the enclosing property as their outer, so they are not entered as members of
	// the owning structure.
	UProperty* MakeProperty(UObject* Outer, const FPropertyParams& Params)
	{
		checkf(Params.NameUTF8 && *Params.NameUTF8, TEXT("A reflected property needs a name"));
		UClass* PropertyClass = GetPropertyClass(Params.Flags);
		UProperty* Property = static_cast<UProperty*>(UObjectInternal::ConstructObject(
			PropertyClass, Outer, FName(Params.NameUTF8), RF_Public | RF_MarkAsNative));
		// A missing or non-positive dimension means a single value, so ArrayDim is at least 1.
		Property->ArrayDim = Params.ArrayDim > 0 ? Params.ArrayDim : 1;
		Property->PropertyFlags = Params.PropertyFlags;
		Property->Offset_Internal = Params.Offset;
		Property->ValueOps = Params.ValueOps;
		Property->CppTypeName = Params.CppTypeUTF8 ? FString(Params.CppTypeUTF8) : FString();

		switch (Params.Flags)
		{
			case EPropertyGenFlags::Byte:
				// The enumeration is optional here: without it the property is a plain byte.
				static_cast<UByteProperty*>(Property)->Enum = Params.EnumFunc ? Params.EnumFunc() : nullptr;
				break;
			case EPropertyGenFlags::Object:
				checkf(Params.ClassFunc, TEXT("Object property %s needs its class"), Params.NameUTF8);
				// May construct the referenced class on the spot. If that is the class now being
				// built, its getter finds the pointer published by ConstructUClass instead of
				// starting over.
				static_cast<UObjectProperty*>(Property)->PropertyClass = Params.ClassFunc();
				break;
			case EPropertyGenFlags::Class:
			{
				UClassProperty* ClassProperty = static_cast<UClassProperty*>(Property);
				ClassProperty->PropertyClass = UClass::StaticClass();
				// PropertyClass describes the stored value, which is itself a class; MetaClass
				// limits which classes it may hold, and UObject is the widest limit.
				ClassProperty->MetaClass = Params.ClassFunc ? Params.ClassFunc() : UObject::StaticClass();
				break;
			}
			case EPropertyGenFlags::Struct:
				checkf(Params.StructFunc, TEXT("Struct property %s needs its structure"), Params.NameUTF8);
				static_cast<UStructProperty*>(Property)->Struct = Params.StructFunc();
				break;
			case EPropertyGenFlags::Array:
				checkf(Params.Inner, TEXT("Array property %s needs its element"), Params.NameUTF8);
				static_cast<UArrayProperty*>(Property)->Inner = MakeProperty(Property, *Params.Inner);
				break;
			case EPropertyGenFlags::Map:
			{
				checkf(Params.Inner && Params.ValueProp, TEXT("Map property %s needs its key and value"),
					Params.NameUTF8);
				UMapProperty* MapProperty = static_cast<UMapProperty*>(Property);
				// Key and value share this property as their outer, so their tables need different
				// names; ConstructObject rejects a second object with the same name in one outer.
				MapProperty->KeyProp = MakeProperty(Property, *Params.Inner);
				MapProperty->ValueProp = MakeProperty(Property, *Params.ValueProp);
				break;
			}
			case EPropertyGenFlags::Enum:
			{
				checkf(Params.EnumFunc && Params.Inner,
					TEXT("Enum property %s needs its enumeration and underlying type"), Params.NameUTF8);
				UEnumProperty* EnumProperty = static_cast<UEnumProperty*>(Property);
				EnumProperty->Enum = Params.EnumFunc();
				UProperty* Underlying = MakeProperty(Property, *Params.Inner);
				// The cast yields null for a non-numeric property, which the check below turns
				// into an error naming the enum property.
				EnumProperty->UnderlyingProp = Cast<UNumericProperty>(Underlying);
				checkf(EnumProperty->UnderlyingProp, TEXT("Enum property %s needs a numeric underlying type"),
					Params.NameUTF8);
				break;
			}
			default:
				break;
		}

		// Has to follow the switch, since the fallback reads the structure or underlying property
		// set there. Value operations, when given, take precedence over the fallback.
		Property->ElementSize =
			Params.ValueOps ? Params.ValueOps->Size : GetFallbackElementSize(Property, Params.Flags);
		AddMetaData(Property, Params.MetaDataArray, Params.NumMetaData);
		return Property;
	}

	void AddProperties(UStruct* Owner, const FPropertyParams* const* PropertyArray, int32 NumProperties)
	{
		for (int32 Index = 0; Index < NumProperties; ++Index)
		{
			Owner->AddOwnProperty(MakeProperty(Owner, *PropertyArray[Index]));
		}
	}

	UFunction* MakeFunction(UClass* Owner, const FFunctionParams& Params)
	{
		UFunction* Function = MakeReflectionObject<UFunction>(Owner, Params.NameUTF8);
		Function->FunctionFlags = Params.FunctionFlags;
		Function->Func = Params.NativeFunc;
		// The size is kept in 16 bits below, so a larger block would be silently cut without this
		// check.
		checkf(Params.ParmsSize >= 0 && Params.ParmsSize <= 0xFFFF,
			TEXT("Function %s has a parameter block of %d bytes"), Params.NameUTF8, Params.ParmsSize);
		Function->SetPropertiesSize(Params.ParmsSize, Params.ParmsAlignment > 0 ? Params.ParmsAlignment : 1);
		Function->ParmsSize = uint16(Params.ParmsSize);
		AddProperties(Function, Params.PropertyArray, Params.NumProperties);
		int32 NumParms = 0;
		// The return value counts as a parameter when it carries CPF_Parm too. Parameters at
		// offsets 0 and 4 plus such a return value at 8 give NumParms 3 and ReturnValueOffset 8.
		for (UProperty* Property : Function->GetOwnProperties())
		{
			if (Property->HasAnyPropertyFlags(CPF_Parm))
			{
				++NumParms;
			}
			if (Property->HasAnyPropertyFlags(CPF_ReturnParm))
			{
				Function->ReturnValueOffset = uint16(Property->GetOffset_ForInternal());
			}
		}
		Function->NumParms = uint8(NumParms);
		AddMetaData(Function, Params.MetaDataArray, Params.NumMetaData);
		return Function;
	}
}

// Builds the class described by Params, or hands back the one already built from the same table.
// OutClass is the caller's cached pointer and is written before any field is made.
void UECodeGen_Private::ConstructUClass(UClass*& OutClass, const FClassParams& Params)
{
	if (OutClass)
	{
		return;
	}
	// Reached when another cached pointer has already led to this table's class being built; a
	// second class from it would clash over the name in the package.
	if (UField* Known = FindConstructedType(&Params))
	{
		OutClass = CastChecked<UClass>(Known);
		return;
	}
	// The super class is obtained first, because the new class links to it and may take its
	// reference collector below.
	UClass* SuperClass = Params.SuperClassFunc ? Params.SuperClassFunc() : nullptr;
	UPackage* Package = UObjectInternal::FindOrCreatePackage(Params.PackageNameUTF8);
	UClass* NewClass = MakeReflectionObject<UClass>(Package, Params.NameUTF8);
	// Published before the fields are built, so a field that refers to its own class finds it.
	OutClass = NewClass;
	RememberConstructedType(&Params, NewClass);

	NewClass->SetSuperStruct(SuperClass);
	NewClass->SetPropertiesSize(Params.Size, Params.Alignment > 0 ? Params.Alignment : 1);
	NewClass->ClassFlags = Params.ClassFlags | CLASS_Native | CLASS_Constructed;
	NewClass->ClassConstructor = Params.Constructor;
	NewClass->ClassAddReferencedObjects = Params.AddReferencedObjects;
	// A class without its own reference collector uses the one of its super class, which may
	// itself have been inherited, so a single step up is enough.
	if (!NewClass->ClassAddReferencedObjects && SuperClass)
	{
		NewClass->ClassAddReferencedObjects = SuperClass->ClassAddReferencedObjects;
	}
	AddProperties(NewClass, Params.PropertyArray, Params.NumProperties);
	for (int32 Index = 0; Index < Params.NumFunctions; ++Index)
	{
		// The function is completely built, parameters included, before the class lists it.
		NewClass->AddFunction(MakeFunction(NewClass, *Params.FunctionArray[Index]));
	}
	AddMetaData(NewClass, Params.MetaDataArray, Params.NumMetaData);
}

void UECodeGen_Private::ConstructUScriptStruct(UScriptStruct*& OutStruct, const FStructParams& Params)
{
	if (OutStruct)
	{
		return;
	}
	if (UField* Known = FindConstructedType(&Params))
	{
		OutStruct = CastChecked<UScriptStruct>(Known);
		return;
	}
	UScriptStruct* SuperStruct = Params.SuperFunc ? Params.SuperFunc() : nullptr;
	UPackage* Package = UObjectInternal::FindOrCreatePackage(Params.PackageNameUTF8);
	UScriptStruct* NewStruct = MakeReflectionObject<UScriptStruct>(Package, Params.NameUTF8);
	// Published before the properties are built, as for classes, so that getters called meanwhile
	// find this structure.
	OutStruct = NewStruct;
	RememberConstructedType(&Params, NewStruct);

	NewStruct->SetSuperStruct(SuperStruct);
	UScriptStruct::ICppStructOps* Ops = Params.StructOpsFunc ? Params.StructOpsFunc() : nullptr;
	NewStruct->SetCppStructOps(Ops);
	// Size and alignment come from the C++ operations when there are any. Without them the
	// structure starts with the layout of its super structure, and with neither it keeps what its
	// constructor gave it.
	if (Ops)
	{
		NewStruct->SetPropertiesSize(Ops->GetSize(), Ops->GetAlignment());
	}
	else if (SuperStruct)
	{
		NewStruct->SetPropertiesSize(SuperStruct->GetPropertiesSize(), SuperStruct->GetMinAlignment());
	}
	AddProperties(NewStruct, Params.PropertyArray, Params.NumProperties);
	AddMetaData(NewStruct, Params.MetaDataArray, Params.NumMetaData);
}

void UECodeGen_Private::ConstructUEnum(UEnum*& OutEnum, const FEnumParams& Params)
{
	if (OutEnum)
	{
		return;
	}
	if (UField* Known = FindConstructedType(&Params))
	{
		OutEnum = CastChecked<UEnum>(Known);
		return;
	}
	UPackage* Package = UObjectInternal::FindOrCreatePackage(Params.PackageNameUTF8);
	UEnum* NewEnum = MakeReflectionObject<UEnum>(Package, Params.NameUTF8);
	OutEnum = NewEnum;
	RememberConstructedType(&Params, NewEnum);

	// The C++ type name falls back to the reflected name when the table gives none.
	NewEnum->CppType = Params.CppTypeUTF8 ? FString(Params.CppTypeUTF8) : FString(Params.NameUTF8);
	TArray<TPair<FName, int64>> Names;
	Names.Reserve(Params.NumEnumerators);
	for (int32 Index = 0; Index < Params.NumEnumerators; ++Index)
	{
		const FEnumeratorParam& Enumerator = Params.EnumeratorParams[Index];
		checkf(Enumerator.NameUTF8 && *Enumerator.NameUTF8, TEXT("Enumerator %d of %s needs a name"), Index,
			Params.NameUTF8);
		// Values come from the table and not from the position, so gaps and repeated numbers are
		// passed on as they are.
		Names.Emplace(FName(Enumerator.NameUTF8), Enumerator.Value);
	}
	NewEnum->SetEnums(Names, Params.CppForm);
	AddMetaData(NewEnum, Params.MetaDataArray, Params.NumMetaData);
}

// Destroys in order of dependence: instances and the objects inside them, then class default
// objects, then the types. Objects still use their class while being destroyed, for example when a
// failed check prints their full name, so a class has to outlive its instances.
void UECodeGen_Private::UnregisterTypes(const TArray<UField*>& Types)
{
	FUObjectArray& Array = FUObjectArray::Get();

	// The classes that go: those listed and every class derived from one of them (script classes included), since
	// they would keep pointers into the library's code.
	TArray<UClass*> Classes;
	for (UField* Type : Types)
	{
		if (UClass* Class = Cast<UClass>(Type))
		{
			Classes.Add(Class);
		}
	}
	TArray<UClass*> DerivedClasses;
	// Captures the list by reference, so once the derived classes are appended below, the later
	// instance search covers them too. A class counts as a child of itself, so direct instances
	// match.
	auto DerivesFromRemoved = [&Classes](const UClass* Class)
	{
		for (const UClass* Removed : Classes)
		{
			if (Class->IsChildOf(Removed))
			{
				return true;
			}
		}
		return false;
	};
	for (int32 Index = 0; Index < Array.GetNumSlots(); ++Index)
	{
		UClass* Class = Cast<UClass>(Array.GetObject(Index));
		// Listed classes are left out here because they are already in Classes; a class in both
		// lists would have its default object looked up twice.
		if (Class && !Types.Contains(Class) && DerivesFromRemoved(Class))
		{
			DerivedClasses.Add(Class);
		}
	}
	Classes.Append(DerivedClasses);

	// Instances of those classes, and every object inside one of them.
	TArray<UObject*> Instances;
	TSet<UObject*> InstanceSet;
	auto IsInRemovedInstance = [&InstanceSet](const UObject* Object)
	{
		for (UObject* Outer = Object->GetOuter(); Outer; Outer = Outer->GetOuter())
		{
			if (InstanceSet.Contains(Outer))
			{
				return true;
			}
		}
		return false;
	};
	for (int32 Index = 0; Index < Array.GetNumSlots(); ++Index)
	{
		UObject* Object = Array.GetObject(Index);
		// Default objects are held back for their own pass, which also clears the pointer their
		// class keeps.
		if (Object && !Object->HasAnyFlags(RF_ClassDefaultObject) && DerivesFromRemoved(Object->GetClass()))
		{
			Instances.Add(Object);
			InstanceSet.Add(Object);
		}
	}
	// Sweeps the array until a pass adds nothing, and is skipped when there are no instances. The
	// helper follows the whole outer chain, so if A is a removed instance, C inside B inside A is
	// found even before B has been added.
	for (bool bGrew = Instances.Num() > 0; bGrew;)
	{
		bGrew = false;
		for (int32 Index = 0; Index < Array.GetNumSlots(); ++Index)
		{
			UObject* Object = Array.GetObject(Index);
			// Fields, packages and default objects are kept out of this sweep even when they sit
			// inside an instance; types are deleted separately further down.
			if (Object && !InstanceSet.Contains(Object) && !UObjectInternal::IsReflectionObject(Object) &&
				IsInRemovedInstance(Object))
			{
				Instances.Add(Object);
				InstanceSet.Add(Object);
				bGrew = true;
			}
		}
	}
	UObjectInternal::DestroyObjects(Instances);

	TArray<UObject*> DefaultObjects;
	for (UClass* Class : Classes)
	{
		UObject*& DefaultObject = FUObjectArrayAccess::ClassDefaultObject(Class);
		if (DefaultObject)
		{
			DefaultObjects.Add(DefaultObject);
			// Cleared through the reference before the object is destroyed, so the class does not
			// keep a pointer to freed memory.
			DefaultObject = nullptr;
		}
	}
	UObjectInternal::DestroyObjects(DefaultObjects);

	// Derived classes before their bases, then the listed types from last to first. Each type deletes the fields it
	// owns (properties, functions, parameters).
	TArray<UObject*> TypesToDelete;
	// Walks the slot-ordered list backwards, so a derived class in a later slot than its base is
	// deleted first.
	for (int32 Index = DerivedClasses.Num() - 1; Index >= 0; --Index)
	{
		TypesToDelete.Add(DerivedClasses[Index]);
	}
	for (int32 Index = Types.Num() - 1; Index >= 0; --Index)
	{
		// Skips null entries and types already queued, since each entry is deleted once and a
		// repeated one would be deleted twice.
		if (Types[Index] && !TypesToDelete.Contains(Types[Index]))
		{
			TypesToDelete.Add(Types[Index]);
		}
	}
	// Two passes, so every type has had BeginDestroy before the first is deleted. DestroyObjects
	// is not used because it would reorder the list by outer depth and lose the order set up
	// above.
	for (UObject* Type : TypesToDelete)
	{
		ForgetConstructedType(static_cast<UField*>(Type));
		UObjectInternal::BeginDestroyObject(Type);
	}
	for (UObject* Type : TypesToDelete)
	{
		UObjectInternal::FinishAndDeleteObject(Type);
	}
}

// Runs each getter in the order given and keeps the results. Listing base types before derived
// ones matters on removal, which walks the listed types backwards.
FRegisterCompiledInTypes::FRegisterCompiledInTypes(std::initializer_list<FTypeFunc> TypeFuncs)
{
	for (FTypeFunc TypeFunc : TypeFuncs)
	{
		UField* Type = TypeFunc();
		check(Type != nullptr);
		Registered.Add(Type);
	}
}

// Tears down the types together with all remaining instances, so objects of these classes must not
// be used once this has run.
FRegisterCompiledInTypes::~FRegisterCompiledInTypes()
{
	UECodeGen_Private::UnregisterTypes(Registered);
}
