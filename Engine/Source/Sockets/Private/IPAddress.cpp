/*
 * Defines the address interface's virtual destructor out of line, once.
 */
#include "IPAddress.h"

FInternetAddr::~FInternetAddr() = default;
