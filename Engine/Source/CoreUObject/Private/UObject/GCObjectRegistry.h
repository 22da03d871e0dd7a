// Stands for the engine's UObject/GCObject.h referencer (FGCObject registration): the registry of FGCObject reporters.
#pragma once

#include "CoreMinimal.h"

#include <mutex>
#include <unordered_set>
#include <vector>

class FGCObject;
class FReferenceCollector;

/**
 * Every live FGCObject. Adding and removing are safe from any thread; the garbage collector holds the lock while it
 * asks the reporters for their references, so no reporter is removed in the middle of a collection.
 */
class FGCObjectRegistry
{
public:
	static FGCObjectRegistry& Get();

	void Add(FGCObject* Object);
	void Remove(FGCObject* Object);
	int32 Num();
	/** Asks every reporter for its references. Game thread, from the garbage collector. */
	void CollectReferences(FReferenceCollector& Collector);

private:
	FGCObjectRegistry() = default;

	std::recursive_mutex Mutex;
	std::unordered_set<FGCObject*> Objects;
};
