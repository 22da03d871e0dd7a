/*
 * Defines FRunnable's destructor out of line, with the default behaviour.
 */
#include "HAL/Runnable.h"

FRunnable::~FRunnable() = default;
