#include "UObject/GCObject.h"

#include "UObject/GCObjectRegistry.h"

#include <mutex>

FGCObjectRegistry& FGCObjectRegistry::Get()
{
	// Never destroyed: reporters that are static objects of other libraries unregister during process exit.
	static FGCObjectRegistry* Instance = new FGCObjectRegistry();
	return *Instance;
}

void FGCObjectRegistry::Add(FGCObject* Object)
{
	std::lock_guard<std::recursive_mutex> Guard(Mutex);
	Objects.insert(Object);
}

void FGCObjectRegistry::Remove(FGCObject* Object)
{
	std::lock_guard<std::recursive_mutex> Guard(Mutex);
	Objects.erase(Object);
}

int32 FGCObjectRegistry::Num()
{
	std::lock_guard<std::recursive_mutex> Guard(Mutex);
	return int32(Objects.size());
}

void FGCObjectRegistry::CollectReferences(FReferenceCollector& Collector)
{
	std::lock_guard<std::recursive_mutex> Guard(Mutex);
	// A reporter may make or destroy reporters on this thread while it reports: walk a copy, and skip those gone.
	const std::vector<FGCObject*> Snapshot(Objects.begin(), Objects.end());
	for (FGCObject* Object : Snapshot)
	{
		if (Objects.count(Object) != 0)
		{
			Object->AddReferencedObjects(Collector);
		}
	}
}

FGCObject::FGCObject()
{
	FGCObjectRegistry::Get().Add(this);
}

FGCObject::FGCObject(const FGCObject&)
{
	FGCObjectRegistry::Get().Add(this);
}

FGCObject::~FGCObject()
{
	FGCObjectRegistry::Get().Remove(this);
}

int32 FGCObject::GetNumRegistered()
{
	return FGCObjectRegistry::Get().Num();
}
