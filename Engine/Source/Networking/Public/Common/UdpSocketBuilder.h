// Stands for the engine's Common/UdpSocketBuilder.h: FUdpSocketBuilder, which makes and configures UDP sockets.
#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IPv4/IPv4Address.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "Sockets.h"

/**
 * Describes a UDP socket by chained calls, each changing this builder and returning it, and makes it with Build. The
 * socket is non-blocking and not reusable, with no multicast loopback, multicast time-to-live 1 and the system's buffer
 * sizes; by default it is not bound (Any:0 when bound by port or address alone) and has no broadcast. Only the options
 * that the plug-in, the programs and the tests use are offered.
 */
class NETWORKING_API FUdpSocketBuilder
{
public:
	/** InDescription names the socket in its description and in the failure lines. */
	explicit FUdpSocketBuilder(const FString& InDescription);

	/** Binds to Address, keeping the port chosen so far. */
	FUdpSocketBuilder& BoundToAddress(const FIPv4Address& Address);
	FUdpSocketBuilder& BoundToEndpoint(const FIPv4Endpoint& Endpoint);
	/** Binds to Port (0: the system chooses), keeping the address chosen so far. */
	FUdpSocketBuilder& BoundToPort(int32 Port);
	FUdpSocketBuilder& WithBroadcast();

	/**
	 * Makes the socket: creates it, sets blocking mode, reuse, broadcast and error reporting, binds it if asked,
	 * then sets multicast loopback and time-to-live. Returns the socket, owned by the caller, or null after logging
	 * the cause at Error in LogSockets, the system's error in words and number, and destroying the half-made socket.
	 */
	FSocket* Build() const;

	operator FSocket*() const { return Build(); }

private:
	bool bBound = false;
	FIPv4Endpoint BoundEndpoint;
	bool bBroadcast = false;
	FString Description;
};
