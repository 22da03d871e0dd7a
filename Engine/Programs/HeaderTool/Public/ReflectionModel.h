// Stands for the engine's header tool (its parsed class, structure, enumeration and function model).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace OstrelHeaderTool
{
	/** Metadata of one reflected item, kept sorted by key so that the generated tables are stable. */
	typedef std::map<std::string, std::string> FMetaData;

	/** A place in a header, for messages. Lines count from 1. */
	struct FSourceLocation
	{
		std::string Path;
		int Line = 0;
	};

	/** A problem found in a header: "<Path>:<Line>: error: <Message>". */
	struct FHeaderError
	{
		FSourceLocation Location;
		std::string Message;

		std::string ToString() const;
	};

	enum class EAccess
	{
		Public,
		Protected,
		Private,
	};

	/** What a property's C++ type is, as far as reflection cares. */
	enum class ETypeKind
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
		/** A pointer to an engine object (TypeName is the class). */
		Object,
		/** TSubclassOf<TypeName>, or UClass* (TypeName is then UObject). */
		Class,
		/** A reflected structure by value (TypeName). */
		Struct,
		/** TArray<Args[0]>. */
		Array,
		/** TMap<Args[0], Args[1]>. */
		Map,
		/** TEnumAsByte<TypeName>. */
		EnumAsByte,
		/** An identifier that only the module's enumerations can explain; resolved to Enum or refused later. */
		Named,
		/** An enumeration class (TypeName), once resolved. */
		Enum,
	};

	/** A property or parameter type as written. */
	struct FTypeRef
	{
		ETypeKind Kind = ETypeKind::Int;
		std::string TypeName;
		std::vector<FTypeRef> Args;
		/** The value type as C++ spells it, without const and reference ("TMap<FName, float>", "UObject*"). */
		std::string ValueSpelling;
		bool bConst = false;
		bool bReference = false;
		int Line = 0;

		/** The type as a declaration spells it, const and reference included. */
		std::string DeclarationSpelling() const;
		/** The type name that the reflected property reports ("TMap<FName,float>"). */
		std::string ReflectedCppType() const;
	};

	struct FPropertyModel
	{
		std::string Name;
		FTypeRef Type;
		EAccess Access = EAccess::Public;
		/** EPropertyFlags names the specifiers set, in their order. */
		std::vector<std::string> SpecifierFlags;
		FMetaData MetaData;
		int Line = 0;
	};

	struct FParameterModel
	{
		std::string Name;
		FTypeRef Type;
		FMetaData MetaData;
		int Line = 0;
	};

	enum class EFunctionKind
	{
		/** Callable native function: the reflected function runs the C++ function itself. */
		Native,
		/** BlueprintNativeEvent: the C++ function is generated and calls ProcessEvent; the body is Name_Implementation. */
		NativeEvent,
	};

	struct FFunctionModel
	{
		std::string Name;
		EFunctionKind Kind = EFunctionKind::Native;
		EAccess Access = EAccess::Public;
		bool bStatic = false;
		bool bConst = false;
		/** EFunctionFlags names the specifiers set, in their order ("FUNC_BlueprintCallable"). */
		std::vector<std::string> SpecifierFlags;
		/** Empty ReturnType.TypeName with bHasReturn false means void. */
		bool bHasReturn = false;
		FTypeRef ReturnType;
		std::vector<FParameterModel> Parameters;
		FMetaData MetaData;
		int Line = 0;
	};

	/** Which body macro a type used: it decides the constructor declaration and the access that follows it. */
	enum class EBodyMacro
	{
		GeneratedBody,
		GeneratedClassBody,
	};

	struct FClassModel
	{
		std::string Name;
		std::string SuperName;
		/** EClassFlags names the specifiers set, in their order ("CLASS_Transient"). */
		std::vector<std::string> SpecifierFlags;
		FMetaData MetaData;
		std::vector<FPropertyModel> Properties;
		std::vector<FFunctionModel> Functions;
		/** Line of GENERATED_BODY and the macro used there. */
		int BodyLine = 0;
		EBodyMacro BodyMacro = EBodyMacro::GeneratedBody;
		/** Names of the functions whose Name_Implementation the class declares itself. */
		std::vector<std::string> DeclaredImplementations;
		/** Whether the class declares its own AddReferencedObjects. */
		bool bDeclaresAddReferencedObjects = false;
		int Line = 0;
	};

	struct FStructModel
	{
		std::string Name;
		/** The base structure, or empty. */
		std::string SuperName;
		FMetaData MetaData;
		std::vector<FPropertyModel> Properties;
		int BodyLine = 0;
		/** The access in force where GENERATED_BODY stands, which the body restores after itself. */
		EAccess BodyAccess = EAccess::Public;
		int Line = 0;
	};

	struct FEnumeratorModel
	{
		std::string Name;
		FMetaData MetaData;
		int Line = 0;
	};

	struct FEnumModel
	{
		std::string Name;
		bool bEnumClass = false;
		/** Spelled underlying type ("uint8"); empty when none is given. */
		std::string UnderlyingType;
		FMetaData MetaData;
		std::vector<FEnumeratorModel> Enumerators;
		int Line = 0;
	};

	/** Everything reflected in one header, in declaration order per kind. */
	struct FHeaderModel
	{
		std::string Path;
		std::vector<FEnumModel> Enums;
		std::vector<FStructModel> Structs;
		std::vector<FClassModel> Classes;

		bool HasReflectedTypes() const { return !Enums.empty() || !Structs.empty() || !Classes.empty(); }
	};
}
