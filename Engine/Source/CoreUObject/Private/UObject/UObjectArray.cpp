#include "UObject/UObjectArray.h"

#include "Misc/ScopeLock.h"

FUObjectArray& FUObjectArray::Get()
{
	// Never destroyed: libraries unloaded during process exit still unregister their objects through it.
	static FUObjectArray* Instance = new FUObjectArray();
	return *Instance;
}

int32 FUObjectArray::Register(UObject* Object, FName Name)
{
	FScopeLock Guard(&Lock);
	int32 Index;
	if (FreeIndices.Num() > 0)
	{
		Index = FreeIndices.Pop();
	}
	else
	{
		Index = NumSlots.load(std::memory_order_relaxed);
		checkf(Index < MaxChunks * ChunkSize, TEXT("The object array is full (%d objects)"), Index);
		const int32 ChunkIndex = Index / ChunkSize;
		if (Chunks[ChunkIndex].load(std::memory_order_relaxed) == nullptr)
		{
			Chunks[ChunkIndex].store(new FUObjectItem[ChunkSize], std::memory_order_release);
		}
		NumSlots.store(Index + 1, std::memory_order_release);
	}
	FUObjectItem* Item = GetItem(Index);
	++NextSerialNumber;
	checkf(NextSerialNumber > 0, TEXT("Object serial numbers are exhausted"));
	Item->Flags.store(0);
	// The object first, then its serial number: a reader that sees the new serial number sees the new object.
	Item->Object.store(Object);
	Item->SerialNumber.store(NextSerialNumber);
	NameHash.FindOrAdd(Name).Add(Object);
	return Index;
}

void FUObjectArray::Unregister(int32 Index, FName Name)
{
	FScopeLock Guard(&Lock);
	FUObjectItem* Item = GetItem(Index);
	check(Item != nullptr);
	UObject* Object = Item->Object.load();
	if (TArray<UObject*>* Objects = NameHash.Find(Name))
	{
		Objects->RemoveSingle(Object);
		if (Objects->Num() == 0)
		{
			NameHash.Remove(Name);
		}
	}
	// The serial number first, then the object: a reader that saw the old serial number before and after reading
	// the object pointer read the old object.
	Item->SerialNumber.store(0);
	Item->Object.store(nullptr);
	Item->Flags.store(0);
	FreeIndices.Add(Index);
}

void FUObjectArray::InvalidateWeakPointers(int32 Index)
{
	if (FUObjectItem* Item = GetItem(Index))
	{
		Item->SerialNumber.store(0);
	}
}
