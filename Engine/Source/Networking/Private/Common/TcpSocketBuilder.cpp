/*
 * Gathers the settings of a TCP socket and then makes it. Each setter changes this builder and
 * returns a copy, so a chain hands its settings on from copy to copy until Build reads them. Build
 * runs its steps behind one bFailed flag: the first failure skips the rest and leads to a shared
 * exit that logs and cleans up.
 */
#include "Common/TcpSocketBuilder.h"
#include "Common/SocketErrorText.h"
#include "SocketSubsystem.h"

FTcpSocketBuilder::FTcpSocketBuilder(const FString& InDescription) : Description(InDescription)
{
}

FTcpSocketBuilder FTcpSocketBuilder::BoundToAddress(const FIPv4Address& Address)
{
	BoundEndpoint = FIPv4Endpoint(Address, BoundEndpoint.Port);
	bBound = true;
	return *this;
}

FTcpSocketBuilder FTcpSocketBuilder::BoundToEndpoint(const FIPv4Endpoint& Endpoint)
{
	BoundEndpoint = Endpoint;
	bBound = true;
	return *this;
}

FTcpSocketBuilder FTcpSocketBuilder::BoundToPort(int32 Port)
{
	// The cast keeps the low 16 bits, so Port must be 0-65535; 65537 would become 1.
	BoundEndpoint = FIPv4Endpoint(BoundEndpoint.Address, uint16(Port));
	bBound = true;
	return *this;
}

FTcpSocketBuilder FTcpSocketBuilder::Lingering(int32 Timeout)
{
	bLinger = true;
	LingerTimeout = Timeout;
	return *this;
}

FTcpSocketBuilder FTcpSocketBuilder::Listening(int32 MaxBacklog)
{
	bListen = true;
	ListenBacklog = MaxBacklog;
	return *this;
}

FSocket* FTcpSocketBuilder::Build() const
{
	ISocketSubsystem* SocketSubsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	FSocket* Socket = SocketSubsystem != nullptr ? SocketSubsystem->CreateSocket(NAME_Stream, Description, false) : nullptr;

	bool bFailed = Socket == nullptr;
	if (!bFailed)
	{
		// Linger is written even when bLinger is false, so it is turned off explicitly rather than
		// left to the system's default.
		bFailed = !Socket->SetReuseAddr(false) || !Socket->SetLinger(bLinger, LingerTimeout) || !Socket->SetRecvErr();
	}
	if (!bFailed && bBound)
	{
		bFailed = !Socket->Bind(*BoundEndpoint.ToInternetAddr());
	}
	// Listening comes after the bind, since listening on an unbound TCP socket makes the system
	// pick the port.
	if (!bFailed && bListen)
	{
		bFailed = !Socket->Listen(ListenBacklog);
	}
	if (!bFailed)
	{
		bFailed = !Socket->SetNonBlocking(true);
	}

	if (bFailed)
	{
		UE_LOG(LogSockets, Error, TEXT("FTcpSocketBuilder: Failed to create the socket %s as configured"), *Description);
		if (SocketSubsystem != nullptr)
		{
			UE_LOG(LogSockets, Error, TEXT("FTcpSocketBuilder: Last error for %s: %s"), *Description,
				*DescribeSocketError(SocketSubsystem->GetLastErrorCode()));
		}
		// Only the subsystem creates sockets, so a non-null Socket means SocketSubsystem is not
		// null either.
		if (Socket != nullptr)
		{
			SocketSubsystem->DestroySocket(Socket);
		}
		return nullptr;
	}

	return Socket;
}
