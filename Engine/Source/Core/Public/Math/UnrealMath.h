// Stands for the engine's Math/UnrealMath.h: includes all of the math types.
#pragma once

#include "Math/UnrealMathUtility.h"
#include "Math/VectorRegister.h"
#include "Math/Axis.h"
#include "Math/Vector.h"
#include "Math/Quat.h"
#include "Math/Matrix.h"
#include "Math/Transform.h"
