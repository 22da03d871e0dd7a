#include "UObject/WeakObjectPtr.h"

#include "UObject/UObjectArray.h"

FWeakObjectPtr& FWeakObjectPtr::operator=(const UObject* Object)
{
	if (!Object)
	{
		Reset();
		return *this;
	}
	ObjectIndex = Object->GetUniqueID();
	const FUObjectItem* Item = FUObjectArray::Get().GetItem(ObjectIndex);
	check(Item != nullptr);
	ObjectSerialNumber = Item->SerialNumber.load();
	return *this;
}

UObject* FWeakObjectPtr::Get() const
{
	if (ObjectSerialNumber == 0)
	{
		return nullptr;
	}
	const FUObjectItem* Item = FUObjectArray::Get().GetItem(ObjectIndex);
	if (!Item || Item->SerialNumber.load() != ObjectSerialNumber)
	{
		return nullptr;
	}
	UObject* Object = Item->Object.load();
	// The slot may have been freed and reused between the two loads; an unchanged serial number proves it was not.
	if (Item->SerialNumber.load() != ObjectSerialNumber)
	{
		return nullptr;
	}
	return Object;
}
