// Stands for the engine's Misc/SingleThreadRunnable.h: the interface a runnable offers when no threads are used.
#pragma once

#include "CoreTypes.h"

/** Lets a runnable do its work by being ticked from the owning thread instead of running on a thread of its own. */
class CORE_API FSingleThreadRunnable
{
public:
	virtual ~FSingleThreadRunnable();

	/** Does one slice of the runnable's work on the calling thread. */
	virtual void Tick() = 0;
};
