// The header tool: what the code it generates registers and does, and the headers it refuses.

#include "CoreUObject.h"
#include "HeaderParser.h"
#include "ReflectionFixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
	constexpr const char* FixturePackage = "/Script/HeaderToolFixture";
	// The value expected under ModuleRelativePath, relative to the module's directory.
	constexpr const char* FixtureHeaderPath = "Public/ReflectionFixture.h";

	// Copies the metadata into a sorted map, so that a comparison does not depend on the order of
	// registration. Comparing whole maps also catches surplus keys, which looking up single keys
	// would miss.
	std::map<std::string, std::string> MetaDataOf(const UField* Field)
	{
		std::map<std::string, std::string> Result;
		for (const TPair<FName, FString>& Pair : Field->GetMetaDataMap())
		{
			Result[std::string(*Pair.Key.ToString())] = std::string(*Pair.Value);
		}
		return Result;
	}

	// Keeps the order in which the properties are registered, because the callers check that order
	// too.
	std::vector<std::string> PropertyNames(const UStruct* Struct)
	{
		std::vector<std::string> Names;
		for (UProperty* Property : Struct->GetOwnProperties())
		{
			Names.push_back(std::string(*Property->GetName()));
		}
		return Names;
	}

	/** The object of that class and name in the package, looked up as the engine does by path. */
	UObject* FindInPackage(UClass* Class, const TCHAR* PackageName, const TCHAR* Name)
	{
		// A missing package gives null instead of a wider search. The unload test depends on this
		// both before the library is loaded and after it is gone.
		UPackage* Package = FindPackage(nullptr, PackageName);
		return Package ? StaticFindObject(Class, Package, Name, true) : nullptr;
	}

	// Looks only at the structure's own properties and returns null for an unknown name. Several
	// callers use the result at once, so a misspelt name shows up there as a crash and not as a
	// failed expectation.
	UProperty* FindOwnProperty(const UStruct* Struct, const char* Name)
	{
		for (UProperty* Property : Struct->GetOwnProperties())
		{
			if (Property->GetName() == Name)
			{
				return Property;
			}
		}
		return nullptr;
	}

	/** A parameter block laid out by a function's reflected properties, constructed and destroyed through them. */
	class FParameterBlock
	{
	public:
		// Storage is larger than the parameters by alignof(std::max_align_t), which leaves
		// std::align room to move the start of the block.
		explicit FParameterBlock(const UFunction* InFunction)
			: Function(InFunction), Storage(size_t(InFunction->ParmsSize) + alignof(std::max_align_t))
		{
			void* Raw = Storage.data();
			size_t Space = Storage.size();
			// Moves the start up to the function's alignment. If the buffer began 4 bytes past an
			// 8-byte boundary, the block would start 4 bytes further in. The result would be null
			// only if the block no longer fitted, which the spare bytes rule out for alignments up
			// to that of max_align_t.
			Memory = std::align(size_t(Function->GetMinAlignment()), Function->ParmsSize, Raw, Space);
			// The storage is raw bytes until here. Strings and maps must be constructed before Get
			// hands out references to them or a function assigns to them.
			for (UProperty* Property : Function->GetOwnProperties())
			{
				Property->InitializeValue_InContainer(Memory);
			}
		}
		~FParameterBlock()
		{
			// Runs before the member Storage is freed, so the parameters are still there to be
			// destroyed.
			for (UProperty* Property : Function->GetOwnProperties())
			{
				Property->DestroyValue_InContainer(Memory);
			}
		}
		template <typename T>
		T& Get(const char* Name)
		{
			UProperty* Property = FindOwnProperty(Function, Name);
			// T has to be the parameter's exact C++ type. Only the name is checked; the type is
			// taken on the caller's word.
			check(Property != nullptr);
			return *Property->ContainerPtrToValuePtr<T>(Memory);
		}
		void* Data() const { return Memory; }

	private:
		const UFunction* Function;
		std::vector<unsigned char> Storage;
		void* Memory = nullptr;
	};
}

TEST(HeaderTool, RegistersEnumerationsWithQualifiedNamesAndMetadata)
{
	UEnum* Mode = StaticEnum<EFixtureMode>();
	ASSERT_NE(Mode, nullptr);
	// The generated accessor and a search by path must lead to one and the same object.
	EXPECT_EQ(FindInPackage(UEnum::StaticClass(), FixturePackage, TEXT("EFixtureMode")), Mode);
	EXPECT_EQ(Mode->GetOuter()->GetName(), FixturePackage);
	EXPECT_EQ(Mode->CppType, TEXT("EFixtureMode"));
	EXPECT_EQ(Mode->GetCppForm(), UEnum::ECppForm::EnumClass);
	// Last is set to 7 explicitly, so the values are 0, 1 and 7 and differ from the indices 0, 1
	// and 2.
	ASSERT_EQ(Mode->NumEnums(), 3);
	// Enumerators of an enum class are registered with the enumeration's name in front; the plain
	// enumeration below keeps the bare FL_Ten.
	EXPECT_EQ(Mode->GetNameByValue(0), FName(TEXT("EFixtureMode::First")));
	EXPECT_EQ(Mode->GetNameByValue(1), FName(TEXT("EFixtureMode::Second")));
	EXPECT_EQ(Mode->GetNameByValue(7), FName(TEXT("EFixtureMode::Last")));
	// Keys that begin with an enumerator's name belong to that enumerator, the others to the
	// enumeration as a whole.
	const std::map<std::string, std::string> ExpectedModeMetaData = {
		{"BlueprintType", "true"},
		{"Comment", "/** Modes of the fixture. */"},
		{"ToolTip", "Modes of the fixture."},
		{"ModuleRelativePath", FixtureHeaderPath},
		{"First.Comment", "// The first mode"},
		{"First.ToolTip", "The first mode"},
		{"Second.Comment", "/** The second mode */"},
		{"Second.ToolTip", "The second mode"},
		{"Second.DisplayName", "Second Mode"},
		// A comment after an enumerator on its own line describes nothing; UMETA gives Last its tool tip.
		{"Last.ToolTip", "Explicit tool tip"},
	};
	EXPECT_EQ(MetaDataOf(Mode), ExpectedModeMetaData);

	UEnum* Legacy = StaticEnum<EFixtureLegacy>();
	ASSERT_NE(Legacy, nullptr);
	EXPECT_EQ(Legacy->GetCppForm(), UEnum::ECppForm::Regular);
	EXPECT_EQ(Legacy->GetNameByValue(10), FName(TEXT("FL_Ten")));
	// The second entry, at index 1, holds the explicit value 10.
	EXPECT_EQ(Legacy->GetValueByIndex(1), 10);
}

TEST(HeaderTool, RegistersStructureFieldsInOrderWithTypesAndOffsets)
{
	UScriptStruct* Struct = FFixtureStruct::StaticStruct();
	ASSERT_NE(Struct, nullptr);
	// The reflected name goes without the F of the C++ name.
	EXPECT_EQ(Struct->GetName(), TEXT("FixtureStruct"));
	EXPECT_EQ(Struct->GetOuter()->GetName(), FixturePackage);
	EXPECT_EQ(Struct->GetStructureSize(), int32(sizeof(FFixtureStruct)));
	// The comment is kept word for word, while the tool tip loses the comment markers and the
	// leading asterisks but keeps the line break.
	const std::map<std::string, std::string> ExpectedMetaData = {
		{"Comment", "/**\n * One member of each kind of property.\n * Both lines are kept.\n */"},
		{"ToolTip", "One member of each kind of property.\nBoth lines are kept."},
		{"ModuleRelativePath", FixtureHeaderPath},
	};
	EXPECT_EQ(MetaDataOf(Struct), ExpectedMetaData);

	// What one member should look like after registration; offset and size come from the compiler.
	struct FCase
	{
		const char* Name;
		UClass* PropertyClass;
		const char* CppType;
		size_t Offset;
		size_t Size;
	};
	// In the order of declaration, because the loop pairs entries and properties by index. Using
	// offsetof and sizeof sets the generated layout against the real one. Note that Legacy,
	// wrapped in TEnumAsByte, is a byte property, while the enum class in Mode is an enum
	// property.
	const FCase Cases[] = {
		{"Byte", UByteProperty::StaticClass(), "uint8", offsetof(FFixtureStruct, Byte), sizeof(uint8)},
		{"SmallInt", UInt8Property::StaticClass(), "int8", offsetof(FFixtureStruct, SmallInt), sizeof(int8)},
		{"ShortInt", UInt16Property::StaticClass(), "int16", offsetof(FFixtureStruct, ShortInt), sizeof(int16)},
		{"ShortUnsigned", UUInt16Property::StaticClass(), "uint16", offsetof(FFixtureStruct, ShortUnsigned), sizeof(uint16)},
		{"Int", UIntProperty::StaticClass(), "int32", offsetof(FFixtureStruct, Int), sizeof(int32)},
		{"Unsigned", UUInt32Property::StaticClass(), "uint32", offsetof(FFixtureStruct, Unsigned), sizeof(uint32)},
		{"LongInt", UInt64Property::StaticClass(), "int64", offsetof(FFixtureStruct, LongInt), sizeof(int64)},
		{"LongUnsigned", UUInt64Property::StaticClass(), "uint64", offsetof(FFixtureStruct, LongUnsigned), sizeof(uint64)},
		{"Single", UFloatProperty::StaticClass(), "float", offsetof(FFixtureStruct, Single), sizeof(float)},
		{"Double", UDoubleProperty::StaticClass(), "double", offsetof(FFixtureStruct, Double), sizeof(double)},
		{"bFlag", UBoolProperty::StaticClass(), "bool", offsetof(FFixtureStruct, bFlag), sizeof(bool)},
		{"Name", UNameProperty::StaticClass(), "FName", offsetof(FFixtureStruct, Name), sizeof(FName)},
		{"String", UStrProperty::StaticClass(), "FString", offsetof(FFixtureStruct, String), sizeof(FString)},
		{"Text", UTextProperty::StaticClass(), "FText", offsetof(FFixtureStruct, Text), sizeof(FText)},
		{"Object", UObjectProperty::StaticClass(), "UObject*", offsetof(FFixtureStruct, Object), sizeof(UObject*)},
		{"Class", UClassProperty::StaticClass(), "TSubclassOf<UObject>", offsetof(FFixtureStruct, Class), sizeof(TSubclassOf<UObject>)},
		{"Vector", UStructProperty::StaticClass(), "FVector", offsetof(FFixtureStruct, Vector), sizeof(FVector)},
		{"Inner", UStructProperty::StaticClass(), "FFixtureInner", offsetof(FFixtureStruct, Inner), sizeof(FFixtureInner)},
		{"Rotations", UArrayProperty::StaticClass(), "TArray<FQuat>", offsetof(FFixtureStruct, Rotations), sizeof(TArray<FQuat>)},
		{"Curves", UMapProperty::StaticClass(), "TMap<FName,float>", offsetof(FFixtureStruct, Curves), sizeof(TMap<FName, float>)},
		{"Legacy", UByteProperty::StaticClass(), "TEnumAsByte<EFixtureLegacy>", offsetof(FFixtureStruct, Legacy), sizeof(uint8)},
		{"Mode", UEnumProperty::StaticClass(), "EFixtureMode", offsetof(FFixtureStruct, Mode), sizeof(EFixtureMode)},
	};
	const TArray<UProperty*>& Properties = Struct->GetOwnProperties();
	// Must stop the test on a mismatch, since the loop below indexes Cases by the number of
	// properties.
	ASSERT_EQ(Properties.Num(), int32(std::size(Cases)));
	for (int32 Index = 0; Index < Properties.Num(); ++Index)
	{
		const FCase& Case = Cases[Index];
		const UProperty* Property = Properties[Index];
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Property->GetName(), Case.Name);
		EXPECT_EQ(Property->GetClass(), Case.PropertyClass);
		EXPECT_EQ(Property->CppTypeName, Case.CppType);
		EXPECT_EQ(Property->GetOffset_ForInternal(), int32(Case.Offset));
		EXPECT_EQ(Property->ElementSize, int32(Case.Size));
		// Structure members are public by default, and an empty UPROPERTY() adds no flags of its
		// own.
		EXPECT_EQ(Property->PropertyFlags, CPF_NativeAccessSpecifierPublic);
		// These members have no comment and no specifiers, so the header path is the only entry.
		// The parentheses keep the commas inside the map from splitting the macro's arguments.
		EXPECT_EQ(MetaDataOf(Property), (std::map<std::string, std::string>{{"ModuleRelativePath", FixtureHeaderPath}}));
	}

	// The property class alone does not say what a member refers to, so the links to classes,
	// structures, enumerations and element types are checked one by one from here.
	EXPECT_EQ(Cast<UObjectProperty>(FindOwnProperty(Struct, "Object"))->PropertyClass, UObject::StaticClass());
	EXPECT_EQ(Cast<UClassProperty>(FindOwnProperty(Struct, "Class"))->MetaClass, UObject::StaticClass());
	// FVector is an engine structure and must link to the engine's own description, unlike
	// FFixtureInner below, which the fixture registers itself.
	EXPECT_EQ(Cast<UStructProperty>(FindOwnProperty(Struct, "Vector"))->Struct, TBaseStructure<FVector>::Get());
	EXPECT_EQ(Cast<UStructProperty>(FindOwnProperty(Struct, "Inner"))->Struct, FFixtureInner::StaticStruct());
	const UArrayProperty* Rotations = Cast<UArrayProperty>(FindOwnProperty(Struct, "Rotations"));
	ASSERT_NE(Cast<UStructProperty>(Rotations->Inner), nullptr);
	EXPECT_EQ(Cast<UStructProperty>(Rotations->Inner)->Struct, TBaseStructure<FQuat>::Get());
	const UMapProperty* Curves = Cast<UMapProperty>(FindOwnProperty(Struct, "Curves"));
	EXPECT_NE(Cast<UNameProperty>(Curves->KeyProp), nullptr);
	EXPECT_NE(Cast<UFloatProperty>(Curves->ValueProp), nullptr);
	// The byte property still knows its enumeration, which sets it apart from the plain uint8
	// member Byte.
	EXPECT_EQ(Cast<UByteProperty>(FindOwnProperty(Struct, "Legacy"))->Enum, StaticEnum<EFixtureLegacy>());
	const UEnumProperty* Mode = Cast<UEnumProperty>(FindOwnProperty(Struct, "Mode"));
	EXPECT_EQ(Mode->Enum, StaticEnum<EFixtureMode>());
	// EFixtureMode is declared with uint8 beneath it, hence a byte property for the stored number.
	EXPECT_NE(Cast<UByteProperty>(Mode->UnderlyingProp), nullptr);

	// The structure's operations are those of the C++ type: a reflected copy carries containers and texts across.
	FFixtureStruct Source;
	Source.Curves.Add(FName(TEXT("Blink")), 0.5f);
	Source.Text = FText::FromString(TEXT("Shown"));
	Source.Mode = EFixtureMode::Last;
	FFixtureStruct Copy;
	// The map owns memory, so copying plain bytes would leave both structures with the same
	// storage. The copy has to go through the C++ type's own assignment.
	Struct->CopyScriptStruct(&Copy, &Source);
	// Stops here if the entry is missing, because the next line dereferences the result.
	ASSERT_NE(Copy.Curves.Find(FName(TEXT("Blink"))), nullptr);
	EXPECT_EQ(*Copy.Curves.Find(FName(TEXT("Blink"))), 0.5f);
	EXPECT_EQ(Copy.Text.ToString(), TEXT("Shown"));
	EXPECT_EQ(Copy.Mode, EFixtureMode::Last);
}

TEST(HeaderTool, RegistersClassesWithFlagsAndMetadata)
{
	// Flags holds only what the class's own specifiers should set, not everything the finished
	// class carries.
	struct FCase
	{
		UClass* Class;
		const char* Name;
		UClass* Super;
		EClassFlags Flags;
		std::map<std::string, std::string> MetaData;
	};
	// Blueprintable turns into two entries, BlueprintType and IsBlueprintBase, and
	// NotBlueprintable into IsBlueprintBase "false". UFixtureObject has no comment above it, so
	// neither Comment nor ToolTip is expected there.
	const FCase Cases[] = {
		{UFixtureObject::StaticClass(), "FixtureObject", UObject::StaticClass(), CLASS_None,
			{{"BlueprintType", "true"}, {"IsBlueprintBase", "true"}, {"ClassGroupNames", "Fixture"}, {"ShortTooltip", "A fixture"},
				{"IncludePath", "ReflectionFixture.h"}, {"ModuleRelativePath", FixtureHeaderPath}}},
		{UFixtureChild::StaticClass(), "FixtureChild", UFixtureObject::StaticClass(), CLASS_Transient,
			{{"IsBlueprintBase", "false"}, {"Comment", "/** A class that takes the constructor of GENERATED_UCLASS_BODY and derives from another reflected class. */"},
				{"ToolTip", "A class that takes the constructor of GENERATED_UCLASS_BODY and derives from another reflected class."},
				{"IncludePath", "ReflectionFixture.h"}, {"ModuleRelativePath", FixtureHeaderPath}}},
	};
	// Limits the comparison to these three flags, since registration sets others such as
	// CLASS_Native, which is checked separately. UFixtureChild, for example, must show
	// CLASS_Transient and neither of the other two.
	const EClassFlags Specified = CLASS_Abstract | CLASS_Transient | CLASS_MinimalAPI;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_NE(Case.Class, nullptr);
		EXPECT_EQ(Case.Class->GetName(), Case.Name);
		EXPECT_EQ(Case.Class->GetOuter()->GetName(), FixturePackage);
		EXPECT_EQ(FindInPackage(UClass::StaticClass(), FixturePackage, Case.Name), Case.Class);
		EXPECT_EQ(Case.Class->GetSuperClass(), Case.Super);
		EXPECT_TRUE(Case.Class->HasAnyClassFlags(CLASS_Native));
		EXPECT_EQ(Case.Class->ClassFlags & Specified, Case.Flags);
		EXPECT_EQ(MetaDataOf(Case.Class), Case.MetaData);
	}
	// The size is that of the whole C++ object, including members like NotReflected that have no
	// property.
	EXPECT_EQ(UFixtureObject::StaticClass()->GetPropertiesSize(), int32(sizeof(UFixtureObject)));
	EXPECT_EQ(UFixtureChild::StaticClass()->GetPropertiesSize(), int32(sizeof(UFixtureChild)));

	UClass* Class = UFixtureObject::StaticClass();
	// Members without UPROPERTY are missing from the list, as is the marker that stands inside the
	// Text string.
	EXPECT_EQ(PropertyNames(Class), (std::vector<std::string>{"Count", "Label", "Points"}));
	// The three flags follow the access sections of the class: public, protected and private.
	EXPECT_EQ(FindOwnProperty(Class, "Count")->PropertyFlags, CPF_NativeAccessSpecifierPublic);
	EXPECT_EQ(FindOwnProperty(Class, "Label")->PropertyFlags, CPF_NativeAccessSpecifierProtected);
	EXPECT_EQ(FindOwnProperty(Class, "Points")->PropertyFlags, CPF_NativeAccessSpecifierPrivate);
	EXPECT_EQ(MetaDataOf(FindOwnProperty(Class, "Count")),
		(std::map<std::string, std::string>{{"ClampMin", "0"}, {"ModuleRelativePath", FixtureHeaderPath}}));
	EXPECT_EQ(Cast<UObjectProperty>(FindOwnProperty(UFixtureChild::StaticClass(), "Sibling"))->PropertyClass, UFixtureObject::StaticClass());

	// Protected and private members are found where the C++ object keeps them.
	UFixtureObject* Object = NewObject<UFixtureObject>();
	*FindOwnProperty(Class, "Count")->ContainerPtrToValuePtr<int32>(Object) = 12;
	*FindOwnProperty(Class, "Label")->ContainerPtrToValuePtr<FString>(Object) = TEXT("Relabelled");
	// Changes the private array in place through the reflected offset, which a wrong offset would
	// turn into a write to some other member.
	FindOwnProperty(Class, "Points")->ContainerPtrToValuePtr<TArray<FVector>>(Object)->Add(FVector(1.f, 2.f, 3.f));
	// Read back through the C++ accessors, so that the reflected route and the compiled one must
	// meet in the same memory.
	EXPECT_EQ(Object->GetCount(), 12);
	EXPECT_EQ(Object->GetLabel(), TEXT("Relabelled"));
	ASSERT_EQ(Object->GetPoints().Num(), 1);
	EXPECT_EQ(Object->GetPoints()[0].Z, 3.f);
}

TEST(HeaderTool, RegistersFunctionsWithParametersFlagsAndMetadata)
{
	struct FParameter
	{
		const char* Name;
		UClass* PropertyClass;
		EPropertyFlags Flags;
	};
	// The parameter list includes the return value, which is registered as a last parameter named
	// ReturnValue.
	struct FCase
	{
		UClass* Class;
		const char* Name;
		EFunctionFlags Flags;
		std::vector<FParameter> Parameters;
		std::map<std::string, std::string> MetaData;
	};
	const EPropertyFlags Public = CPF_NativeAccessSpecifierPublic;
	// A return value is marked as a parameter and as the return, but not as an out parameter. That
	// is why MakeLabel and GetCount go without FUNC_HasOutParms.
	const EPropertyFlags Result = CPF_Parm | CPF_ReturnParm | Public;
	// A non-const reference counts as an out parameter and gives its function FUNC_HasOutParms. A
	// const reference, like Source, is marked reference and const only. Values is an out parameter
	// as well as an input, which its UPARAM(ref) marks in the header.
	const FCase Cases[] = {
		{UFixtureObject::StaticClass(), "MakeLabel", FUNC_Native | FUNC_Public | FUNC_Event | FUNC_BlueprintEvent | FUNC_Const,
			{{"Prefix", UNameProperty::StaticClass(), CPF_Parm | Public}, {"ReturnValue", UNameProperty::StaticClass(), Result}},
			{{"Category", "Fixture|Events"}, {"Comment", "/** Joins Prefix and the object's label. */"}, {"ToolTip", "Joins Prefix and the object's label."},
				{"ModuleRelativePath", FixtureHeaderPath}}},
		{UFixtureObject::StaticClass(), "ScaleValues", FUNC_Native | FUNC_Public | FUNC_Event | FUNC_BlueprintEvent | FUNC_HasOutParms,
			{{"Values", UMapProperty::StaticClass(), CPF_Parm | CPF_OutParm | CPF_ReferenceParm | Public}, {"Factor", UFloatProperty::StaticClass(), CPF_Parm | Public},
				{"ReturnValue", UIntProperty::StaticClass(), Result}},
			{{"Category", "Fixture"},
				{"Comment", "/**\n * Multiplies every value of Values by Factor, in place.\n * Returns how many values there were.\n */"},
				{"ToolTip", "Multiplies every value of Values by Factor, in place.\nReturns how many values there were."},
				{"ModuleRelativePath", FixtureHeaderPath}}},
		{UFixtureObject::StaticClass(), "RepeatText", FUNC_Native | FUNC_Static | FUNC_Public | FUNC_BlueprintCallable | FUNC_HasOutParms,
			{{"Source", UStrProperty::StaticClass(), CPF_Parm | CPF_ReferenceParm | CPF_ConstParm | Public}, {"Count", UIntProperty::StaticClass(), CPF_Parm | Public},
				{"Result", UStrProperty::StaticClass(), CPF_Parm | CPF_OutParm | CPF_ReferenceParm | Public}},
			{{"Category", "Fixture"}, {"DisplayName", "Repeat Fixture Text"}, {"Keywords", "fixture repeat"},
				{"Comment", "/** Repeats Source Count times: \"ab\", 2 gives \"abab\". */"}, {"ToolTip", "Repeats Source Count times: \"ab\", 2 gives \"abab\"."},
				{"ModuleRelativePath", FixtureHeaderPath}}},
		{UFixtureObject::StaticClass(), "GetCount", FUNC_Native | FUNC_Public | FUNC_BlueprintCallable | FUNC_Const,
			{{"ReturnValue", UIntProperty::StaticClass(), Result}}, {{"Category", "Fixture"}, {"ModuleRelativePath", FixtureHeaderPath}}},
	};
	std::vector<std::string> FunctionNames;
	for (UFunction* Function : UFixtureObject::StaticClass()->GetOwnFunctions())
	{
		FunctionNames.push_back(std::string(*Function->GetName()));
	}
	// Only functions marked UFUNCTION appear, in order of declaration; ScaleValues_Implementation,
	// GetLabel and GetPoints are left out.
	EXPECT_EQ(FunctionNames, (std::vector<std::string>{"MakeLabel", "ScaleValues", "RepeatText", "GetCount"}));

	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UFunction* Function = Case.Class->FindFunctionByName(FName(Case.Name), false);
		ASSERT_NE(Function, nullptr);
		EXPECT_EQ(Function->FunctionFlags, Case.Flags);
		EXPECT_EQ(MetaDataOf(Function), Case.MetaData);
		// The loop below indexes the function's properties by the expected parameters, so the
		// counts have to agree first.
		ASSERT_EQ(Function->GetOwnProperties().Num(), int32(Case.Parameters.size()));
		// The first free byte after the parameters seen so far.
		int32 End = 0;
		for (size_t Index = 0; Index < Case.Parameters.size(); ++Index)
		{
			const UProperty* Property = Function->GetOwnProperties()[int32(Index)];
			SCOPED_TRACE(Case.Parameters[Index].Name);
			EXPECT_EQ(Property->GetName(), Case.Parameters[Index].Name);
			EXPECT_EQ(Property->GetClass(), Case.Parameters[Index].PropertyClass);
			EXPECT_EQ(Property->PropertyFlags, Case.Parameters[Index].Flags);
			// Parameters follow each other in declaration order inside the block.
			EXPECT_GE(Property->GetOffset_ForInternal(), End);
			// A parameter at offset 8 with size 4 moves End to 12. The next may start at 12 or,
			// after padding, later, but not earlier, as the two would then overlap.
			End = Property->GetOffset_ForInternal() + Property->GetSize();
		}
		// The last parameter, the return value if there is one, must still lie within the block.
		EXPECT_LE(End, int32(Function->ParmsSize));
	}
	const UProperty* Source = FindOwnProperty(UFixtureObject::StaticClass()->FindFunctionByName(FName(TEXT("RepeatText"))), "Source");
	// The const of the C++ declaration also survives as metadata on the parameter.
	EXPECT_EQ(MetaDataOf(Source), (std::map<std::string, std::string>{{"NativeConst", ""}}));
}

TEST(HeaderTool, ReflectedFunctionsRunThroughTheirParameterBlocks)
{
	UFunction* RepeatText = UFixtureObject::StaticClass()->FindFunctionByName(FName(TEXT("RepeatText")));
	ASSERT_NE(RepeatText, nullptr);
	{
		// Source, Count and Result all live in this block; the function reads its inputs there and
		// leaves its output there.
		FParameterBlock Block(RepeatText);
		Block.Get<FString>("Source") = TEXT("ab");
		Block.Get<int32>("Count") = 3;
		// RepeatText is static, so there is no object to pass.
		RepeatText->Invoke(nullptr, Block.Data());
		// Result is an out parameter and is read from the block after the call: "ab" three times
		// gives "ababab".
		EXPECT_EQ(Block.Get<FString>("Result"), TEXT("ababab"));
	}

	UFixtureObject* Object = NewObject<UFixtureObject>();
	Object->Count = 5;
	UFunction* GetCount = Object->FindFunctionChecked(FName(TEXT("GetCount")));
	FParameterBlock Block(GetCount);
	// Unlike the static function, this one needs its object and is called through ProcessEvent,
	// which leaves the answer in the ReturnValue slot.
	Object->ProcessEvent(GetCount, Block.Data());
	EXPECT_EQ(Block.Get<int32>("ReturnValue"), 5);
}

TEST(HeaderTool, NativeEventRunsImplementationUnlessScriptClassOverridesIt)
{
	// Stands for a class written in script: it is derived at run time from the native fixture and
	// has no C++ type of its own.
	UClass* ScriptClass = NewObject<UClass>(GetTransientPackage(), FName(TEXT("FixtureObjectScript")));
	ScriptClass->InitializeDerivedClass(UFixtureObject::StaticClass());
	// The overrides see the parameter block through the reflected parameters, as a script would.
	ScriptClass->SetScriptOverride(FName(TEXT("MakeLabel")), [](UObject* Context, void* Parms) {
		const UFunction* Function = Context->FindFunctionChecked(FName(TEXT("MakeLabel")));
		// Finds the parameter by name and offset inside the untyped block, so the override depends
		// on what was registered and on no C++ parameter structure.
		const FName Prefix = *FindOwnProperty(Function, "Prefix")->ContainerPtrToValuePtr<FName>(Parms);
		*FindOwnProperty(Function, "ReturnValue")->ContainerPtrToValuePtr<FName>(Parms) = FName(*(Prefix.ToString() + TEXT("_script")));
	});
	// Adds an entry and leaves the existing ones alone, so that its effect differs from the native
	// scaling in both the map and the result.
	ScriptClass->SetScriptOverride(FName(TEXT("ScaleValues")), [](UObject* Context, void* Parms) {
		const UFunction* Function = Context->FindFunctionChecked(FName(TEXT("ScaleValues")));
		const float Factor = *FindOwnProperty(Function, "Factor")->ContainerPtrToValuePtr<float>(Parms);
		FindOwnProperty(Function, "Values")->ContainerPtrToValuePtr<TMap<FName, float>>(Parms)->Add(FName(TEXT("Added")), Factor);
		*FindOwnProperty(Function, "ReturnValue")->ContainerPtrToValuePtr<int32>(Parms) = 99;
	});

	// Two objects with the same C++ type and different reflected classes: only the second may
	// reach the overrides.
	UFixtureObject* Native = NewObject<UFixtureObject>();
	UFixtureObject* Scripted = NewObject<UFixtureObject>(GetTransientPackage(), ScriptClass);

	// The native body joins "P", a colon and the default label "Fixture {label}".
	EXPECT_EQ(Native->MakeLabel(FName(TEXT("P"))), FName(TEXT("P:Fixture {label}")));
	EXPECT_EQ(Scripted->MakeLabel(FName(TEXT("P"))), FName(TEXT("P_script")));

	TMap<FName, float> NativeValues;
	NativeValues.Add(FName(TEXT("A")), 1.f);
	NativeValues.Add(FName(TEXT("B")), 2.f);
	// Two entries are scaled and counted: B goes from 2 to 6.
	EXPECT_EQ(Native->ScaleValues(NativeValues, 3.f), 2);
	EXPECT_EQ(*NativeValues.Find(FName(TEXT("B"))), 6.f);

	// The in/out map goes into the block and comes back with what the override left in it.
	TMap<FName, float> ScriptValues;
	ScriptValues.Add(FName(TEXT("A")), 1.f);
	// The native body would return 1 for this one-entry map, so 99 can only come from the
	// override.
	EXPECT_EQ(Scripted->ScaleValues(ScriptValues, 4.f), 99);
	EXPECT_EQ(ScriptValues.Num(), 2);
	// Still 1, where the native body would have made it 4. The native implementation did not run
	// in addition to the override.
	EXPECT_EQ(*ScriptValues.Find(FName(TEXT("A"))), 1.f);
	ASSERT_NE(ScriptValues.Find(FName(TEXT("Added"))), nullptr);
	EXPECT_EQ(*ScriptValues.Find(FName(TEXT("Added"))), 4.f);

	// The same object goes back to the native body, so the override is looked up on each call and
	// not fixed when the object is made.
	ScriptClass->RemoveScriptOverride(FName(TEXT("MakeLabel")));
	EXPECT_EQ(Scripted->MakeLabel(FName(TEXT("P"))), FName(TEXT("P:Fixture {label}")));
	ScriptClass->RemoveScriptOverride(FName(TEXT("ScaleValues")));
}

TEST(HeaderTool, LibraryRegistersItsTypesOnLoadAndRemovesThemOnUnload)
{
	const TCHAR* Package = TEXT("/Script/HeaderToolUnloadFixture");
	const TCHAR* Name = TEXT("UnloadFixtureObject");
	// If the types were registered already, finding them after dlopen would prove nothing.
	ASSERT_EQ(FindInPackage(UClass::StaticClass(), Package, Name), nullptr);
	// Nothing is called in the library between this line and the search below, so registration has
	// to happen while it is being loaded. RTLD_NOW resolves all symbols at once, which makes a
	// missing one fail here and not at some later call.
	void* Library = dlopen(OSTREL_UNLOAD_FIXTURE_PATH, RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(Library, nullptr) << dlerror();

	UClass* Class = Cast<UClass>(FindInPackage(UClass::StaticClass(), Package, Name));
	ASSERT_NE(Class, nullptr);
	EXPECT_EQ(PropertyNames(Class), (std::vector<std::string>{"Value"}));
	// Created as a plain UObject because the test has no declaration of the library's type. The
	// weak pointer allows a look at the instance after it is gone.
	FWeakObjectPtr Instance(NewObject<UObject>(GetTransientPackage(), Class));
	EXPECT_TRUE(Instance.IsValid());

	// Class must not be used after this line: the library's types are expected to go with it.
	ASSERT_EQ(dlclose(Library), 0);
	EXPECT_EQ(FindInPackage(UClass::StaticClass(), Package, Name), nullptr);
	// The instance has to go too, because the code of its class, destructor included, leaves
	// memory with the library.
	EXPECT_FALSE(Instance.IsValid());
}

namespace
{
	struct FToolRun
	{
		// Stays at -1 when the tool could not be started, which differs from the 1 that a refusal
		// should give.
		int ExitCode = -1;
		std::string Output;
	};

	/** Runs the header tool on one header of a throw-away module and collects what it prints. */
	FToolRun RunHeaderTool(const std::filesystem::path& ModuleDir, const std::filesystem::path& Header)
	{
		// The paths are in single quotes because the test's directory names contain spaces; a
		// single quote in one of them would end the quoting. popen passes on only standard output,
		// so 2>&1 sends the error messages down the same pipe.
		const std::string Command = std::string("'") + OSTREL_HEADER_TOOL_PATH + "' --module Bad --module-dir '" + ModuleDir.string() + "' --output '" +
			(ModuleDir / "Generated").string() + "' '" + Header.string() + "' 2>&1";
		FToolRun Run;
		FILE* Pipe = popen(Command.c_str(), "r");
		if (Pipe == nullptr)
		{
			return Run;
		}
		char Buffer[512];
		// A line of more than 511 characters arrives in several pieces, which the appending joins
		// again. Reading to the end before pclose also keeps the tool from blocking on a full
		// pipe.
		while (fgets(Buffer, sizeof(Buffer), Pipe) != nullptr)
		{
			Run.Output += Buffer;
		}
		const int Status = pclose(Pipe);
		// A tool killed by a signal has no exit code and is reported as -1, so a crash is not
		// taken for a refusal.
		Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
		return Run;
	}
}

TEST(HeaderTool, RefusesUnsupportedConstructsWithFileAndLine)
{
	// One faulty header. Description also names the directory the header is written to, so it must
	// be unique and usable as a path.
	struct FCase
	{
		const char* Description;
		const char* Body;
		// Counted in the written file, with the two leading lines included. In the first case "int
		// Count;" is the sixth line of Body, hence 8.
		int Line;
		// Only a part of the expected message, so the wording around it may differ.
		const char* Message;
	};
	// Every header starts with two lines: "#pragma once" and the generated include.
	const FCase Cases[] = {
		{"unsupported property type", "UCLASS()\nclass UBad : public UObject\n{\n\tGENERATED_BODY()\n\tUPROPERTY()\n\tint Count;\n};\n", 8,
			"unsupported type 'int'"},
		{"unsupported container", "USTRUCT()\nstruct FBad\n{\n\tGENERATED_BODY()\n\tUPROPERTY()\n\tTSet<FName> Names;\n};\n", 8,
			"unsupported template type 'TSet'"},
		{"unknown enumeration", "USTRUCT()\nstruct FBad\n{\n\tGENERATED_BODY()\n\tUPROPERTY()\n\tEUnknown Mode;\n};\n", 8,
			"unsupported type 'EUnknown'"},
		{"pointer to a structure", "USTRUCT()\nstruct FBad\n{\n\tGENERATED_BODY()\n\tUPROPERTY()\n\tFVector* Where;\n};\n", 8,
			"pointers to 'FVector' are not supported"},
		{"unknown class specifier", "UCLASS(Blueprintable, Placeable)\nclass UBad : public UObject\n{\n\tGENERATED_BODY()\n};\n", 3,
			"unknown class specifier 'Placeable'"},
		{"unknown property specifier", "UCLASS()\nclass UBad : public UObject\n{\n\tGENERATED_BODY()\n\tUPROPERTY(Replicated)\n\tint32 Count;\n};\n", 7,
			"unknown property specifier 'Replicated'"},
		{"specifier of another marker", "UENUM(Transient)\nenum class EBad : uint8\n{\n\tA\n};\n", 3, "specifier 'Transient' cannot be used in UENUM(...)"},
		{"value for a flag specifier", "UCLASS(Transient = true)\nclass UBad : public UObject\n{\n\tGENERATED_BODY()\n};\n", 3,
			"specifier 'Transient' of UCLASS takes no value"},
		{"specifier without its value", "UCLASS()\nclass UBad : public UObject\n{\n\tGENERATED_BODY()\n\tUFUNCTION(Category)\n\tvoid Run();\n};\n", 7,
			"specifier 'Category' of UFUNCTION needs a value"},
		{"specifier given twice", "UCLASS(Transient, transient)\nclass UBad : public UObject\n{\n\tGENERATED_BODY()\n};\n", 3,
			"specifier 'transient' is given twice"},
		{"missing GENERATED_BODY", "UCLASS()\nclass UBad : public UObject\n{\n\tUPROPERTY()\n\tint32 Count;\n};\n", 3,
			"class UBad has no GENERATED_BODY()"},
		{"nested reflected type", "UCLASS()\nclass UBad : public UObject\n{\n\tGENERATED_BODY()\n\tUSTRUCT()\n\tstruct FInner\n\t{\n\t};\n};\n", 7,
			"reflected types cannot be nested"},
		{"property outside a reflected type", "class FPlain\n{\n\tUPROPERTY()\n\tint32 Count;\n};\n", 5,
			"'UPROPERTY' is only allowed inside a reflected class or structure"},
		{"conditional property", "UCLASS()\nclass UBad : public UObject\n{\n\tGENERATED_BODY()\n#if WITH_EDITOR\n\tUPROPERTY()\n\tint32 Count;\n#endif\n};\n", 8,
			"reflected declarations cannot be conditional"},
		{"virtual native event", "UCLASS()\nclass UBad : public UObject\n{\n\tGENERATED_BODY()\n\tUFUNCTION(BlueprintNativeEvent)\n\tvirtual void Tick();\n};\n", 8,
			"cannot be virtual"},
		{"default argument", "UCLASS()\nclass UBad : public UObject\n{\n\tGENERATED_BODY()\n\tUFUNCTION(BlueprintCallable)\n\tvoid Run(int32 Times = 1);\n};\n", 8,
			"default arguments are not supported"},
		{"interface", "UINTERFACE()\nclass UBadInterface : public UInterface\n{\n};\n", 3, "'UINTERFACE' is not supported"},
		{"unclosed class", "UCLASS()\nclass UBad : public UObject\n{\n\tGENERATED_BODY()\n", 5, "is never closed"},
	};
	const std::filesystem::path Root = std::filesystem::path(testing::TempDir()) / "HeaderToolRefusals";
	// Clears what an earlier run left behind, generated files included.
	std::filesystem::remove_all(Root);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Description);
		const std::filesystem::path ModuleDir = Root / Case.Description;
		std::filesystem::create_directories(ModuleDir / "Public");
		const std::filesystem::path Header = ModuleDir / "Public" / "Bad.h";
		// The temporary stream is closed at the end of the statement, so the file is complete
		// before the tool opens it.
		std::ofstream(Header) << "#pragma once\n#include \"Bad.generated.h\"\n" << Case.Body;
		const FToolRun Run = RunHeaderTool(ModuleDir, Header);
		EXPECT_EQ(Run.ExitCode, 1);
		const std::string Location = Header.string() + ":" + std::to_string(Case.Line) + ": error: ";
		// With 0 as the last position to try, rfind succeeds only if the output begins with the
		// location. The error must therefore be the first thing printed, at the exact file and
		// line.
		EXPECT_EQ(Run.Output.rfind(Location, 0), 0u) << Run.Output;
		EXPECT_NE(Run.Output.find(Case.Message), std::string::npos) << Run.Output;
	}

	// A header with reflected types must include its generated header before them.
	const std::filesystem::path ModuleDir = Root / "missing generated include";
	std::filesystem::create_directories(ModuleDir / "Public");
	const std::filesystem::path Header = ModuleDir / "Public" / "Bad.h";
	std::ofstream(Header) << "#pragma once\n\nUENUM()\nenum class EBad : uint8\n{\n\tA\n};\n";
	const FToolRun Run = RunHeaderTool(ModuleDir, Header);
	EXPECT_EQ(Run.ExitCode, 1);
	EXPECT_EQ(Run.Output.rfind(Header.string() + ":3: error: 'UENUM' before '#include \"Bad.generated.h\"'", 0), 0u) << Run.Output;
}

TEST(HeaderParser, EveryTruncationOfAValidHeaderEndsCleanly)
{
	// Binary mode leaves the bytes as they are, so the lengths below match the file.
	std::ifstream Stream(OSTREL_FIXTURE_HEADER_PATH, std::ios::binary);
	std::stringstream Buffer;
	Buffer << Stream.rdbuf();
	const std::string Text = Buffer.str();
	// A file that could not be opened also gives empty text, and the loop would then pass without
	// testing a thing.
	ASSERT_FALSE(Text.empty());
	// The whole header has to parse, or errors on its truncations would say little.
	ASSERT_TRUE(OstrelHeaderTool::ParseHeader(Text, "ReflectionFixture.h").bSucceeded);

	// The highest line an error may name; the 1 accounts for the text after the last line break.
	const int NumLines = int(std::count(Text.begin(), Text.end(), '\n')) + 1;
	// std::isalnum is undefined for negative values, which a plain char can have, hence the cast.
	auto IsWordCharacter = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; };
	// Covers the proper prefixes only, starting with the empty one; the full text was parsed
	// above.
	for (size_t Length = 0; Length < Text.size(); ++Length)
	{
		// Cuts inside a word read like cuts after it; every other cut (in strings, comments, between tokens) counts.
		if (Length > 0 && IsWordCharacter(Text[Length - 1]) && IsWordCharacter(Text[Length]))
		{
			// Of the cuts through "int32 Value", those after "i" up to "int3" are skipped, while
			// the one right after "int32" is tried because a space follows.
			continue;
		}
		// A cut may also leave a header that parses, so success is accepted. What counts is that
		// the parser returns for each prefix and that a failure carries a message and a line that
		// exists.
		const OstrelHeaderTool::FParseResult Result = OstrelHeaderTool::ParseHeader(Text.substr(0, Length), "ReflectionFixture.h");
		if (!Result.bSucceeded)
		{
			// Adding Length to the output tells which cut to reproduce when the assertion fails.
			ASSERT_GE(Result.Error.Location.Line, 1) << Length;
			ASSERT_LE(Result.Error.Location.Line, NumLines) << Length;
			ASSERT_FALSE(Result.Error.Message.empty()) << Length;
		}
	}
}
