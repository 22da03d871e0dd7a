// Stands for the engine's Math/VectorRegister.h: the platform's vector register math and the operations built on it.
#pragma once

#include "Math/UnrealMathSSE.h"
#include "Math/UnrealMathVectorCommon.h"
