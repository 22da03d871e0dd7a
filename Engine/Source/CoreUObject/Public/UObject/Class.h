// Stands for the engine's UObject/Class.h: reflected types (UField, UStruct, UScriptStruct, UClass, UFunction, UEnum).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

class UProperty;
class UFunction;

/** A reflected item: property, function, structure, class or enumeration. Carries the metadata the tool wrote. */
class COREUOBJECT_API UField : public UObject
{
	DECLARE_STANDIN_CLASS(UField, UObject)

public:
	/** The metadata value of Key, or an empty string. */
	const FString& GetMetaData(const TCHAR* Key) const;
	const FString& GetMetaData(const FName& Key) const;
	bool HasMetaData(const TCHAR* Key) const;
	void SetMetaData(const TCHAR* Key, const TCHAR* Value);
	const TMap<FName, FString>& GetMetaDataMap() const { return MetaData; }

	/** The class that declares this field, or null. */
	UClass* GetOwnerClass() const;
	class UStruct* GetOwnerStruct() const;

private:
	TMap<FName, FString> MetaData;
};

/** Field iteration: EFieldIteratorFlags::ExcludeSuper visits the structure's own fields only. */
namespace EFieldIteratorFlags
{
	enum SuperClassFlags
	{
		ExcludeSuper = 0,
		IncludeSuper
	};
	enum DeprecatedPropertyFlags
	{
		ExcludeDeprecated = 0,
		IncludeDeprecated
	};
	enum InterfaceClassFlags
	{
		ExcludeInterfaces = 0,
		IncludeInterfaces
	};
}

/** A reflected type with fields: properties in declaration order and, for classes, functions. */
class COREUOBJECT_API UStruct : public UField
{
	DECLARE_STANDIN_CLASS(UStruct, UField)

public:
	FORCEINLINE UStruct* GetSuperStruct() const { return SuperStruct; }
	void SetSuperStruct(UStruct* NewSuperStruct) { SuperStruct = NewSuperStruct; }
	/** True when this structure is SomeBase or derives from it. */
	FORCEINLINE bool IsChildOf(const UStruct* SomeBase) const
	{
		for (const UStruct* Struct = this; Struct; Struct = Struct->GetSuperStruct())
		{
			if (Struct == SomeBase)
			{
				return true;
			}
		}
		return false;
	}
	template <typename T>
	bool IsChildOf() const
	{
		return IsChildOf(T::StaticClass());
	}
	/** Size in bytes of the C++ type (or of the parameter block for a function). */
	FORCEINLINE int32 GetPropertiesSize() const { return PropertiesSize; }
	FORCEINLINE int32 GetMinAlignment() const { return MinAlignment; }
	void SetPropertiesSize(int32 Size, int32 Alignment)
	{
		PropertiesSize = Size;
		MinAlignment = Alignment;
	}

	/** The structure's own properties, in declaration order. */
	const TArray<UProperty*>& GetOwnProperties() const { return OwnProperties; }
	/** Takes ownership of a property and appends it to the declaration order. */
	void AddOwnProperty(UProperty* Property);
	/** This structure's property of that name, or a base structure's. */
	UProperty* FindPropertyByName(FName InName) const;

	~UStruct() override;

private:
	UStruct* SuperStruct = nullptr;
	int32 PropertiesSize = 0;
	int32 MinAlignment = 1;
	TArray<UProperty*> OwnProperties;
};

/** A reflected C++ structure. */
class COREUOBJECT_API UScriptStruct : public UStruct
{
	DECLARE_STANDIN_CLASS(UScriptStruct, UStruct)

public:
	/** Construction, destruction and copying of the C++ type, as the engine's struct ops provide them. */
	struct ICppStructOps
	{
		ICppStructOps(int32 InSize, int32 InAlignment) : Size(InSize), Alignment(InAlignment)
		{
		}
		virtual ~ICppStructOps() = default;
		virtual void Construct(void* Dest) = 0;
		virtual void Destruct(void* Dest) = 0;
		virtual bool Copy(void* Dest, const void* Src, int32 ArrayDim) = 0;
		FORCEINLINE int32 GetSize() const { return Size; }
		FORCEINLINE int32 GetAlignment() const { return Alignment; }

	private:
		int32 Size;
		int32 Alignment;
	};

	template <typename CPPSTRUCT>
	struct TCppStructOps : public ICppStructOps
	{
		TCppStructOps() : ICppStructOps(sizeof(CPPSTRUCT), alignof(CPPSTRUCT))
		{
		}
		void Construct(void* Dest) override { new (Dest) CPPSTRUCT(); }
		void Destruct(void* Dest) override { static_cast<CPPSTRUCT*>(Dest)->~CPPSTRUCT(); }
		bool Copy(void* Dest, const void* Src, int32 ArrayDim) override
		{
			for (int32 Index = 0; Index < ArrayDim; ++Index)
			{
				static_cast<CPPSTRUCT*>(Dest)[Index] = static_cast<const CPPSTRUCT*>(Src)[Index];
			}
			return true;
		}
	};

	ICppStructOps* GetCppStructOps() const { return CppStructOps; }
	void SetCppStructOps(ICppStructOps* Ops) { CppStructOps = Ops; }
	FORCEINLINE int32 GetStructureSize() const { return GetPropertiesSize(); }
	void InitializeStruct(void* Dest, int32 ArrayDim = 1) const;
	void DestroyStruct(void* Dest, int32 ArrayDim = 1) const;
	void CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim = 1) const;

	/** Deletes the struct ops, which the structure owns. */
	~UScriptStruct() override;

private:
	ICppStructOps* CppStructOps = nullptr;
};

/** A reflected function: its parameters are its properties, in order, the return value last. */
class COREUOBJECT_API UFunction : public UStruct
{
	DECLARE_STANDIN_CLASS(UFunction, UStruct)

public:
	EFunctionFlags FunctionFlags = FUNC_None;
	uint8 NumParms = 0;
	uint16 ParmsSize = 0;
	uint16 ReturnValueOffset = 0xFFFF;
	FNativeFuncPtr Func = nullptr;

	FORCEINLINE bool HasAnyFunctionFlags(EFunctionFlags Flags) const { return (FunctionFlags & Flags) != 0; }
	/** Runs the native function on Object (null for a static function) with the parameter block. */
	void Invoke(UObject* Object, void* Parms) const;
	UProperty* GetReturnProperty() const;
	UClass* GetOuterUClass() const;
};

/** A Blueprint's replacement of a native event: the object and the event's parameter block. */
typedef TFunction<void(UObject* Context, void* Parms)> FScriptEventOverride;

/** A reflected class. */
class COREUOBJECT_API UClass : public UStruct
{
	DECLARE_STANDIN_CLASS(UClass, UStruct)

public:
	typedef UObject* (*ClassConstructorType)(const FObjectInitializer&);
	typedef void (*ClassAddReferencedObjectsType)(UObject*, FReferenceCollector&);

	EClassFlags ClassFlags = CLASS_None;
	ClassConstructorType ClassConstructor = nullptr;
	ClassAddReferencedObjectsType ClassAddReferencedObjects = nullptr;
	/** The object (a Blueprint) that generated this class, or null for a native class. */
	UObject* ClassGeneratedBy = nullptr;

	FORCEINLINE UClass* GetSuperClass() const { return static_cast<UClass*>(GetSuperStruct()); }
	FORCEINLINE bool HasAnyClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) != 0; }
	FORCEINLINE bool HasAllClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) == Flags; }

	/** The class default object, made on first request. */
	UObject* GetDefaultObject(bool bCreateIfNeeded = true) const;
	template <typename T>
	T* GetDefaultObject() const
	{
		return static_cast<T*>(GetDefaultObject());
	}

	/** Takes ownership of a function and adds it to the class. */
	void AddFunction(UFunction* Function);
	const TArray<UFunction*>& GetOwnFunctions() const { return OwnFunctions; }
	UFunction* FindFunctionByName(FName InName, bool bIncludeSuper = true) const;

	/**
	 * Makes this (new, empty) class a script class deriving from Parent: same size, native constructor and reference
	 * reporting; objects made from it run the parent's constructor but have this class.
	 */
	void InitializeDerivedClass(UClass* Parent);
	/** Replaces the event of this name for objects of this class and its subclasses. */
	void SetScriptOverride(FName EventName, FScriptEventOverride Override);
	void RemoveScriptOverride(FName EventName);
	const FScriptEventOverride* FindScriptOverride(FName EventName) const;

	~UClass() override;

private:
	friend class FUObjectArrayAccess;
	TArray<UFunction*> OwnFunctions;
	TMap<FName, FScriptEventOverride> ScriptOverrides;
	mutable UObject* ClassDefaultObject = nullptr;
};

/** A reflected enumeration. Names are stored qualified for scoped enumerations ("EMyEnum::Value"). */
class COREUOBJECT_API UEnum : public UField
{
	DECLARE_STANDIN_CLASS(UEnum, UField)

public:
	enum class ECppForm
	{
		Regular,
		Namespaced,
		EnumClass
	};

	void SetEnums(const TArray<TPair<FName, int64>>& InNames, ECppForm InCppForm);
	FORCEINLINE ECppForm GetCppForm() const { return CppForm; }
	FORCEINLINE int32 NumEnums() const { return Names.Num(); }
	/** The full registered name of the value ("EMyEnum::Value" for scoped enumerations), or None. */
	FName GetNameByValue(int64 InValue) const;
	FName GetNameByIndex(int32 Index) const;
	/** The name without its qualifier, or an empty string. */
	FString GetNameStringByValue(int64 InValue) const;
	FString GetNameStringByIndex(int32 Index) const;
	int64 GetValueByIndex(int32 Index) const;
	int64 GetValueByName(FName InName) const;
	int32 GetIndexByValue(int64 InValue) const;
	int32 GetIndexByName(FName InName) const;
	/** One more than the largest value (the value of the generated "_MAX" enumerator, which is not stored). */
	int64 GetMaxEnumValue() const;
	/** The C++ type name, for example "EOstrelBones". */
	FString CppType;

	using UField::GetMetaData;
	using UField::HasMetaData;
	using UField::SetMetaData;
	/** Metadata of one enumerator (stored as "<ShortName>.<Key>"). */
	FString GetMetaData(const TCHAR* Key, int32 NameIndex) const;
	bool HasMetaData(const TCHAR* Key, int32 NameIndex) const;
	void SetMetaData(const TCHAR* Key, const TCHAR* Value, int32 NameIndex);

private:
	TArray<TPair<FName, int64>> Names;
	ECppForm CppForm = ECppForm::Regular;
};

/** The reflected structure of a type that the stand-in registers natively (math types and the like). */
template <typename T>
struct TBaseStructure
{
	static UScriptStruct* Get() { return T::StaticStruct(); }
};
template <>
struct COREUOBJECT_API TBaseStructure<FVector>
{
	static UScriptStruct* Get();
};
template <>
struct COREUOBJECT_API TBaseStructure<FQuat>
{
	static UScriptStruct* Get();
};
template <>
struct COREUOBJECT_API TBaseStructure<FTransform>
{
	static UScriptStruct* Get();
};
template <>
struct COREUOBJECT_API TBaseStructure<FGuid>
{
	static UScriptStruct* Get();
};
