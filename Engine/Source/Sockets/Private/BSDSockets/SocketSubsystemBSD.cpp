/*
 * Opens IPv4 sockets, makes address objects and keeps the last socket error of each thread. A new
 * descriptor passes to an FSocketBSD, which closes it when DestroySocket deletes the object. A
 * failed creation returns null and leaves the reason for GetLastErrorCode.
 */
#include "BSDSockets/SocketSubsystemBSD.h"
#include "BSDSockets/IPAddressBSD.h"
#include "BSDSockets/SocketsBSD.h"

#include <cerrno>

#include <sys/socket.h>

namespace
{
	// Kept apart from errno so that logging or other calls made after a failure cannot overwrite it.
	thread_local int32 LastErrorCode = 0;
}

FSocket* FSocketSubsystemBSD::CreateSocket(const FName& SocketType, const FString& SocketDescription, bool bForceUDP)
{
	int Type = 0;
	ESocketType Kind = SOCKTYPE_Unknown;
	if (SocketType == NAME_DGram)
	{
		Type = SOCK_DGRAM;
		Kind = SOCKTYPE_Datagram;
	}
	else if (SocketType == NAME_Stream)
	{
		Type = SOCK_STREAM;
		Kind = SOCKTYPE_Streaming;
	}
	else
	{
		UE_LOG(LogSockets, Warning, TEXT("Unknown socket type %s for socket %s"), *SocketType.ToString(), *SocketDescription);
		SetLastError(EINVAL);
		return nullptr;
	}

	// Setting close-on-exec within the call leaves no moment in which a process started by another
	// thread could inherit the descriptor.
	const int Descriptor = socket(AF_INET, Type | SOCK_CLOEXEC, 0);
	if (Descriptor < 0)
	{
		SetLastError(errno);
		return nullptr;
	}
	return FSocketBSD::Wrap(Descriptor, Kind, SocketDescription);
}

void FSocketSubsystemBSD::DestroySocket(FSocket* Socket)
{
	delete Socket;
}

TSharedRef<FInternetAddr> FSocketSubsystemBSD::CreateInternetAddr()
{
	return MakeShareable(new FInternetAddrBSD(0, 0));
}

int32 FSocketSubsystemBSD::GetLastErrorCode()
{
	return LastErrorCode;
}

void FSocketSubsystemBSD::SetLastError(int32 ErrorCode)
{
	LastErrorCode = ErrorCode;
}
