// Stands for the engine's Common/UdpSocketBuilder.h: FUdpSocketBuilder, which makes and configures UDP sockets.
#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IPv4/IPv4Address.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "Sockets.h"

/**
 * Describes a UDP socket by chained calls, each changing this builder and returning it, and makes it with Build. Defaults:
 * non-blocking, not bound (Any:0 when bound by port or address alone), not reusable, no broadcast, no multicast
 * loopback, multicast time-to-live 1, no groups, buffer sizes left to the system.
 */
class NETWORKING_API FUdpSocketBuilder
{
public:
	/** InDescription names the socket in its description and in the failure lines. */
	explicit FUdpSocketBuilder(const FString& InDescription);

	FUdpSocketBuilder& AsBlocking();
	FUdpSocketBuilder& AsNonBlocking();
	/** Lets other sockets bind the same address and port (SO_REUSEADDR). */
	FUdpSocketBuilder& AsReusable();
	/** Binds to Address, keeping the port chosen so far. */
	FUdpSocketBuilder& BoundToAddress(const FIPv4Address& Address);
	FUdpSocketBuilder& BoundToEndpoint(const FIPv4Endpoint& Endpoint);
	/** Binds to Port (0: the system chooses), keeping the address chosen so far. */
	FUdpSocketBuilder& BoundToPort(int32 Port);
	FUdpSocketBuilder& JoinedToGroup(const FIPv4Address& GroupAddress);
	FUdpSocketBuilder& WithBroadcast();
	FUdpSocketBuilder& WithMulticastLoopback();
	FUdpSocketBuilder& WithMulticastTtl(uint8 TimeToLive);
	/** Bytes; 0 leaves the system's size. */
	FUdpSocketBuilder& WithReceiveBufferSize(int32 SizeInBytes);
	/** Bytes; 0 leaves the system's size. */
	FUdpSocketBuilder& WithSendBufferSize(int32 SizeInBytes);

	/**
	 * Makes the socket: creates it, sets blocking mode, reuse, broadcast and error reporting, binds it if asked,
	 * sets multicast loopback and time-to-live, joins the groups, then asks for the buffer sizes (a refused size is
	 * not an error). Returns the socket, owned by the caller, or null after logging the cause at Error in LogSockets,
	 * the system's error in words and number, and destroying the half-made socket.
	 */
	FSocket* Build() const;

	operator FSocket*() const { return Build(); }

private:
	bool bBlocking = false;
	bool bBound = false;
	FIPv4Endpoint BoundEndpoint;
	bool bBroadcast = false;
	FString Description;
	TArray<FIPv4Address> JoinedGroups;
	bool bMulticastLoopback = false;
	uint8 MulticastTtl = 1;
	int32 ReceiveBufferSize = 0;
	bool bReusable = false;
	int32 SendBufferSize = 0;
};
