// Stands for the engine's Containers/ContainerAllocationPolicies.h: where array elements live.
#pragma once

#include <memory>

/**
 * The heap allocator of TArray. An allocation policy exposes TStdAllocator<T>, the standard allocator that the
 * array's storage uses for elements of type T.
 */
class FDefaultAllocator
{
public:
	template <typename T>
	using TStdAllocator = std::allocator<T>;
};
