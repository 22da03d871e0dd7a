// The object system: construction, naming, reflection, enumerations, look-up, events and unregistration.

#include "CoreUObject.h"
#include "UObject/GeneratedCppIncludes.h"

#include <gtest/gtest.h>

#include <cstddef>

// Reflected members of classes with virtual functions are located with offsetof, as registration code does.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

using namespace UECodeGen_Private;

namespace
{
	// The look-up tests spell this path out in their own literals, so a change here has to be made
	// there too.
	constexpr const char* TestPackageName = "/Script/EngineObjectTest";

	/** A property table without type links; the caller sets the links its kind needs. */
	FPropertyParams MakeProperty(const char* Name, EPropertyGenFlags Flags, EPropertyFlags PropertyFlags, int32 Offset,
		const FPropertyValueOps* ValueOps, const char* CppType)
	{
		// The null links are filled in by the callers below: EnumFunc and Inner for the enum,
		// Inner for the array, StructFunc for the struct. Numeric and name properties need none.
		return FPropertyParams{Name, Flags, PropertyFlags, Offset, 1, ValueOps, CppType, nullptr, nullptr, nullptr, nullptr,
			nullptr, nullptr, 0};
	}
}

enum class ETestColor : uint8
{
	Red,
	Green,
	// The jump from 1 to 7 makes value and index differ: Blue has index 2. It also leaves 2 to 6
	// as values without a name, which the enumeration test relies on.
	Blue = 7,
};

// Builds the UEnum from static tables and keeps it in a function-local pointer that is handed to
// ConstructUEnum on every call. The tests compare the returned pointer, so repeated calls must
// yield the same object.
UEnum* StaticEnumTestColor()
{
	// Repeats the values of ETestColor by hand; the two have to be changed together.
	static const FEnumeratorParam Enumerators[] = {{"ETestColor::Red", 0}, {"ETestColor::Green", 1}, {"ETestColor::Blue", 7}};
	// A plain key belongs to the enumeration itself. A key with an enumerator's short name in
	// front, such as "Red.ToolTip", belongs to that enumerator and is what GetMetaData finds for
	// "ToolTip" with index 0.
	static const FMetaDataPairParam MetaData[] = {{"BlueprintType", "true"}, {"Red.ToolTip", "The first colour"}};
	// 3 and 2 are the lengths of the two tables above and must follow them, since a pointer
	// carries no length.
	static const FEnumParams Params = {"ETestColor", TestPackageName, "ETestColor", UEnum::ECppForm::EnumClass, Enumerators, 3,
		MetaData, 2};
	static UEnum* Enum = nullptr;
	ConstructUEnum(Enum, Params);
	return Enum;
}

// A small reflected struct, used on its own and as the type of UTestDerived::Pair. Its default of
// 2 for Second is read back through reflection, so changing it breaks the property test.
struct FTestPair
{
	DECLARE_STANDIN_STRUCT(FTestPair)

	int32 First = 1;
	float Second = 2.f;
};

// Describes both members by name, offset and value operations, then registers the struct. The
// offsets are relative to FTestPair, so a reader must pass the address of the struct, not of the
// object that contains it.
UScriptStruct* FTestPair::StaticStruct()
{
	static const FPropertyParams First = MakeProperty("First", EPropertyGenFlags::Int, CPF_None,
		int32(offsetof(FTestPair, First)), GetPropertyValueOps<int32>(), "int32");
	static const FPropertyParams Second = MakeProperty("Second", EPropertyGenFlags::Float, CPF_None,
		int32(offsetof(FTestPair, Second)), GetPropertyValueOps<float>(), "float");
	static const FPropertyParams* const Properties[] = {&First, &Second};
	// The lambda captures nothing and so converts to a plain function pointer, which lets the
	// operations object be created when the table is used. The 2 is the number of entries in
	// Properties.
	static const FStructParams Params = {"TestPair", TestPackageName, nullptr,
		[]() -> UScriptStruct::ICppStructOps* { return new UScriptStruct::TCppStructOps<FTestPair>(); }, Properties, 2, nullptr, 0};
	static UScriptStruct* Struct = nullptr;
	ConstructUScriptStruct(Struct, Params);
	return Struct;
}

// Records the result of GetClass() while the base constructor runs. In plain C++ the object is not
// yet a UTestDerived at that point, so the test can show that the class is set before any
// constructor body and does not depend on virtual dispatch.
class UTestBase : public UObject
{
	DECLARE_STANDIN_CLASS(UTestBase, UObject)

public:
	UTestBase() : ClassInBaseConstructor(GetClass())
	{
	}

	// Left out of the property table, so name look-up and iteration do not report it.
	UClass* ClassInBaseConstructor;
	int32 BaseValue = 7;
};

// The parameter block passed as void* between AddOne, ProcessEvent, execAddOne and script
// overrides. The offsets and size registered in UTestDerived::StaticClass come from this struct,
// so a new parameter needs a field here and an entry in AddOneProperties.
struct TestDerived_eventAddOne_Parms
{
	int32 Value;
	int32 ReturnValue;
};

// Holds one member for each property kind under test (integer, name, enum, array and struct) and
// one event. The order of the members is mirrored by the property table in StaticClass.
class UTestDerived : public UTestBase
{
	DECLARE_STANDIN_CLASS(UTestDerived, UTestBase)

public:
	UTestDerived() : ClassInDerivedConstructor(GetClass())
	{
	}

	UClass* ClassInDerivedConstructor;
	uint16 Small = 3;
	FName Label;
	ETestColor Color = ETestColor::Green;
	TArray<float> Samples;
	FTestPair Pair;

	/** An event: it goes through ProcessEvent, so a script override replaces AddOne_Implementation. */
	int32 AddOne(int32 Value)
	{
		TestDerived_eventAddOne_Parms Parms{Value, 0};
		// For AddOne(4) the block starts as {4, 0}. Without an override, execAddOne writes 5 into
		// ReturnValue, which is then returned. FindFunctionChecked asserts when the name is not
		// registered, so the text must match the function table.
		ProcessEvent(FindFunctionChecked(FName(TEXT("AddOne"))), &Parms);
		return Parms.ReturnValue;
	}
	// The native body, reached through execAddOne. Being virtual, it can also be replaced by a C++
	// subclass.
	virtual int32 AddOne_Implementation(int32 Value) { return Value + 1; }

	// The bridge from an untyped call to the typed method. Both casts are unchecked: Context must
	// be a UTestDerived and Parms must point to a block of the event's own type.
	static void execAddOne(UObject* Context, void* Parms)
	{
		TestDerived_eventAddOne_Parms& EventParms = *static_cast<TestDerived_eventAddOne_Parms*>(Parms);
		EventParms.ReturnValue = static_cast<UTestDerived*>(Context)->AddOne_Implementation(EventParms.Value);
	}
};

UClass* UTestBase::StaticClass()
{
	// The property test expects CPF_Edit on every member it looks up, this inherited one included.
	static const FPropertyParams BaseValue = MakeProperty("BaseValue", EPropertyGenFlags::Int, CPF_Edit,
		int32(offsetof(UTestBase, BaseValue)), GetPropertyValueOps<int32>(), "int32");
	static const FPropertyParams* const Properties[] = {&BaseValue};
	// The super class is given as a function, not as a pointer, so it can be obtained when this
	// class is constructed, whatever the order in which the StaticClass functions are first
	// called.
	static const FClassParams Params = {"TestBase", TestPackageName, &UObject::StaticClass, CLASS_None, int32(sizeof(UTestBase)),
		int32(alignof(UTestBase)), &UTestBase::__ConstructObject, nullptr, Properties, 1, nullptr, 0, nullptr, 0};
	static UClass* Class = nullptr;
	ConstructUClass(Class, Params);
	return Class;
}

// Builds the tables from the inside out, because outer entries hold the addresses of inner ones:
// element and underlying types first, then the properties, the event's parameters, the function
// and finally the class. Everything is static, so the pointers between the tables stay valid after
// the call.
UClass* UTestDerived::StaticClass()
{
	static const FPropertyParams Small = MakeProperty("Small", EPropertyGenFlags::UInt16, CPF_Edit,
		int32(offsetof(UTestDerived, Small)), GetPropertyValueOps<uint16>(), "uint16");
	static const FPropertyParams Label = MakeProperty("Label", EPropertyGenFlags::Name, CPF_Edit,
		int32(offsetof(UTestDerived, Label)), GetPropertyValueOps<FName>(), "FName");
	// Describes how the enum value is stored. Its offset is 0 because it covers the same bytes as
	// the enum property that owns it.
	static const FPropertyParams ColorUnderlying = MakeProperty("UnderlyingType", EPropertyGenFlags::Byte, CPF_None, 0,
		GetPropertyValueOps<uint8>(), "uint8");
	// Calling the lambda at once lets the table be const although two links are set after
	// MakeProperty returns.
	static const FPropertyParams Color = []() {
		FPropertyParams Params = MakeProperty("Color", EPropertyGenFlags::Enum, CPF_Edit, int32(offsetof(UTestDerived, Color)),
			GetPropertyValueOps<ETestColor>(), "ETestColor");
		Params.EnumFunc = &StaticEnumTestColor;
		Params.Inner = &ColorUnderlying;
		return Params;
	}();
	// Describes one element of the array, so its offset is counted from the start of the element
	// and is 0.
	static const FPropertyParams SamplesInner = MakeProperty("Samples", EPropertyGenFlags::Float, CPF_None, 0,
		GetPropertyValueOps<float>(), "float");
	static const FPropertyParams Samples = []() {
		FPropertyParams Params = MakeProperty("Samples", EPropertyGenFlags::Array, CPF_Edit,
			int32(offsetof(UTestDerived, Samples)), GetPropertyValueOps<TArray<float>>(), "TArray<float>");
		Params.Inner = &SamplesInner;
		return Params;
	}();
	static const FPropertyParams Pair = []() {
		FPropertyParams Params = MakeProperty("Pair", EPropertyGenFlags::Struct, CPF_Edit, int32(offsetof(UTestDerived, Pair)),
			GetPropertyValueOps<FTestPair>(), "FTestPair");
		// Passing the function defers the look-up of the struct; the test expects the finished
		// property to point to the same object that StaticStruct returns.
		Params.StructFunc = &FTestPair::StaticStruct;
		return Params;
	}();
	// Iteration follows this order, and the property test compares it name by name. A new entry
	// also changes the count of 5 passed to FClassParams.
	static const FPropertyParams* const Properties[] = {&Small, &Label, &Color, &Samples, &Pair};

	// Offsets of parameters are measured inside the parameter block, not inside the class.
	static const FPropertyParams Value = MakeProperty("Value", EPropertyGenFlags::Int, CPF_Parm,
		int32(offsetof(TestDerived_eventAddOne_Parms, Value)), GetPropertyValueOps<int32>(), "int32");
	// CPF_ReturnParm singles this entry out as the result; GetReturnProperty and ReturnValueOffset
	// are checked against it. It still counts as a parameter, so NumParms is 2.
	static const FPropertyParams ReturnValue = MakeProperty("ReturnValue", EPropertyGenFlags::Int,
		CPF_Parm | CPF_OutParm | CPF_ReturnParm, int32(offsetof(TestDerived_eventAddOne_Parms, ReturnValue)),
		GetPropertyValueOps<int32>(), "int32");
	static const FPropertyParams* const AddOneProperties[] = {&Value, &ReturnValue};
	static const FMetaDataPairParam AddOneMetaData[] = {{"Category", "Test"}};
	// Size and alignment are taken from the block itself, so they follow any change to it. The
	// trailing 2 and 1 are the lengths of the parameter and metadata tables.
	static const FFunctionParams AddOne = {"AddOne", FUNC_Native | FUNC_Event | FUNC_Public | FUNC_BlueprintEvent,
		&UTestDerived::execAddOne, int32(sizeof(TestDerived_eventAddOne_Parms)), int32(alignof(TestDerived_eventAddOne_Parms)),
		AddOneProperties, 2, AddOneMetaData, 1};
	static const FFunctionParams* const Functions[] = {&AddOne};

	static const FMetaDataPairParam MetaData[] = {{"BlueprintType", "true"}, {"IsBlueprintBase", "true"}};
	// The counts 5, 1 and 2 belong to the properties, functions and metadata, each following its
	// table.
	static const FClassParams Params = {"TestDerived", TestPackageName, &UTestBase::StaticClass, CLASS_None,
		int32(sizeof(UTestDerived)), int32(alignof(UTestDerived)), &UTestDerived::__ConstructObject, nullptr, Properties, 5,
		Functions, 1, MetaData, 2};
	static UClass* Class = nullptr;
	ConstructUClass(Class, Params);
	return Class;
}

/** A class whose registration the tests remove and make again, as a library unload and reload would. */
class UTestDisposable : public UObject
{
	DECLARE_STANDIN_CLASS(UTestDisposable, UObject)

public:
	// Both counters cover every instance, the class default object included. They are reset at the
	// start of the unregister test, since they last for the whole process.
	static int32 NumBeginDestroy;
	static int32 NumDestructed;

	~UTestDisposable() override { ++NumDestructed; }
	void BeginDestroy() override
	{
		// Counted before the call is passed on; an override of BeginDestroy must still call the
		// base version.
		++NumBeginDestroy;
		Super::BeginDestroy();
	}
};

int32 UTestDisposable::NumBeginDestroy = 0;
int32 UTestDisposable::NumDestructed = 0;
// Kept outside StaticClass, unlike the pointers of the other types, so the test can set it to null
// after unregistering and have the class constructed anew.
UClass* GDisposableClass = nullptr;

// Constructs into the global pointer. The class has no properties, functions or metadata, hence
// the null tables with a count of 0.
UClass* UTestDisposable::StaticClass()
{
	static const FClassParams Params = {"TestDisposable", TestPackageName, &UObject::StaticClass, CLASS_None,
		int32(sizeof(UTestDisposable)), int32(alignof(UTestDisposable)), &UTestDisposable::__ConstructObject, nullptr, nullptr,
		0, nullptr, 0, nullptr, 0};
	ConstructUClass(GDisposableClass, Params);
	return GDisposableClass;
}

// Covers the types that describe other types. Each class must itself be an instance of UClass,
// have the expected super class, live in the core package and be found both by short name and by
// full path.
TEST(Object, IntrinsicTypesAreRegisteredInCoreUObject)
{
	struct FCase
	{
		UClass* Class;
		const TCHAR* Name;
		UClass* Super;
	};
	const FCase Cases[] = {
		{UObject::StaticClass(), TEXT("Object"), nullptr},
		{UField::StaticClass(), TEXT("Field"), UObject::StaticClass()},
		{UStruct::StaticClass(), TEXT("Struct"), UField::StaticClass()},
		{UClass::StaticClass(), TEXT("Class"), UStruct::StaticClass()},
		{UPackage::StaticClass(), TEXT("Package"), UObject::StaticClass()},
		{UScriptStruct::StaticClass(), TEXT("ScriptStruct"), UStruct::StaticClass()},
		{UFunction::StaticClass(), TEXT("Function"), UStruct::StaticClass()},
		{UEnum::StaticClass(), TEXT("Enum"), UField::StaticClass()},
		{UProperty::StaticClass(), TEXT("Property"), UField::StaticClass()},
		{UUInt16Property::StaticClass(), TEXT("UInt16Property"), UNumericProperty::StaticClass()},
		{UNameProperty::StaticClass(), TEXT("NameProperty"), UProperty::StaticClass()},
		{UClassProperty::StaticClass(), TEXT("ClassProperty"), UObjectProperty::StaticClass()},
	};
	UPackage* CorePackage = FindPackage(nullptr, TEXT("/Script/CoreUObject"));
	ASSERT_NE(CorePackage, nullptr);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_NE(Case.Class, nullptr);
		EXPECT_EQ(Case.Class->GetClass(), UClass::StaticClass());
		EXPECT_EQ(Case.Class->GetName(), Case.Name);
		EXPECT_EQ(Case.Class->GetSuperClass(), Case.Super);
		EXPECT_EQ(Case.Class->GetOuter(), CorePackage);
		EXPECT_EQ(StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, Case.Name, true), Case.Class);
		EXPECT_EQ(
			StaticFindObject(UClass::StaticClass(), nullptr, *(FString(TEXT("/Script/CoreUObject.")) + Case.Name)),
			Case.Class);
	}
	EXPECT_EQ(CorePackage->GetClass(), UPackage::StaticClass());
	// The object returned by StaticClass() is a UClass, and UClass derives from UStruct, so the
	// check holds for the class object, not for UObject itself.
	EXPECT_TRUE(UObject::StaticClass()->IsA<UStruct>());
}

TEST(Object, NewObjectNamesClassAndDefaults)
{
	UTestDerived* First = NewObject<UTestDerived>();
	UTestDerived* Second = NewObject<UTestDerived>();
	UPackage* Transient = GetTransientPackage();
	EXPECT_EQ(Transient->GetName(), TEXT("/Engine/Transient"));
	EXPECT_TRUE(Transient->IsRooted());
	EXPECT_EQ(First->GetOuter(), Transient);

	// Unnamed objects are "<ClassName>_<N>", numbered in creation order.
	EXPECT_EQ(First->GetFName().GetPlainNameString(), TEXT("TestDerived"));
	// The stored number is one higher than the printed one, so it is converted first: a stored 1
	// prints as "TestDerived_0".
	EXPECT_EQ(First->GetName(),
		FString::Printf(TEXT("TestDerived_%d"), NAME_INTERNAL_TO_EXTERNAL(First->GetFName().GetNumber())));
	// Holds only while no other unnamed UTestDerived is created between the two calls above.
	EXPECT_EQ(Second->GetFName().GetNumber(), First->GetFName().GetNumber() + 1);
	EXPECT_EQ(First->GetPathName(), FString(TEXT("/Engine/Transient.")) + First->GetName());

	// The class is known to every constructor, the base's included.
	EXPECT_EQ(First->GetClass(), UTestDerived::StaticClass());
	EXPECT_EQ(First->ClassInBaseConstructor, UTestDerived::StaticClass());
	EXPECT_EQ(First->ClassInDerivedConstructor, UTestDerived::StaticClass());
	EXPECT_TRUE(First->IsA<UTestBase>());
	EXPECT_EQ(Cast<UTestBase>(First), First);
	// The object really is a UTestBase, so the cast down yields null instead of a wrongly typed
	// pointer.
	EXPECT_EQ(Cast<UTestDerived>(NewObject<UTestBase>()), nullptr);

	UObject* Default = UTestDerived::StaticClass()->GetDefaultObject();
	ASSERT_NE(Default, nullptr);
	// Asking again must return the same default object, not build another.
	EXPECT_EQ(UTestDerived::StaticClass()->GetDefaultObject(), Default);
	EXPECT_TRUE(Default->HasAnyFlags(RF_ClassDefaultObject));
	EXPECT_TRUE(Default->IsTemplate());
	EXPECT_EQ(Default->GetName(), TEXT("Default__TestDerived"));
	EXPECT_FALSE(First->HasAnyFlags(RF_ClassDefaultObject));
}

TEST(Object, StaticFindObjectMatchesNameOuterAndClass)
{
	// The name has to stay unique within the transient package: creating a second object with the
	// same name and outer asserts, as the last test shows.
	UTestDerived* Named = NewObject<UTestDerived>(GetTransientPackage(), FName(TEXT("FindMe")));
	UEnum* Enum = StaticEnumTestColor();
	struct FCase
	{
		const TCHAR* Label;
		UClass* Class;
		UObject* Outer;
		const TCHAR* Name;
		bool bExactClass;
		UObject* Expected;
	};
	// A null outer with a plain name finds top-level objects such as packages only, while a
	// "Package.Name" path works with a null outer or ANY_PACKAGE. With bExactClass set, the enum
	// is not found as a UField; without it, the base class matches. Names ignore case, as
	// "etestcolor" shows.
	const FCase Cases[] = {
		{TEXT("enum in any package"), UEnum::StaticClass(), ANY_PACKAGE, TEXT("ETestColor"), true, Enum},
		{TEXT("enum by path"), UEnum::StaticClass(), nullptr, TEXT("/Script/EngineObjectTest.ETestColor"), false, Enum},
		{TEXT("enum by path in any package"), UEnum::StaticClass(), ANY_PACKAGE,
		TEXT("/Script/EngineObjectTest.ETestColor"), true, Enum},
		{TEXT("exact class mismatch"), UField::StaticClass(), ANY_PACKAGE, TEXT("ETestColor"), true, nullptr},
		{TEXT("base class matches"), UField::StaticClass(), ANY_PACKAGE, TEXT("ETestColor"), false, Enum},
		{TEXT("other class"), UClass::StaticClass(), ANY_PACKAGE, TEXT("ETestColor"), false, nullptr},
		{TEXT("no class filter"), nullptr, ANY_PACKAGE, TEXT("etestcolor"), false, Enum},
		{TEXT("wrong outer"), UEnum::StaticClass(), GetTransientPackage(), TEXT("ETestColor"), false, nullptr},
		{TEXT("top level only without outer"), UEnum::StaticClass(), nullptr, TEXT("ETestColor"), false, nullptr},
		{TEXT("unknown package"), UEnum::StaticClass(), nullptr, TEXT("/Script/Nowhere.ETestColor"), false, nullptr},
		{TEXT("unknown name"), nullptr, ANY_PACKAGE, TEXT("NoObjectHasThisName"), false, nullptr},
		{TEXT("empty name"), nullptr, ANY_PACKAGE, TEXT(""), false, nullptr},
		{TEXT("object in its outer"), UTestBase::StaticClass(), GetTransientPackage(), TEXT("FindMe"), false, Named},
		{TEXT("object by path"), UTestDerived::StaticClass(), nullptr, TEXT("/Engine/Transient.FindMe"), true, Named},
		{TEXT("package"), UPackage::StaticClass(), nullptr, TEXT("/Script/EngineObjectTest"), true, Enum->GetOuter()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Label);
		EXPECT_EQ(StaticFindObject(Case.Class, Case.Outer, Case.Name, Case.bExactClass), Case.Expected);
	}
	EXPECT_EQ(FindObject<UEnum>(ANY_PACKAGE, TEXT("ETestColor"), true), Enum);

	// While a package is being saved a lookup is fatal, as in the engine, whatever it would find.
	EXPECT_DEATH(
		{
			GIsSavingPackage = true;
			FindObject<UEnum>(ANY_PACKAGE, TEXT("ETestColor"), true);
		},
		"called while a package is being saved");
	EXPECT_FALSE(GIsSavingPackage) << "the death test ran in a child process";
}

TEST(Object, EnumNamesValuesAndMetaData)
{
	UEnum* Enum = StaticEnumTestColor();
	EXPECT_EQ(Enum->GetClass(), UEnum::StaticClass());
	EXPECT_EQ(Enum->GetName(), TEXT("ETestColor"));
	EXPECT_EQ(Enum->CppType, TEXT("ETestColor"));
	EXPECT_EQ(Enum->GetCppForm(), UEnum::ECppForm::EnumClass);
	EXPECT_EQ(Enum->NumEnums(), 3);
	// One above the highest value, 7, although no such enumerator was registered and NumEnums
	// stays 3.
	EXPECT_EQ(Enum->GetMaxEnumValue(), 8);

	struct FCase
	{
		int64 Value;
		const TCHAR* FullName;
		const TCHAR* ShortName;
		int32 Index;
	};
	const FCase Cases[] = {
		{0, TEXT("ETestColor::Red"), TEXT("Red"), 0},
		{1, TEXT("ETestColor::Green"), TEXT("Green"), 1},
		{7, TEXT("ETestColor::Blue"), TEXT("Blue"), 2},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.FullName);
		EXPECT_EQ(Enum->GetNameByValue(Case.Value).ToString(), Case.FullName);
		EXPECT_EQ(Enum->GetNameStringByValue(Case.Value), Case.ShortName);
		EXPECT_EQ(Enum->GetIndexByValue(Case.Value), Case.Index);
		EXPECT_EQ(Enum->GetValueByIndex(Case.Index), Case.Value);
		EXPECT_EQ(Enum->GetValueByName(FName(Case.FullName)), Case.Value);
		EXPECT_EQ(Enum->GetValueByName(FName(Case.ShortName)), Case.Value);
	}
	// 2 lies in the gap before Blue, -1 is below the range, and 8 is the reported maximum, which
	// still has no name.
	for (const int64 Unknown : {int64(2), int64(-1), int64(8)})
	{
		EXPECT_TRUE(Enum->GetNameByValue(Unknown).IsNone());
		EXPECT_EQ(Enum->GetNameStringByValue(Unknown), TEXT(""));
		EXPECT_EQ(Enum->GetIndexByValue(Unknown), INDEX_NONE);
	}
	// INDEX_NONE is -1, so this result cannot be told apart from an enumerator whose value is -1.
	EXPECT_EQ(Enum->GetValueByName(FName(TEXT("Purple"))), INDEX_NONE);

	EXPECT_EQ(Enum->GetMetaData(TEXT("BlueprintType")), TEXT("true"));
	EXPECT_EQ(Enum->GetMetaData(TEXT("ToolTip"), 0), TEXT("The first colour"));
	EXPECT_TRUE(Enum->HasMetaData(TEXT("ToolTip"), 0));
	EXPECT_FALSE(Enum->HasMetaData(TEXT("ToolTip"), 1));
	EXPECT_EQ(Enum->GetMetaData(TEXT("ToolTip"), 1), TEXT(""));
	// Index 2 selects Blue, so the entry is stored as "Blue.DisplayName". The enum is shared by
	// the whole process and keeps this entry after the test.
	Enum->SetMetaData(TEXT("DisplayName"), TEXT("Azure"), 2);
	EXPECT_EQ(Enum->GetMetaData(TEXT("Blue.DisplayName")), TEXT("Azure"));
	EXPECT_EQ(Enum->GetMetaData(TEXT("NoSuchKey")), TEXT(""));
}

TEST(Object, PropertiesLocateMembersInDeclarationOrder)
{
	UClass* Class = UTestDerived::StaticClass();
	UTestDerived* Object = NewObject<UTestDerived>();
	struct FCase
	{
		const TCHAR* Name;
		// The member's real address, which the address computed from the registered offset must
		// equal.
		void* Member;
		UClass* PropertyClass;
		const TCHAR* CppType;
	};
	const FCase Cases[] = {
		{TEXT("Small"), &Object->Small, UUInt16Property::StaticClass(), TEXT("uint16")},
		{TEXT("Label"), &Object->Label, UNameProperty::StaticClass(), TEXT("FName")},
		{TEXT("Color"), &Object->Color, UEnumProperty::StaticClass(), TEXT("ETestColor")},
		{TEXT("Samples"), &Object->Samples, UArrayProperty::StaticClass(), TEXT("TArray<float>")},
		{TEXT("Pair"), &Object->Pair, UStructProperty::StaticClass(), TEXT("FTestPair")},
		{TEXT("BaseValue"), &Object->BaseValue, UIntProperty::StaticClass(), TEXT("int32")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UProperty* Property = Class->FindPropertyByName(FName(Case.Name));
		ASSERT_NE(Property, nullptr);
		EXPECT_EQ(Property->GetClass(), Case.PropertyClass);
		EXPECT_EQ(Property->ContainerPtrToValuePtr<void>(Object), Case.Member);
		EXPECT_EQ(Property->GetCPPType(), Case.CppType);
		EXPECT_TRUE(Property->HasAnyPropertyFlags(CPF_Edit));
	}
	*Class->FindPropertyByName(FName(TEXT("Small")))->ContainerPtrToValuePtr<uint16>(Object) = 0xBEEF;
	// The write went through reflection. 0xBEEF sets the top bit of the uint16, so a signed or
	// single-byte access would not read back the same.
	EXPECT_EQ(Object->Small, 0xBEEF);
	EXPECT_EQ(Class->FindPropertyByName(FName(TEXT("Missing"))), nullptr);

	TArray<FString> Own;
	// Visits only the class's own properties, which leaves out BaseValue.
	for (TFieldIterator<UProperty> It(Class, EFieldIteratorFlags::ExcludeSuper); It; ++It)
	{
		Own.Add(It->GetName());
	}
	EXPECT_EQ(Own, (TArray<FString>{TEXT("Small"), TEXT("Label"), TEXT("Color"), TEXT("Samples"), TEXT("Pair")}));
	TArray<FString> All;
	// By default the walk goes on into the super class after the class's own properties, so
	// BaseValue comes last.
	for (TFieldIterator<UProperty> It(Class); It; ++It)
	{
		All.Add(It->GetName());
		// GetStruct names the type that declares the current property, which for BaseValue is
		// UTestBase.
		EXPECT_EQ(It.GetStruct(), It->GetName() == TEXT("BaseValue") ? Class->GetSuperStruct() : Class) << *It->GetName();
	}
	EXPECT_EQ(All, (TArray<FString>{TEXT("Small"), TEXT("Label"), TEXT("Color"), TEXT("Samples"), TEXT("Pair"),
		TEXT("BaseValue")}));

	UEnumProperty* Color = CastChecked<UEnumProperty>(Class->FindPropertyByName(FName(TEXT("Color"))));
	EXPECT_EQ(Color->Enum, StaticEnumTestColor());
	EXPECT_TRUE(Color->UnderlyingProp->IsA<UByteProperty>());
	EXPECT_TRUE(
		CastChecked<UArrayProperty>(Class->FindPropertyByName(FName(TEXT("Samples"))))->Inner->IsA<UFloatProperty>());

	UScriptStruct* PairStruct = CastChecked<UStructProperty>(Class->FindPropertyByName(FName(TEXT("Pair"))))->Struct;
	ASSERT_EQ(PairStruct, FTestPair::StaticStruct());
	EXPECT_EQ(PairStruct->GetStructureSize(), int32(sizeof(FTestPair)));
	// The container is the Pair member, not Object, because Second was registered with its offset
	// inside FTestPair.
	EXPECT_EQ(*PairStruct->FindPropertyByName(FName(TEXT("Second")))->ContainerPtrToValuePtr<float>(&Object->Pair),
		2.f);
	EXPECT_EQ(Class->GetMetaData(TEXT("IsBlueprintBase")), TEXT("true"));
}

TEST(Object, BaseStructuresDescribeMathTypes)
{
	struct FCase
	{
		UScriptStruct* Struct;
		const TCHAR* Name;
		int32 Size;
		int32 NumProperties;
	};
	// Transform is registered with its size and operations but no properties, so its members
	// cannot be reached by name.
	const FCase Cases[] = {
		{TBaseStructure<FVector>::Get(), TEXT("Vector"), int32(sizeof(FVector)), 3},
		{TBaseStructure<FQuat>::Get(), TEXT("Quat"), int32(sizeof(FQuat)), 4},
		{TBaseStructure<FTransform>::Get(), TEXT("Transform"), int32(sizeof(FTransform)), 0},
		{TBaseStructure<FGuid>::Get(), TEXT("Guid"), int32(sizeof(FGuid)), 4},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_NE(Case.Struct, nullptr);
		EXPECT_EQ(Case.Struct->GetName(), Case.Name);
		EXPECT_EQ(Case.Struct->GetOuter()->GetName(), TEXT("/Script/CoreUObject"));
		EXPECT_EQ(Case.Struct->GetStructureSize(), Case.Size);
		EXPECT_NE(Case.Struct->GetCppStructOps(), nullptr);
		EXPECT_EQ(Case.Struct->GetOwnProperties().Num(), Case.NumProperties);
		EXPECT_EQ(StaticFindObject(UScriptStruct::StaticClass(), ANY_PACKAGE, Case.Name, true), Case.Struct);
	}
	const FQuat Source(1.f, 2.f, 3.f, 4.f);
	FQuat Copy(0.f, 0.f, 0.f, 1.f);
	// Copies through the registered operations. Z starts at 0 in Copy and is 3 in Source, so the
	// check below fails if nothing was copied.
	TBaseStructure<FQuat>::Get()->CopyScriptStruct(&Copy, &Source);
	EXPECT_EQ(*TBaseStructure<FQuat>::Get()->FindPropertyByName(FName(TEXT("Z")))->ContainerPtrToValuePtr<float>(&Copy),
		3.f);
}

// Follows one event through a native class, a script class with an override and a child of that
// script class, then removes the override. The call always starts at UTestDerived::AddOne; only
// the class of the object decides which body fills in the result.
TEST(Object, ProcessEventRunsScriptOverrideElseNativeFunction)
{
	UFunction* Function = UTestDerived::StaticClass()->FindFunctionByName(FName(TEXT("AddOne")));
	ASSERT_NE(Function, nullptr);
	EXPECT_EQ(Function->GetOuterUClass(), UTestDerived::StaticClass());
	EXPECT_EQ(Function->NumParms, 2);
	EXPECT_EQ(Function->ParmsSize, sizeof(TestDerived_eventAddOne_Parms));
	EXPECT_EQ(Function->ReturnValueOffset, offsetof(TestDerived_eventAddOne_Parms, ReturnValue));
	EXPECT_EQ(Function->GetReturnProperty()->GetName(), TEXT("ReturnValue"));
	EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_BlueprintEvent));
	EXPECT_EQ(Function->GetMetaData(TEXT("Category")), TEXT("Test"));

	UClass* ScriptClass = NewObject<UClass>(GetTransientPackage(), FName(TEXT("TestDerivedScript")));
	// Makes the empty class a child of UTestDerived; the test then creates instances of it that
	// run the native constructors and report ScriptClass as their class.
	ScriptClass->InitializeDerivedClass(UTestDerived::StaticClass());
	// Works on the same parameter block as the native version, so an input of 4 gives 40 instead
	// of 5.
	auto TimesTen = [](UObject* Context, void* Parms) {
		TestDerived_eventAddOne_Parms& EventParms = *static_cast<TestDerived_eventAddOne_Parms*>(Parms);
		EventParms.ReturnValue = EventParms.Value * 10;
	};
	ScriptClass->SetScriptOverride(FName(TEXT("AddOne")), TimesTen);
	UClass* ScriptChildClass = NewObject<UClass>(GetTransientPackage(), FName(TEXT("TestDerivedScriptChild")));
	// Sets no override of its own; the one on its parent must be found through the class chain.
	ScriptChildClass->InitializeDerivedClass(ScriptClass);

	UTestDerived* Native = NewObject<UTestDerived>();
	UTestDerived* Scripted = NewObject<UTestDerived>(GetTransientPackage(), ScriptClass);
	UTestDerived* ScriptedChild = NewObject<UTestDerived>(GetTransientPackage(), ScriptChildClass);
	EXPECT_EQ(Scripted->GetClass(), ScriptClass);
	EXPECT_EQ(Scripted->ClassInDerivedConstructor, ScriptClass);
	EXPECT_TRUE(Scripted->IsA<UTestDerived>());
	EXPECT_TRUE(ScriptClass->HasAnyClassFlags(CLASS_CompiledFromBlueprint));
	// The override does not replace the UFunction: look-up still returns the native one, and the
	// choice is made when the event is processed.
	EXPECT_EQ(Scripted->FindFunction(FName(TEXT("AddOne"))), Function);

	EXPECT_EQ(Native->AddOne(4), 5);
	EXPECT_EQ(Scripted->AddOne(4), 40);
	EXPECT_EQ(ScriptedChild->AddOne(4), 40);

	// An override on a class above the one that declares the event does not apply.
	auto MinusOne = [](UObject*, void* Parms) { static_cast<TestDerived_eventAddOne_Parms*>(Parms)->ReturnValue = -1; };
	UTestBase::StaticClass()->SetScriptOverride(FName(TEXT("AddOne")), MinusOne);
	EXPECT_EQ(Native->AddOne(4), 5);
	// UTestBase's class is shared with the other tests, so the override must not stay behind.
	UTestBase::StaticClass()->RemoveScriptOverride(FName(TEXT("AddOne")));

	ScriptClass->RemoveScriptOverride(FName(TEXT("AddOne")));
	// Without the override, the same object falls back to the native body.
	EXPECT_EQ(Scripted->AddOne(4), 5);
}

TEST(Object, UnregisterTypesDestroysInstancesDefaultsAndTheType)
{
	UTestDisposable::NumBeginDestroy = 0;
	UTestDisposable::NumDestructed = 0;
	// Weak pointers declared outside the block, so they can be queried after the objects are gone
	// without keeping them alive.
	FWeakObjectPtr Instance;
	FWeakObjectPtr Inner;
	FWeakObjectPtr Type;
	FWeakObjectPtr Bystander;
	{
		// Holds the registration for this block. Its destructor unregisters the type at the
		// closing brace, so the counts after the block show what that destroyed.
		FRegisterCompiledInTypes Registration({[]() -> UField* { return UTestDisposable::StaticClass(); }});
		UTestDisposable* Object = NewObject<UTestDisposable>();
		// Rooting must not save an object whose class is being removed.
		Object->AddToRoot();
		Instance = Object;
		// Belongs to a class that stays registered, but has the doomed object as its outer and
		// must go with it. Bystander has the same class and a different outer, and must survive.
		Inner = NewObject<UTestBase>(Object);
		Type = GDisposableClass;
		Bystander = NewObject<UTestBase>();
		// Also brings the default object into being, which the count of 2 after the block
		// includes.
		ASSERT_NE(GDisposableClass->GetDefaultObject(), nullptr);
		// The default object is not counted as a live instance.
		EXPECT_EQ(GetNumLiveObjects(GDisposableClass), 1);
		EXPECT_EQ(UTestDisposable::NumDestructed, 0);
	}
	// One for the rooted instance and one for the class default object.
	EXPECT_EQ(UTestDisposable::NumBeginDestroy, 2);
	EXPECT_EQ(UTestDisposable::NumDestructed, 2);
	EXPECT_FALSE(Instance.IsValid());
	EXPECT_FALSE(Inner.IsValid());
	EXPECT_FALSE(Type.IsValid());
	EXPECT_TRUE(Bystander.IsValid());
	EXPECT_EQ(StaticFindObject(nullptr, ANY_PACKAGE, TEXT("TestDisposable")), nullptr);
	EXPECT_EQ(StaticFindObject(nullptr, ANY_PACKAGE, TEXT("Default__TestDisposable")), nullptr);

	// Registering again (a reloaded library) makes a new, working type.
	GDisposableClass = nullptr;
	UClass* Reloaded = UTestDisposable::StaticClass();
	ASSERT_NE(Reloaded, nullptr);
	EXPECT_EQ(StaticFindObject(UClass::StaticClass(), ANY_PACKAGE, TEXT("TestDisposable")), Reloaded);
	EXPECT_TRUE(NewObject<UTestDisposable>()->IsA(Reloaded));
	UnregisterTypes({Reloaded});
	GDisposableClass = nullptr;
	// Only one more than before: this time GetDefaultObject was not called, so the new instance is
	// the only addition.
	EXPECT_EQ(UTestDisposable::NumDestructed, 3);
}

TEST(ObjectDeathTest, ProgrammingErrorsAssert)
{
	// Occupies the name, so the second NewObject below, with the same outer and name, has to fail.
	UTestDerived* Object = NewObject<UTestDerived>(GetTransientPackage(), FName(TEXT("Taken")));
	EXPECT_DEATH(Object->FindFunctionChecked(FName(TEXT("NoSuchEvent"))), "NoSuchEvent");
	EXPECT_DEATH(NewObject<UTestDerived>(GetTransientPackage(), FName(TEXT("Taken"))), "Taken already exists");
	// No object is being constructed here, so there is no current initializer to return, and the
	// message points to NewObject.
	EXPECT_DEATH(FObjectInitializer::Get(), "NewObject");
}
