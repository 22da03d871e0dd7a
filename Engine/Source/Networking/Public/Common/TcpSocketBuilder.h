// Stands for the engine's Common/TcpSocketBuilder.h: FTcpSocketBuilder, which makes and configures TCP sockets.
#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IPv4/IPv4Address.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "Sockets.h"

/**
 * Describes a TCP socket by chained calls, each returning a changed copy, and makes it with Build. The socket is
 * non-blocking and not reusable, with the system's buffer sizes; by default it is not bound (Any:0 when bound by port or
 * address alone), does not linger and does not listen. Only the options that the plug-in, the programs and the tests
 * use are offered. A client builds the socket and then calls Connect on it.
 */
class NETWORKING_API FTcpSocketBuilder
{
public:
	/** InDescription names the socket in its description and in the failure line. */
	explicit FTcpSocketBuilder(const FString& InDescription);

	/** Binds to Address, keeping the port chosen so far. */
	FTcpSocketBuilder BoundToAddress(const FIPv4Address& Address);
	FTcpSocketBuilder BoundToEndpoint(const FIPv4Endpoint& Endpoint);
	/** Binds to Port (0: the system chooses), keeping the address chosen so far. */
	FTcpSocketBuilder BoundToPort(int32 Port);
	/** Closing waits up to Timeout seconds for unsent data. */
	FTcpSocketBuilder Lingering(int32 Timeout);
	/** Makes a server socket with at most MaxBacklog connections waiting to be accepted. */
	FTcpSocketBuilder Listening(int32 MaxBacklog);

	/**
	 * Makes the socket: creates it, sets reuse, linger and error reporting, binds it if asked, listens if asked,
	 * then sets the blocking mode. Returns the socket, owned by the caller, or null after logging at Error in LogSockets and destroying the half-made socket.
	 */
	FSocket* Build() const;

	operator FSocket*() const { return Build(); }

private:
	bool bBound = false;
	FIPv4Endpoint BoundEndpoint;
	FString Description;
	bool bLinger = false;
	int32 LingerTimeout = 0;
	bool bListen = false;
	int32 ListenBacklog = 1;
};
