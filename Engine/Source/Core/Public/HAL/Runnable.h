// Stands for the engine's HAL/Runnable.h: the work that an FRunnableThread runs.
#pragma once

#include "CoreTypes.h"

class FSingleThreadRunnable;

/**
 * Work to run on a thread of its own. FRunnableThread calls Init, then Run if Init succeeded, then Exit, all on the
 * new thread; Stop is called from another thread to ask Run to end early. The runnable must outlive its thread.
 */
class CORE_API FRunnable
{
public:
	/** Prepares the work on the new thread; returning false skips Run and Exit. */
	virtual bool Init() { return true; }

	/** Does the work on the new thread; returns an exit code. */
	virtual uint32 Run() = 0;

	/** Asks Run to return soon; called from another thread while Run may be running. */
	virtual void Stop() {}

	/** Cleans up on the new thread after Run has returned. */
	virtual void Exit() {}

	/** The interface used to tick the work when threads are not available; null if the runnable has none. */
	virtual FSingleThreadRunnable* GetSingleThreadInterface() { return nullptr; }

	virtual ~FRunnable();
};
