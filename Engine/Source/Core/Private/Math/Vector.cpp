/*
 * Defines the shared constant vectors, with Z as the up axis.
 */
#include "Math/Vector.h"

const FVector FVector::ZeroVector(0.f, 0.f, 0.f);
const FVector FVector::OneVector(1.f, 1.f, 1.f);
const FVector FVector::UpVector(0.f, 0.f, 1.f);
