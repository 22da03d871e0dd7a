// Stands for the engine's HAL/PlatformAffinity.h: the affinity masks of the platform in use.
#pragma once

#include "GenericPlatform/GenericPlatformAffinity.h"

typedef FGenericPlatformAffinity FPlatformAffinity;
