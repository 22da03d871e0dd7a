// Stands for the engine's UObject/ObjectMacros.h: reflection markers, object, class, property and function flags.
#pragma once

#include "CoreMinimal.h"

#include <type_traits>

class UObject;
class UClass;
class UPackage;
class FObjectInitializer;

// Reflection markers. They expand to nothing in C++; the header tool reads them and writes the registration.
#define UCLASS(...)
#define UINTERFACE(...)
#define USTRUCT(...)
#define UENUM(...)
#define UPROPERTY(...)
#define UFUNCTION(...)
#define UMETA(...)
#define UPARAM(...)
#define UDELEGATE(...)

#define BODY_MACRO_COMBINE_INNER(A, B, C, D) A##B##C##D
#define BODY_MACRO_COMBINE(A, B, C, D) BODY_MACRO_COMBINE_INNER(A, B, C, D)
/** Replaced by the body the header tool wrote for the type declared on this line (in <Header>.generated.h). */
#define GENERATED_BODY(...) BODY_MACRO_COMBINE(CURRENT_FILE_ID, _, __LINE__, _GENERATED_BODY)
#define GENERATED_USTRUCT_BODY(...) GENERATED_BODY()
#define GENERATED_UCLASS_BODY(...) GENERATED_BODY()

/** Searches every package, as the engine's StaticFindObject does with this outer. */
#define ANY_PACKAGE ((UPackage*)(intptr_t)-16)

#define ENUM_CLASS_FLAGS_STANDIN(Enum) \
	inline constexpr Enum operator|(Enum A, Enum B) { return Enum(uint64(A) | uint64(B)); } \
	inline constexpr Enum operator&(Enum A, Enum B) { return Enum(uint64(A) & uint64(B)); } \
	inline constexpr Enum operator~(Enum A) { return Enum(~uint64(A)); } \
	inline Enum& operator|=(Enum& A, Enum B) { return A = A | B; } \
	inline Enum& operator&=(Enum& A, Enum B) { return A = A & B; }

enum EObjectFlags : uint32
{
	RF_NoFlags = 0x00000000,
	RF_Public = 0x00000001,
	RF_Standalone = 0x00000002,
	RF_MarkAsNative = 0x00000004,
	RF_Transactional = 0x00000008,
	RF_ClassDefaultObject = 0x00000010,
	RF_ArchetypeObject = 0x00000020,
	RF_Transient = 0x00000040,
	RF_MarkAsRootSet = 0x00000080,
	RF_BeginDestroyed = 0x00008000,
	RF_FinishDestroyed = 0x00010000,
};
ENUM_CLASS_FLAGS_STANDIN(EObjectFlags)

enum EClassFlags : uint32
{
	CLASS_None = 0x00000000u,
	CLASS_Abstract = 0x00000001u,
	CLASS_DefaultConfig = 0x00000002u,
	CLASS_Config = 0x00000004u,
	CLASS_Transient = 0x00000008u,
	CLASS_Native = 0x00000080u,
	CLASS_NotPlaceable = 0x00000200u,
	CLASS_CompiledFromBlueprint = 0x00040000u,
	CLASS_MinimalAPI = 0x00080000u,
	CLASS_RequiredAPI = 0x00100000u,
	CLASS_Intrinsic = 0x10000000u,
	CLASS_Constructed = 0x20000000u,
};
ENUM_CLASS_FLAGS_STANDIN(EClassFlags)

enum EPropertyFlags : uint64
{
	CPF_None = 0,
	CPF_Edit = 0x0000000000000001,
	CPF_ConstParm = 0x0000000000000002,
	CPF_BlueprintVisible = 0x0000000000000004,
	CPF_ExportObject = 0x0000000000000008,
	CPF_BlueprintReadOnly = 0x0000000000000010,
	CPF_Net = 0x0000000000000020,
	CPF_EditFixedSize = 0x0000000000000040,
	CPF_Parm = 0x0000000000000080,
	CPF_OutParm = 0x0000000000000100,
	CPF_ZeroConstructor = 0x0000000000000200,
	CPF_ReturnParm = 0x0000000000000400,
	CPF_DisableEditOnTemplate = 0x0000000000000800,
	CPF_Transient = 0x0000000000002000,
	CPF_Config = 0x0000000000004000,
	CPF_DisableEditOnInstance = 0x0000000000010000,
	CPF_EditConst = 0x0000000000020000,
	CPF_GlobalConfig = 0x0000000000040000,
	CPF_InstancedReference = 0x0000000000080000,
	CPF_DuplicateTransient = 0x0000000000200000,
	CPF_SaveGame = 0x0000000001000000,
	CPF_NoClear = 0x0000000002000000,
	CPF_ReferenceParm = 0x0000000008000000,
	CPF_BlueprintAssignable = 0x0000000010000000,
	CPF_Deprecated = 0x0000000020000000,
	CPF_IsPlainOldData = 0x0000000040000000,
	CPF_NativeAccessSpecifierPublic = 0x0010000000000000,
	CPF_NativeAccessSpecifierProtected = 0x0020000000000000,
	CPF_NativeAccessSpecifierPrivate = 0x0040000000000000,
};
ENUM_CLASS_FLAGS_STANDIN(EPropertyFlags)

enum EFunctionFlags : uint32
{
	FUNC_None = 0x00000000,
	FUNC_Final = 0x00000001,
	FUNC_RequiredAPI = 0x00000002,
	FUNC_Exec = 0x00000200,
	FUNC_Native = 0x00000400,
	FUNC_Event = 0x00000800,
	FUNC_Static = 0x00002000,
	FUNC_Public = 0x00020000,
	FUNC_Private = 0x00040000,
	FUNC_Protected = 0x00080000,
	FUNC_Delegate = 0x00100000,
	FUNC_HasOutParms = 0x00400000,
	FUNC_HasDefaults = 0x00800000,
	FUNC_BlueprintCallable = 0x04000000,
	FUNC_BlueprintEvent = 0x08000000,
	FUNC_BlueprintPure = 0x10000000,
	FUNC_EditorOnly = 0x20000000,
	FUNC_Const = 0x40000000,
};
ENUM_CLASS_FLAGS_STANDIN(EFunctionFlags)

/** A native function as reflection calls it: the object (null for static functions) and the parameter block. */
typedef void (*FNativeFuncPtr)(UObject* Context, void* Parms);

namespace UObjectStandIn
{
	/** Makes a new native object of class T for NewObject; abstract classes have none. */
	template <typename T>
	UObject* ConstructObject(const FObjectInitializer& ObjectInitializer)
	{
		if constexpr (std::is_abstract<T>::value)
		{
			return nullptr;
		}
		else if constexpr (std::is_constructible<T, const FObjectInitializer&>::value)
		{
			return new T(ObjectInitializer);
		}
		else
		{
			return new T();
		}
	}
}

/**
 * The class body every reflected class carries: Super and ThisClass, StaticClass and the constructor hook that
 * NewObject uses. The header tool emits it for the plug-in's classes; the stand-in's own classes write it by hand
 * and define StaticClass with IMPLEMENT_STANDIN_CLASS.
 */
#define DECLARE_STANDIN_CLASS(TClass, TSuperClass) \
public: \
	typedef TSuperClass Super; \
	typedef TClass ThisClass; \
	static UClass* StaticClass(); \
	static UObject* __ConstructObject(const FObjectInitializer& ObjectInitializer) \
	{ \
		return UObjectStandIn::ConstructObject<TClass>(ObjectInitializer); \
	}

/** The body of a reflected structure without a base structure. */
#define DECLARE_STANDIN_STRUCT(TStruct) \
public: \
	static class UScriptStruct* StaticStruct();

/** The body of a reflected structure with a base structure. */
#define DECLARE_STANDIN_DERIVED_STRUCT(TStruct, TSuperStruct) \
public: \
	typedef TSuperStruct Super; \
	static class UScriptStruct* StaticStruct();
