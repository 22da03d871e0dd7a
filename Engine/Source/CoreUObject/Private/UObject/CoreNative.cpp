// The object system's own types: the intrinsic classes that everything else is built from, the property classes
// and the base structures of the math types.

#include "UObject/GeneratedCppIncludes.h"
#include "UObject/GCObject.h"
#include "UObject/UObjectArray.h"

#include <cstddef>

namespace
{
	/**
	 * Object, Field, Struct, Class and Package are made by hand: registering a class needs the class of classes and
	 * a package, which are themselves a class and an object of class Package. The classes and the package are made
	 * first and get their own class and outer once all of them exist.
	 */
	struct FIntrinsicClasses
	{
		// Outer of the five classes below. It is added to the root set, so garbage collection
		// keeps it.
		UPackage* Package = nullptr;
		UClass* Object = nullptr;
		UClass* Field = nullptr;
		UClass* Struct = nullptr;
		UClass* Class = nullptr;
		UClass* PackageClass = nullptr;
	};

	/** What a class keeps alive beyond its properties: the Blueprint that generated it. */
	void AddClassReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
	{
		// The cast holds because this function is installed on class Class, whose instances are
		// UClass objects.
		UClass* Class = static_cast<UClass*>(InThis);
		Collector.AddReferencedObject(Class->ClassGeneratedBy, InThis);
		UObject::AddReferencedObjects(InThis, Collector);
	}

	// The result has neither class nor outer yet; MakeIntrinsicClasses sets both later. SuperClass
	// must already have been made, and is null only for Object.
	UClass* MakeIntrinsicClass(const TCHAR* Name, UClass* SuperClass, int32 Size, int32 Alignment,
		UClass::ClassConstructorType Constructor)
	{
		// The initializer is not passed to the constructor, yet it has to be in scope while the
		// object is constructed: it carries the name and flags. Class and outer are null because
		// neither exists at this point.
		FObjectInitializer Initializer(nullptr, nullptr, FName(Name), RF_Public | RF_MarkAsNative);
		UClass* NewClass = new UClass();
		NewClass->SetSuperStruct(SuperClass);
		NewClass->SetPropertiesSize(Size, Alignment);
		NewClass->ClassConstructor = Constructor;
		NewClass->ClassAddReferencedObjects = &UObject::AddReferencedObjects;
		NewClass->ClassFlags = CLASS_Native | CLASS_Intrinsic | CLASS_Constructed;
		return NewClass;
	}

	FIntrinsicClasses MakeIntrinsicClasses()
	{
		FIntrinsicClasses Classes;
		// Bases come before derived classes, because each call needs the pointer to its finished
		// super class.
		Classes.Object = MakeIntrinsicClass(TEXT("Object"), nullptr, int32(sizeof(UObject)), int32(alignof(UObject)),
			&UObject::__ConstructObject);
		Classes.Field = MakeIntrinsicClass(TEXT("Field"), Classes.Object, int32(sizeof(UField)), int32(alignof(UField)),
			&UField::__ConstructObject);
		Classes.Struct = MakeIntrinsicClass(TEXT("Struct"), Classes.Field, int32(sizeof(UStruct)),
			int32(alignof(UStruct)), &UStruct::__ConstructObject);
		Classes.Class = MakeIntrinsicClass(TEXT("Class"), Classes.Struct, int32(sizeof(UClass)), int32(alignof(UClass)),
			&UClass::__ConstructObject);
		Classes.PackageClass = MakeIntrinsicClass(TEXT("Package"), Classes.Object, int32(sizeof(UPackage)),
			int32(alignof(UPackage)), &UPackage::__ConstructObject);
		// Replaces the default reporter for class Class alone, so that a live generated class also
		// keeps its Blueprint alive.
		Classes.Class->ClassAddReferencedObjects = &AddClassReferencedObjects;
		{
			// The class of packages exists by now, so the package gets its class at once; a null
			// outer makes it top level. The inner block ends the initializer's life as soon as the
			// package is built.
			FObjectInitializer Initializer(Classes.PackageClass, nullptr, FName(TEXT("/Script/CoreUObject")),
				RF_Public);
			Classes.Package = new UPackage();
		}
		Classes.Package->AddToRoot();
		// Closes the circle: all five get Class as their class, so Class becomes an instance of
		// itself, and the package becomes their outer. Until this loop has run, GetClass and
		// GetOuter on them give null.
		for (UClass* Intrinsic : {Classes.Object, Classes.Field, Classes.Struct, Classes.Class, Classes.PackageClass})
		{
			FUObjectArrayAccess::SetClass(Intrinsic, Classes.Class);
			FUObjectArrayAccess::SetOuter(Intrinsic, Classes.Package);
		}
		return Classes;
	}

	const FIntrinsicClasses& GetIntrinsicClasses()
	{
		// The first caller builds the whole set, whichever class it asked for. Nothing run by
		// MakeIntrinsicClasses may ask for one of these classes through StaticClass, because
		// re-entering the initialization of a function static is undefined behavior.
		static const FIntrinsicClasses Classes = MakeIntrinsicClasses();
		return Classes;
	}

	// Keep this equal to the package name used in MakeIntrinsicClasses, so that types registered
	// by name join the package made by hand.
	constexpr const char* CoreUObjectPackageName = "/Script/CoreUObject";

	// T only selects the value operations. The caller must pass a Flags value and a CppType text
	// that describe the same type, as nothing here checks them against T. The initializers are
	// positional and follow the member order of FPropertyParams.
	template <typename T>
	UECodeGen_Private::FPropertyParams MakeMemberParams(const char* Name, UECodeGen_Private::EPropertyGenFlags Flags,
		int32 Offset, const char* CppType)
	{
		return UECodeGen_Private::FPropertyParams{Name,    Flags,   CPF_Edit | CPF_BlueprintVisible,
			Offset,  1,       GetPropertyValueOps<T>(),
			CppType, nullptr, nullptr,
			nullptr, nullptr, nullptr,
			nullptr, 0};
	}

	// Each T gets its own pair of statics, so every structure type is registered separately.
	template <typename T>
	UScriptStruct* ConstructBaseStructure(const char* Name, const UECodeGen_Private::FPropertyParams* const* Properties,
		int32 NumProperties)
	{
		static UScriptStruct* Registered = nullptr;
		// Filled from the arguments of the first call for this T; later arguments are ignored. The
		// pointers are kept, so names and property lists must have static lifetime, as the
		// literals and static arrays passed below do.
		static const UECodeGen_Private::FStructParams Params = {Name,
			CoreUObjectPackageName,
			nullptr,
			[]() -> UScriptStruct::ICppStructOps*
			{ return new UScriptStruct::TCppStructOps<T>(); },
			Properties,
			NumProperties,
			nullptr,
			0};
		// Runs on every call; the static Registered carries the structure from one call to the
		// next.
		UECodeGen_Private::ConstructUScriptStruct(Registered, Params);
		return Registered;
	}
}

// Asking for the package also builds the five classes, so it does not matter whether a package or
// a class is requested first.
UPackage* UObjectInternal::GetCoreUObjectPackage()
{
	return GetIntrinsicClasses().Package;
}

UClass* UObject::StaticClass()
{
	return GetIntrinsicClasses().Object;
}

UClass* UField::StaticClass()
{
	return GetIntrinsicClasses().Field;
}

UClass* UStruct::StaticClass()
{
	return GetIntrinsicClasses().Struct;
}

UClass* UClass::StaticClass()
{
	return GetIntrinsicClasses().Class;
}

UClass* UPackage::StaticClass()
{
	return GetIntrinsicClasses().PackageClass;
}

// These can use ordinary registration because class Class and the package come from
// GetIntrinsicClasses. The second argument must name the real C++ base, since casts and IsA depend
// on the super chain: UClassProperty reaches UObjectPropertyBase through UObjectProperty, which is
// how the garbage collector recognizes it as a reference.
IMPLEMENT_STANDIN_CLASS(UScriptStruct, UStruct, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UFunction, UStruct, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UEnum, UField, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UProperty, UField, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UNumericProperty, UProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UByteProperty, UNumericProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UInt8Property, UNumericProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UInt16Property, UNumericProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UUInt16Property, UNumericProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UIntProperty, UNumericProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UUInt32Property, UNumericProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UInt64Property, UNumericProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UUInt64Property, UNumericProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UFloatProperty, UNumericProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UDoubleProperty, UNumericProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UBoolProperty, UProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UNameProperty, UProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UStrProperty, UProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UTextProperty, UProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UObjectPropertyBase, UProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UObjectProperty, UObjectPropertyBase, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UClassProperty, UObjectProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UStructProperty, UProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UArrayProperty, UProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UMapProperty, UProperty, CoreUObjectPackageName, CLASS_None)
IMPLEMENT_STANDIN_CLASS(UEnumProperty, UProperty, CoreUObjectPackageName, CLASS_None)

UScriptStruct* TBaseStructure<FVector>::Get()
{
	using namespace UECodeGen_Private;
	// Static because the registered parameters keep pointers to it. offsetof takes the position
	// from the compiler, so it follows the actual layout of FVector.
	static const FPropertyParams X =
		MakeMemberParams<float>("X", EPropertyGenFlags::Float, int32(offsetof(FVector, X)), "float");
	static const FPropertyParams Y =
		MakeMemberParams<float>("Y", EPropertyGenFlags::Float, int32(offsetof(FVector, Y)), "float");
	static const FPropertyParams Z =
		MakeMemberParams<float>("Z", EPropertyGenFlags::Float, int32(offsetof(FVector, Z)), "float");
	static const FPropertyParams* const Properties[] = {&X, &Y, &Z};
	// The count comes from the array, so a further member only has to be added to the list.
	return ConstructBaseStructure<FVector>("Vector", Properties, int32(UE_ARRAY_COUNT(Properties)));
}

UScriptStruct* TBaseStructure<FQuat>::Get()
{
	using namespace UECodeGen_Private;
	static const FPropertyParams X =
		MakeMemberParams<float>("X", EPropertyGenFlags::Float, int32(offsetof(FQuat, X)), "float");
	static const FPropertyParams Y =
		MakeMemberParams<float>("Y", EPropertyGenFlags::Float, int32(offsetof(FQuat, Y)), "float");
	static const FPropertyParams Z =
		MakeMemberParams<float>("Z", EPropertyGenFlags::Float, int32(offsetof(FQuat, Z)), "float");
	static const FPropertyParams W =
		MakeMemberParams<float>("W", EPropertyGenFlags::Float, int32(offsetof(FQuat, W)), "float");
	// A member left out here would be invisible to reflection, although copies would still include
	// it, because they go through the native struct ops.
	static const FPropertyParams* const Properties[] = {&X, &Y, &Z, &W};
	return ConstructBaseStructure<FQuat>("Quat", Properties, int32(UE_ARRAY_COUNT(Properties)));
}

// Iterating over its properties yields nothing, but InitializeStruct, CopyScriptStruct and
// DestroyStruct still work, since they use the native ops when present.
UScriptStruct* TBaseStructure<FTransform>::Get()
{
	// Its members are private; the structure is known by size and struct ops only.
	return ConstructBaseStructure<FTransform>("Transform", nullptr, 0);
}

UScriptStruct* TBaseStructure<FGuid>::Get()
{
	using namespace UECodeGen_Private;
	// The template argument, the generation flag and the type text all say uint32 and must change
	// together.
	static const FPropertyParams A =
		MakeMemberParams<uint32>("A", EPropertyGenFlags::UInt32, int32(offsetof(FGuid, A)), "uint32");
	static const FPropertyParams B =
		MakeMemberParams<uint32>("B", EPropertyGenFlags::UInt32, int32(offsetof(FGuid, B)), "uint32");
	static const FPropertyParams C =
		MakeMemberParams<uint32>("C", EPropertyGenFlags::UInt32, int32(offsetof(FGuid, C)), "uint32");
	static const FPropertyParams D =
		MakeMemberParams<uint32>("D", EPropertyGenFlags::UInt32, int32(offsetof(FGuid, D)), "uint32");
	static const FPropertyParams* const Properties[] = {&A, &B, &C, &D};
	return ConstructBaseStructure<FGuid>("Guid", Properties, int32(UE_ARRAY_COUNT(Properties)));
}
