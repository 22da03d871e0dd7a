/*
 * Keeps a process-wide count of socket objects, raised in the base constructor and lowered in the
 * destructor.
 */
#include "Sockets.h"

#include <atomic>

namespace
{
	// Atomic, so threads creating and destroying sockets concurrently lose no update.
	std::atomic<int32> NumLiveSockets{0};
}

FSocket::FSocket(ESocketType InSocketType, const FString& InSocketDescription)
	: SocketType(InSocketType)
	, SocketDescription(InSocketDescription)
{
	NumLiveSockets.fetch_add(1);
}

FSocket::~FSocket()
{
	NumLiveSockets.fetch_sub(1);
}

int32 FSocket::GetNumLiveSockets()
{
	return NumLiveSockets.load();
}
