#include "Math/UnrealMathUtility.h"

#include <math.h>

void FMath::SinCos(float* ScalarSin, float* ScalarCos, float Value)
{
	// The C library's single-precision routine reduces even huge arguments exactly and stays within one unit in
	// the last place over the whole float range, at a fraction of the cost of going through double.
	sincosf(Value, ScalarSin, ScalarCos);
}
