/*
 * Gathers the settings of a UDP socket and then makes it. The setters return this same builder by
 * reference, so a chain, or separate calls on a named builder, edit one object. Build leaves the
 * fields untouched, so calling it again asks for another socket with the same settings. Once the
 * socket exists, failures are collected in bFailed, and one exit logs the last system error and
 * destroys the socket.
 */
#include "Common/UdpSocketBuilder.h"
#include "Common/SocketErrorText.h"
#include "SocketSubsystem.h"

FUdpSocketBuilder::FUdpSocketBuilder(const FString& InDescription) : Description(InDescription)
{
}

FUdpSocketBuilder& FUdpSocketBuilder::BoundToAddress(const FIPv4Address& Address)
{
	BoundEndpoint = FIPv4Endpoint(Address, BoundEndpoint.Port);
	bBound = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::BoundToEndpoint(const FIPv4Endpoint& Endpoint)
{
	BoundEndpoint = Endpoint;
	bBound = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::BoundToPort(int32 Port)
{
	// Only the low 16 bits survive the cast, so Port must be 0-65535: 70000 would become 4464.
	BoundEndpoint = FIPv4Endpoint(BoundEndpoint.Address, uint16(Port));
	bBound = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::WithBroadcast()
{
	bBroadcast = true;
	return *this;
}

FSocket* FUdpSocketBuilder::Build() const
{
	ISocketSubsystem* SocketSubsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	if (SocketSubsystem == nullptr)
	{
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to load socket subsystem"));
		return nullptr;
	}

	FSocket* Socket = SocketSubsystem->CreateSocket(NAME_DGram, Description, true);
	if (Socket == nullptr)
	{
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to create socket %s"), *Description);
		return nullptr;
	}

	// These come before the bind because address reuse matters at the moment the address is
	// claimed. Evaluation stops at the first setter that fails, so the message below covers all of
	// them without telling which one it was.
	bool bFailed = !Socket->SetNonBlocking(true) || !Socket->SetReuseAddr(false) || !Socket->SetBroadcast(bBroadcast) ||
		!Socket->SetRecvErr();
	if (bFailed)
	{
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to configure %s (blocking: %i, reusable: %i, broadcast: %i)"),
			*Description, 0, 0, int32(bBroadcast));
	}

	if (!bFailed && bBound && !Socket->Bind(*BoundEndpoint.ToInternetAddr()))
	{
		bFailed = true;
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to bind %s to %s"), *Description, *BoundEndpoint.ToString());
	}

	if (!bFailed && (!Socket->SetMulticastLoopback(false) || !Socket->SetMulticastTtl(1)))
	{
		bFailed = true;
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to configure multicast for %s (loopback: %i, ttl: %i)"),
			*Description, 0, 1);
	}

	if (bFailed)
	{
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to create and initialize socket %s (last error: %s)"), *Description,
			*DescribeSocketError(SocketSubsystem->GetLastErrorCode()));
		SocketSubsystem->DestroySocket(Socket);
		return nullptr;
	}

	return Socket;
}
