/*
 * Gives the runnable interface's defaulted destructor its single out-of-line definition.
 */
#include "Misc/SingleThreadRunnable.h"

FSingleThreadRunnable::~FSingleThreadRunnable() = default;
