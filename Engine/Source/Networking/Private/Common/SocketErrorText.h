#pragma once

#include "CoreMinimal.h"

/** An OS error number in words followed by the number, as "Address already in use (98)", for the builders' lines. */
FString DescribeSocketError(int32 ErrorCode);
