#include "Math/UnrealMathVectorCommon.h"

#include <cmath>

void VectorSinCosPrivate::WideSinCos(float Angle, float* OutSin, float* OutCos)
{
	// Every float is exactly a double, and the C library's double routines reduce any double exactly and are
	// accurate to within a unit of double precision, so one rounding to float leaves the result within just over
	// half a unit in its last place.
	const double Wide = Angle;
	*OutSin = static_cast<float>(std::sin(Wide));
	*OutCos = static_cast<float>(std::cos(Wide));
}
