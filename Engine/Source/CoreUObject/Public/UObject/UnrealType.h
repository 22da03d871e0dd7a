// Stands for the engine's UObject/UnrealType.h: reflected properties and field iteration.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"

/** Called by FPropertyValueOps::ForEachElement for each element of an array (Second is null) or pair of a map. */
typedef void (*FPropertyElementVisitor)(void* First, void* Second, void* Context);

/** Construction, destruction and copying of one property value's C++ type. */
struct FPropertyValueOps
{
	int32 Size;
	int32 Alignment;
	void (*Construct)(void* Dest);
	void (*Destruct)(void* Dest);
	void (*Copy)(void* Dest, const void* Src);
	/** TArray and TMap only (null for other types): visits the elements of the container at Dest, in order. */
	void (*ForEachElement)(void* Dest, FPropertyElementVisitor Visit, void* Context);
};

namespace UObjectStandIn
{
	/** How reflection walks the elements of a container value; types that are not containers have no walk. */
	template <typename T>
	struct TPropertyElements
	{
		static constexpr void (*ForEach)(void*, FPropertyElementVisitor, void*) = nullptr;
	};
	template <typename ElementType, typename AllocatorType>
	struct TPropertyElements<TArray<ElementType, AllocatorType>>
	{
		static void ForEach(void* Dest, FPropertyElementVisitor Visit, void* Context)
		{
			for (ElementType& Element : *static_cast<TArray<ElementType, AllocatorType>*>(Dest))
			{
				Visit(&Element, nullptr, Context);
			}
		}
	};
	template <typename KeyType, typename ValueType>
	struct TPropertyElements<TMap<KeyType, ValueType>>
	{
		static void ForEach(void* Dest, FPropertyElementVisitor Visit, void* Context)
		{
			for (auto& Pair : *static_cast<TMap<KeyType, ValueType>*>(Dest))
			{
				Visit(const_cast<KeyType*>(&Pair.Key), &Pair.Value, Context);
			}
		}
	};
}

/** The value operations of the C++ type T. */
template <typename T>
const FPropertyValueOps* GetPropertyValueOps()
{
	static const FPropertyValueOps Ops{int32(sizeof(T)), int32(alignof(T)), [](void* Dest) { new (Dest) T(); },
		[](void* Dest) { static_cast<T*>(Dest)->~T(); },
		[](void* Dest, const void* Src) { *static_cast<T*>(Dest) = *static_cast<const T*>(Src); },
		UObjectStandIn::TPropertyElements<T>::ForEach};
	return &Ops;
}

/** A reflected member or parameter: where its value lives in its container and what type it has. */
class COREUOBJECT_API UProperty : public UField
{
	DECLARE_STANDIN_CLASS(UProperty, UField)

public:
	int32 ArrayDim = 1;
	int32 ElementSize = 0;
	EPropertyFlags PropertyFlags = CPF_None;
	int32 Offset_Internal = 0;
	/** The value operations of the property's C++ type; null only for properties made without them. */
	const FPropertyValueOps* ValueOps = nullptr;

	FORCEINLINE int32 GetOffset_ForInternal() const { return Offset_Internal; }
	FORCEINLINE int32 GetSize() const { return ElementSize * ArrayDim; }
	FORCEINLINE bool HasAnyPropertyFlags(EPropertyFlags Flags) const { return (PropertyFlags & Flags) != 0; }
	FORCEINLINE bool HasAllPropertyFlags(EPropertyFlags Flags) const { return (PropertyFlags & Flags) == Flags; }

	/** The address of the value inside Container (an object or a structure instance). */
	template <typename ValueType>
	FORCEINLINE ValueType* ContainerPtrToValuePtr(void* Container, int32 ArrayIndex = 0) const
	{
		return reinterpret_cast<ValueType*>(static_cast<uint8*>(Container) + Offset_Internal + ElementSize * ArrayIndex);
	}
	template <typename ValueType>
	FORCEINLINE const ValueType* ContainerPtrToValuePtr(const void* Container, int32 ArrayIndex = 0) const
	{
		return reinterpret_cast<const ValueType*>(static_cast<const uint8*>(Container) + Offset_Internal + ElementSize * ArrayIndex);
	}
	template <typename ValueType>
	FORCEINLINE ValueType* ContainerPtrToValuePtr(UObject* Container, int32 ArrayIndex = 0) const
	{
		return ContainerPtrToValuePtr<ValueType>(static_cast<void*>(Container), ArrayIndex);
	}
	template <typename ValueType>
	FORCEINLINE const ValueType* ContainerPtrToValuePtr(const UObject* Container, int32 ArrayIndex = 0) const
	{
		return ContainerPtrToValuePtr<ValueType>(static_cast<const void*>(Container), ArrayIndex);
	}

	/** Value operations on a value address (not a container). */
	void InitializeValue(void* Dest) const;
	void DestroyValue(void* Dest) const;
	void CopyCompleteValue(void* Dest, const void* Src) const;
	void InitializeValue_InContainer(void* Container) const { InitializeValue(ContainerPtrToValuePtr<void>(Container)); }
	void DestroyValue_InContainer(void* Container) const { DestroyValue(ContainerPtrToValuePtr<void>(Container)); }

	/** The C++ type as written in declarations ("uint16", "FName", "TArray<FQuat>"). */
	virtual FString GetCPPType() const;
	/** Reports the objects the value at Value (a value address) refers to. */
	virtual void AddReferencedObjectsOfValue(void* Value, FReferenceCollector& Collector) const;

	/** The C++ type name recorded at registration. */
	FString CppTypeName;
};

class COREUOBJECT_API UNumericProperty : public UProperty
{
	DECLARE_STANDIN_CLASS(UNumericProperty, UProperty)
};

/** uint8, or an enumeration stored as a byte (Enum is then set). */
class COREUOBJECT_API UByteProperty : public UNumericProperty
{
	DECLARE_STANDIN_CLASS(UByteProperty, UNumericProperty)

public:
	UEnum* Enum = nullptr;
};
class COREUOBJECT_API UInt8Property : public UNumericProperty
{
	DECLARE_STANDIN_CLASS(UInt8Property, UNumericProperty)
};
class COREUOBJECT_API UInt16Property : public UNumericProperty
{
	DECLARE_STANDIN_CLASS(UInt16Property, UNumericProperty)
};
class COREUOBJECT_API UUInt16Property : public UNumericProperty
{
	DECLARE_STANDIN_CLASS(UUInt16Property, UNumericProperty)
};
class COREUOBJECT_API UIntProperty : public UNumericProperty
{
	DECLARE_STANDIN_CLASS(UIntProperty, UNumericProperty)
};
class COREUOBJECT_API UUInt32Property : public UNumericProperty
{
	DECLARE_STANDIN_CLASS(UUInt32Property, UNumericProperty)
};
class COREUOBJECT_API UInt64Property : public UNumericProperty
{
	DECLARE_STANDIN_CLASS(UInt64Property, UNumericProperty)
};
class COREUOBJECT_API UUInt64Property : public UNumericProperty
{
	DECLARE_STANDIN_CLASS(UUInt64Property, UNumericProperty)
};
class COREUOBJECT_API UFloatProperty : public UNumericProperty
{
	DECLARE_STANDIN_CLASS(UFloatProperty, UNumericProperty)
};
class COREUOBJECT_API UDoubleProperty : public UNumericProperty
{
	DECLARE_STANDIN_CLASS(UDoubleProperty, UNumericProperty)
};
/** A native bool member. */
class COREUOBJECT_API UBoolProperty : public UProperty
{
	DECLARE_STANDIN_CLASS(UBoolProperty, UProperty)
};
class COREUOBJECT_API UNameProperty : public UProperty
{
	DECLARE_STANDIN_CLASS(UNameProperty, UProperty)
};
class COREUOBJECT_API UStrProperty : public UProperty
{
	DECLARE_STANDIN_CLASS(UStrProperty, UProperty)
};
class COREUOBJECT_API UTextProperty : public UProperty
{
	DECLARE_STANDIN_CLASS(UTextProperty, UProperty)
};
/** A pointer to an engine object of PropertyClass (or a subclass); the garbage collector follows it. */
class COREUOBJECT_API UObjectPropertyBase : public UProperty
{
	DECLARE_STANDIN_CLASS(UObjectPropertyBase, UProperty)

public:
	UClass* PropertyClass = nullptr;
	void AddReferencedObjectsOfValue(void* Value, FReferenceCollector& Collector) const override;
};
class COREUOBJECT_API UObjectProperty : public UObjectPropertyBase
{
	DECLARE_STANDIN_CLASS(UObjectProperty, UObjectPropertyBase)
};
class COREUOBJECT_API UClassProperty : public UObjectProperty
{
	DECLARE_STANDIN_CLASS(UClassProperty, UObjectProperty)

public:
	UClass* MetaClass = nullptr;
};
/** A reflected structure held by value. */
class COREUOBJECT_API UStructProperty : public UProperty
{
	DECLARE_STANDIN_CLASS(UStructProperty, UProperty)

public:
	UScriptStruct* Struct = nullptr;
};
/** TArray of Inner. */
class COREUOBJECT_API UArrayProperty : public UProperty
{
	DECLARE_STANDIN_CLASS(UArrayProperty, UProperty)

public:
	UProperty* Inner = nullptr;
	~UArrayProperty() override;
};
/** TMap of KeyProp to ValueProp. */
class COREUOBJECT_API UMapProperty : public UProperty
{
	DECLARE_STANDIN_CLASS(UMapProperty, UProperty)

public:
	UProperty* KeyProp = nullptr;
	UProperty* ValueProp = nullptr;
	~UMapProperty() override;
};
/** An enumeration class held in its underlying integer (UnderlyingProp). */
class COREUOBJECT_API UEnumProperty : public UProperty
{
	DECLARE_STANDIN_CLASS(UEnumProperty, UProperty)

public:
	UEnum* Enum = nullptr;
	UNumericProperty* UnderlyingProp = nullptr;
	~UEnumProperty() override;
};

/**
 * Iterates the fields of type T of a structure: its own in declaration order, then (with IncludeSuper) those of
 * each base structure in turn. Properties and functions are both fields; T selects which are visited. Walks the
 * structures' field lists in place: constructing and advancing the iterator allocate nothing.
 */
template <typename T>
class TFieldIterator
{
public:
	explicit TFieldIterator(const UStruct* InStruct, EFieldIteratorFlags::SuperClassFlags SuperClassFlags = EFieldIteratorFlags::IncludeSuper,
		EFieldIteratorFlags::DeprecatedPropertyFlags DeprecatedFieldFlags = EFieldIteratorFlags::IncludeDeprecated,
		EFieldIteratorFlags::InterfaceClassFlags InterfaceFieldFlags = EFieldIteratorFlags::ExcludeInterfaces)
		: Current(InStruct), FieldClass(T::StaticClass()), bIncludeSuper(SuperClassFlags == EFieldIteratorFlags::IncludeSuper)
	{
		Settle();
	}

	FORCEINLINE explicit operator bool() const { return Field != nullptr; }
	FORCEINLINE bool operator!() const { return Field == nullptr; }
	FORCEINLINE T* operator*() const { return static_cast<T*>(Field); }
	FORCEINLINE T* operator->() const { return static_cast<T*>(Field); }
	FORCEINLINE TFieldIterator& operator++()
	{
		++Index;
		Settle();
		return *this;
	}
	/** The structure that declares the current field. */
	FORCEINLINE const UStruct* GetStruct() const { return Current; }

private:
	/** Moves from the position (Current, bInFunctions, Index) to the first field of type T at or after it. */
	void Settle()
	{
		Field = nullptr;
		while (Current)
		{
			UField* Candidate = CandidateAt();
			if (Candidate)
			{
				if (Candidate->GetClass()->IsChildOf(FieldClass))
				{
					Field = Candidate;
					return;
				}
				++Index;
				continue;
			}
			if (!bInFunctions && Cast<UClass>(Current))
			{
				bInFunctions = true;
				Index = 0;
				continue;
			}
			Current = bIncludeSuper ? Current->GetSuperStruct() : nullptr;
			bInFunctions = false;
			Index = 0;
		}
	}
	/** The field at the position, or null past the end of the current list. */
	UField* CandidateAt() const
	{
		if (!bInFunctions)
		{
			const TArray<UProperty*>& Properties = Current->GetOwnProperties();
			return Index < Properties.Num() ? Properties[Index] : nullptr;
		}
		const TArray<UFunction*>& Functions = static_cast<const UClass*>(Current)->GetOwnFunctions();
		return Index < Functions.Num() ? Functions[Index] : nullptr;
	}

	const UStruct* Current;
	const UClass* FieldClass;
	bool bIncludeSuper;
	bool bInFunctions = false;
	int32 Index = 0;
	UField* Field = nullptr;
};
