// Stands for the engine's GenericPlatform/GenericPlatformAffinity.h: thread priorities and CPU affinity masks.
#pragma once

#include "CoreTypes.h"

/** How urgently the OS should schedule a thread. */
enum EThreadPriority
{
	TPri_Normal,
	TPri_AboveNormal,
	TPri_BelowNormal,
	TPri_Highest,
	TPri_Lowest,
	TPri_SlightlyBelowNormal,
	TPri_TimeCritical,
	TPri_Num,
};

/** CPU masks for kinds of threads: bit N allows CPU N. */
class FGenericPlatformAffinity
{
public:
	/** The mask for pooled worker threads; every CPU. */
	static uint64 GetPoolThreadMask() { return 0xFFFFFFFFFFFFFFFFull; }

	/** The mask meaning "run anywhere". */
	static uint64 GetNoAffinityMask() { return 0xFFFFFFFFFFFFFFFFull; }
};
