// Stands for the engine's Common/TcpSocketBuilder.h: FTcpSocketBuilder, which makes and configures TCP sockets.
#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IPv4/IPv4Address.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "Sockets.h"

/**
 * Describes a TCP socket by chained calls, each returning a changed copy, and makes it with Build. Defaults:
 * non-blocking, not bound (Any:0 when bound by port or address alone), no linger, not listening, not reusable,
 * buffer sizes left to the system. A client builds the socket and then calls Connect on it.
 */
class NETWORKING_API FTcpSocketBuilder
{
public:
	/** InDescription names the socket in its description and in the failure line. */
	explicit FTcpSocketBuilder(const FString& InDescription);

	FTcpSocketBuilder AsBlocking();
	FTcpSocketBuilder AsNonBlocking();
	/** Lets other sockets bind the same address and port (SO_REUSEADDR). */
	FTcpSocketBuilder AsReusable();
	/** Binds to Address, keeping the port chosen so far. */
	FTcpSocketBuilder BoundToAddress(const FIPv4Address& Address);
	FTcpSocketBuilder BoundToEndpoint(const FIPv4Endpoint& Endpoint);
	/** Binds to Port (0: the system chooses), keeping the address chosen so far. */
	FTcpSocketBuilder BoundToPort(int32 Port);
	/** Closing waits up to Timeout seconds for unsent data. */
	FTcpSocketBuilder Lingering(int32 Timeout);
	/** Makes a server socket with at most MaxBacklog connections waiting to be accepted. */
	FTcpSocketBuilder Listening(int32 MaxBacklog);
	/** Bytes; 0 leaves the system's size. */
	FTcpSocketBuilder WithReceiveBufferSize(int32 SizeInBytes);
	/** Bytes; 0 leaves the system's size. */
	FTcpSocketBuilder WithSendBufferSize(int32 SizeInBytes);

	/**
	 * Makes the socket: creates it, sets reuse, linger and error reporting, binds it if asked, listens if asked,
	 * sets the blocking mode, then asks for the buffer sizes (a refused size is not an error). Returns the socket,
	 * owned by the caller, or null after logging at Error in LogSockets and destroying the half-made socket.
	 */
	FSocket* Build() const;

	operator FSocket*() const { return Build(); }

private:
	bool bBlocking = false;
	bool bBound = false;
	FIPv4Endpoint BoundEndpoint;
	FString Description;
	bool bLinger = false;
	int32 LingerTimeout = 0;
	bool bListen = false;
	int32 ListenBacklog = 1;
	int32 ReceiveBufferSize = 0;
	bool bReusable = false;
	int32 SendBufferSize = 0;
};
