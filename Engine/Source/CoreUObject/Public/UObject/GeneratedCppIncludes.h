// Stands for the engine's UObject/GeneratedCppIncludes.h: what generated registration code builds reflected types from.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/Package.h"

#include <initializer_list>

/**
 * Descriptions of reflected types as constant tables, and the functions that turn them into registered types. The
 * header tool writes these tables for the plug-in; the stand-in's own modules write small ones by hand.
 */
namespace UECodeGen_Private
{
	enum class EPropertyGenFlags : uint8
	{
		Byte,
		Int8,
		Int16,
		UInt16,
		Int,
		UInt32,
		Int64,
		UInt64,
		Float,
		Double,
		Bool,
		Name,
		Str,
		Text,
		Object,
		Class,
		Struct,
		Array,
		Map,
		Enum,
	};

	struct FMetaDataPairParam
	{
		const char* NameUTF8;
		const char* ValueUTF8;
	};

	struct FPropertyParams
	{
		const char* NameUTF8;
		EPropertyGenFlags Flags;
		EPropertyFlags PropertyFlags;
		/** Offset in the owning structure, class or parameter block; 0 for the inner property of a container. */
		int32 Offset;
		int32 ArrayDim;
		/** Value operations of the C++ type (GetPropertyValueOps<T>()). */
		const FPropertyValueOps* ValueOps;
		/** The C++ type as declared, for GetCPPType. */
		const char* CppTypeUTF8;
		/** Object: the referenced class. Class: the meta class (TSubclassOf<T>'s T; null for UObject). */
		UClass* (*ClassFunc)();
		/** Struct: the structure. */
		UScriptStruct* (*StructFunc)();
		/** Byte (optional) and Enum: the enumeration. */
		UEnum* (*EnumFunc)();
		/** Array: the element. Map: the key. Enum: the underlying integer. */
		const FPropertyParams* Inner;
		/** Map: the value. */
		const FPropertyParams* ValueProp;
		const FMetaDataPairParam* MetaDataArray;
		int32 NumMetaData;
	};

	struct FFunctionParams
	{
		const char* NameUTF8;
		EFunctionFlags FunctionFlags;
		FNativeFuncPtr NativeFunc;
		/** Size and alignment of the parameter block (the tool's <Class>_event<Function>_Parms structure). */
		int32 ParmsSize;
		int32 ParmsAlignment;
		const FPropertyParams* const* PropertyArray;
		int32 NumProperties;
		const FMetaDataPairParam* MetaDataArray;
		int32 NumMetaData;
	};

	struct FClassParams
	{
		const char* NameUTF8;
		const char* PackageNameUTF8;
		UClass* (*SuperClassFunc)();
		EClassFlags ClassFlags;
		int32 Size;
		int32 Alignment;
		/** &T::__ConstructObject. */
		UClass::ClassConstructorType Constructor;
		/** &T::AddReferencedObjects, or null to use the super class's. */
		UClass::ClassAddReferencedObjectsType AddReferencedObjects;
		const FPropertyParams* const* PropertyArray;
		int32 NumProperties;
		const FFunctionParams* const* FunctionArray;
		int32 NumFunctions;
		const FMetaDataPairParam* MetaDataArray;
		int32 NumMetaData;
	};

	struct FStructParams
	{
		const char* NameUTF8;
		const char* PackageNameUTF8;
		UScriptStruct* (*SuperFunc)();
		UScriptStruct::ICppStructOps* (*StructOpsFunc)();
		const FPropertyParams* const* PropertyArray;
		int32 NumProperties;
		const FMetaDataPairParam* MetaDataArray;
		int32 NumMetaData;
	};

	struct FEnumeratorParam
	{
		/** The registered name: qualified ("EMyEnum::Value") for scoped and namespaced enumerations. */
		const char* NameUTF8;
		int64 Value;
	};

	struct FEnumParams
	{
		const char* NameUTF8;
		const char* PackageNameUTF8;
		const char* CppTypeUTF8;
		UEnum::ECppForm CppForm;
		const FEnumeratorParam* EnumeratorParams;
		int32 NumEnumerators;
		/** Enumeration metadata, and enumerator metadata under "<ShortName>.<Key>". */
		const FMetaDataPairParam* MetaDataArray;
		int32 NumMetaData;
	};

	/**
	 * Each builds and registers the type once and returns it; later calls return the same type. The out parameter is
	 * set as soon as the type object exists, before its fields are built, so pass the type's static singleton: a
	 * field that refers to its own type then finds it instead of recursing.
	 */
	COREUOBJECT_API void ConstructUClass(UClass*& OutClass, const FClassParams& Params);
	COREUOBJECT_API void ConstructUScriptStruct(UScriptStruct*& OutStruct, const FStructParams& Params);
	COREUOBJECT_API void ConstructUEnum(UEnum*& OutEnum, const FEnumParams& Params);

	/**
	 * Removes types that a library registered, before the library's code goes: destroys every object of those
	 * classes or of classes derived from them, and every object inside such an object (BeginDestroy on all, then
	 * the destructors), then the class default objects, then the derived classes and the types themselves, in
	 * reverse order of Types. Weak pointers to all of them read null afterwards. Game thread.
	 */
	COREUOBJECT_API void UnregisterTypes(const TArray<UField*>& Types);
}

/**
 * Registers a library's types when the library loads and removes them when it unloads. A generated registration
 * source defines one static instance with the functions that return each type.
 */
class COREUOBJECT_API FRegisterCompiledInTypes
{
public:
	typedef UField* (*FTypeFunc)();
	FRegisterCompiledInTypes(std::initializer_list<FTypeFunc> TypeFuncs);
	~FRegisterCompiledInTypes();
	FRegisterCompiledInTypes(const FRegisterCompiledInTypes&) = delete;
	FRegisterCompiledInTypes& operator=(const FRegisterCompiledInTypes&) = delete;

private:
	TArray<UField*> Registered;
};

/**
 * Defines StaticClass for a stand-in class declared with DECLARE_STANDIN_CLASS, registered as Name (the C++ name
 * without its prefix) in Package ("/Script/<Module>").
 */
#define IMPLEMENT_STANDIN_CLASS(TClass, TSuperClass, Package, InClassFlags) \
	UClass* TClass::StaticClass() \
	{ \
		static UClass* Registered = []() \
		{ \
			static const UECodeGen_Private::FClassParams Params = {&#TClass[1], Package, &TSuperClass::StaticClass, \
				EClassFlags(InClassFlags), int32(sizeof(TClass)), int32(alignof(TClass)), &TClass::__ConstructObject, nullptr, \
				nullptr, 0, nullptr, 0, nullptr, 0}; \
			UClass* Result = nullptr; \
			UECodeGen_Private::ConstructUClass(Result, Params); \
			return Result; \
		}(); \
		return Registered; \
	}

/** Defines StaticStruct for a stand-in structure; SuperStructFunc is the base's StaticStruct, or nullptr. */
#define IMPLEMENT_STANDIN_STRUCT(TStruct, SuperStructFunc, Package) \
	UScriptStruct* TStruct::StaticStruct() \
	{ \
		static UScriptStruct* Registered = []() \
		{ \
			static const UECodeGen_Private::FStructParams Params = {&#TStruct[1], Package, SuperStructFunc, \
				[]() -> UScriptStruct::ICppStructOps* { return new UScriptStruct::TCppStructOps<TStruct>(); }, nullptr, 0, \
				nullptr, 0}; \
			UScriptStruct* Result = nullptr; \
			UECodeGen_Private::ConstructUScriptStruct(Result, Params); \
			return Result; \
		}(); \
		return Registered; \
	}
