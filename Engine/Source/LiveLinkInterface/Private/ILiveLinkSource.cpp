/*
 * Supplies the reflection data for the handle, which has no base structure.
 */
#include "ILiveLinkSource.h"

#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_STANDIN_STRUCT(FLiveLinkSourceHandle, nullptr, "/Script/LiveLinkInterface")
