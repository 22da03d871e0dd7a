/*
 * Handles a reflected value as raw memory: constructs, destroys and copies it, spells its C++ type
 * and reports the object references inside it. Lifetime calls go element by element through
 * ValueOps, or treat the value as plain bytes when there is none. Type names and reference reports
 * both recurse through inner properties. For references, structures walk their fields and
 * containers call back for their elements, until UObjectPropertyBase hands the pointer itself to
 * the collector.
 */
#include "UObject/UnrealType.h"

#include "UObject/GCObject.h"

#include <cstring>

namespace
{
	// Passes state through the untyped Context pointer of ForEachElement. First describes an array
	// element or a map key, Second a map value; a null property means that part is skipped.
	struct FElementVisitContext
	{
		const UProperty* First;
		const UProperty* Second;
		FReferenceCollector* Collector;
	};

	void VisitElementReferences(void* First, void* Second, void* Context)
	{
		FElementVisitContext& Visit = *static_cast<FElementVisitContext*>(Context);
		if (Visit.First)
		{
			Visit.First->AddReferencedObjectsOfValue(First, *Visit.Collector);
		}
		if (Second && Visit.Second)
		{
			Visit.Second->AddReferencedObjectsOfValue(Second, *Visit.Collector);
		}
	}

	FString GetInnerCPPType(const UProperty* Property)
	{
		return Property ? Property->GetCPPType() : FString(TEXT("void"));
	}
}

void UProperty::InitializeValue(void* Dest) const
{
	uint8* Bytes = static_cast<uint8*>(Dest);
	if (!ValueOps)
	{
		// A type without ops must accept all-zero bytes as its initial state, since no constructor
		// runs.
		std::memset(Bytes, 0, size_t(GetSize()));
		return;
	}
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		// Elements lie ElementSize bytes apart: with ElementSize 16 and ArrayDim 3, the offsets
		// are 0, 16 and 32.
		ValueOps->Construct(Bytes + Index * ElementSize);
	}
}

void UProperty::DestroyValue(void* Dest) const
{
	if (!ValueOps)
	{
		return;
	}
	uint8* Bytes = static_cast<uint8*>(Dest);
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		ValueOps->Destruct(Bytes + Index * ElementSize);
	}
}

void UProperty::CopyCompleteValue(void* Dest, const void* Src) const
{
	if (!ValueOps)
	{
		// The two ranges must not overlap, as memcpy requires.
		std::memcpy(Dest, Src, size_t(GetSize()));
		return;
	}
	uint8* DestBytes = static_cast<uint8*>(Dest);
	const uint8* SrcBytes = static_cast<const uint8*>(Src);
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		ValueOps->Copy(DestBytes + Index * ElementSize, SrcBytes + Index * ElementSize);
	}
}

FString UProperty::GetCPPType() const
{
	// A recorded type name wins; the rest derives one from the kind of property.
	if (!CppTypeName.IsEmpty())
	{
		return CppTypeName;
	}
	if (const UByteProperty* ByteProperty = Cast<UByteProperty>(this))
	{
		return ByteProperty->Enum ? FString(TEXT("TEnumAsByte<")) + ByteProperty->Enum->CppType + TEXT(">")
			: FString(TEXT("uint8"));
	}
	// Tested before UObjectPropertyBase so that a class property gets the TSubclassOf spelling
	// even if it also passes as an object property.
	if (const UClassProperty* ClassProperty = Cast<UClassProperty>(this))
	{
		return ClassProperty->MetaClass
			? FString(TEXT("TSubclassOf<U")) + ClassProperty->MetaClass->GetName() + TEXT(">")
			: FString(TEXT("UClass*"));
	}
	if (const UObjectPropertyBase* ObjectProperty = Cast<UObjectPropertyBase>(this))
	{
		return FString(TEXT("U")) +
			(ObjectProperty->PropertyClass ? ObjectProperty->PropertyClass->GetName() : FString(TEXT("Object"))) +
			TEXT("*");
	}
	if (const UStructProperty* StructProperty = Cast<UStructProperty>(this))
	{
		return FString(TEXT("F")) + (StructProperty->Struct ? StructProperty->Struct->GetName() : FString());
	}
	if (const UArrayProperty* ArrayProperty = Cast<UArrayProperty>(this))
	{
		// An int32 element gives "TArray<int32>"; a null Inner gives "TArray<void>".
		return FString(TEXT("TArray<")) + GetInnerCPPType(ArrayProperty->Inner) + TEXT(">");
	}
	if (const UMapProperty* MapProperty = Cast<UMapProperty>(this))
	{
		return FString(TEXT("TMap<")) + GetInnerCPPType(MapProperty->KeyProp) + TEXT(",") +
			GetInnerCPPType(MapProperty->ValueProp) + TEXT(">");
	}
	if (const UEnumProperty* EnumProperty = Cast<UEnumProperty>(this))
	{
		return EnumProperty->Enum ? EnumProperty->Enum->CppType : GetInnerCPPType(EnumProperty->UnderlyingProp);
	}
	// Holds the StaticClass functions, not their results, so building the table requests no class.
	static const TPair<UClass* (*)(), const TCHAR*> Plain[] = {
		{&UInt8Property::StaticClass, TEXT("int8")},     {&UInt16Property::StaticClass, TEXT("int16")},
		{&UUInt16Property::StaticClass, TEXT("uint16")}, {&UIntProperty::StaticClass, TEXT("int32")},
		{&UUInt32Property::StaticClass, TEXT("uint32")}, {&UInt64Property::StaticClass, TEXT("int64")},
		{&UUInt64Property::StaticClass, TEXT("uint64")}, {&UFloatProperty::StaticClass, TEXT("float")},
		{&UDoubleProperty::StaticClass, TEXT("double")}, {&UBoolProperty::StaticClass, TEXT("bool")},
		{&UNameProperty::StaticClass, TEXT("FName")},    {&UStrProperty::StaticClass, TEXT("FString")},
		{&UTextProperty::StaticClass, TEXT("FText")},
	};
	for (const TPair<UClass* (*)(), const TCHAR*>& Entry : Plain)
	{
		// Compares the exact class, so a subclass of a listed type does not match and ends with
		// the empty string.
		if (GetClass() == Entry.Key())
		{
			return Entry.Value;
		}
	}
	return FString();
}

void UProperty::AddReferencedObjectsOfValue(void* Value, FReferenceCollector& Collector) const
{
	if (const UStructProperty* StructProperty = Cast<UStructProperty>(this))
	{
		if (StructProperty->Struct)
		{
			for (TFieldIterator<UProperty> It(StructProperty->Struct); It; ++It)
			{
				// One call covers one value, so each element of a fixed-size array field needs its
				// own call.
				for (int32 Index = 0; Index < It->ArrayDim; ++Index)
				{
					It->AddReferencedObjectsOfValue(It->ContainerPtrToValuePtr<void>(Value, Index), Collector);
				}
			}
		}
		return;
	}
	// Other kinds of property leave both members null and report nothing.
	FElementVisitContext Context{nullptr, nullptr, &Collector};
	if (const UArrayProperty* ArrayProperty = Cast<UArrayProperty>(this))
	{
		Context.First = ArrayProperty->Inner;
	}
	else if (const UMapProperty* MapProperty = Cast<UMapProperty>(this))
	{
		Context.First = MapProperty->KeyProp;
		Context.Second = MapProperty->ValueProp;
	}
	if ((Context.First || Context.Second) && ValueOps && ValueOps->ForEachElement)
	{
		ValueOps->ForEachElement(Value, &VisitElementReferences, &Context);
	}
}

void UObjectPropertyBase::AddReferencedObjectsOfValue(void* Value, FReferenceCollector& Collector) const
{
	// Passes the stored pointer by reference, not a copy, so the collector can null it in place.
	// Value must therefore address a raw UObject pointer.
	Collector.AddReferencedObject(*static_cast<UObject**>(Value), nullptr, this);
}

UArrayProperty::~UArrayProperty()
{
	// The container owns its inner property; deleting null does nothing.
	delete Inner;
}

UMapProperty::~UMapProperty()
{
	delete ValueProp;
	delete KeyProp;
}

UEnumProperty::~UEnumProperty()
{
	delete UnderlyingProp;
}
