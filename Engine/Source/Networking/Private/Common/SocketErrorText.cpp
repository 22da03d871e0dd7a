#include "Common/SocketErrorText.h"

#include <cstring>

FString DescribeSocketError(int32 ErrorCode)
{
	char Buffer[128];
	// The GNU form returns the text, which may be a static string rather than Buffer.
	const char* Text = strerror_r(ErrorCode, Buffer, sizeof(Buffer));
	return FString::Printf(TEXT("%s (%i)"), Text, ErrorCode);
}
