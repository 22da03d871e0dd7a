#include "Math/UnrealMathUtility.h"

void FMath::SinCos(float* ScalarSin, float* ScalarCos, float Value)
{
	// A float converts to double exactly, and the double functions reduce even huge arguments exactly; their
	// result carries 29 more bits than a float, so rounding it gives the nearest float or, rarely, its neighbour.
	const double Angle = static_cast<double>(Value);
	*ScalarSin = static_cast<float>(std::sin(Angle));
	*ScalarCos = static_cast<float>(std::cos(Angle));
}
