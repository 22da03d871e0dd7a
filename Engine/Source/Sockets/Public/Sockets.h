// Stands for the engine's Sockets.h: FSocket, the platform-independent socket interface.
#pragma once

#include "CoreMinimal.h"
#include "IPAddress.h"
#include "SocketTypes.h"

/**
 * One socket. Sockets are made and destroyed by ISocketSubsystem (CreateSocket, DestroySocket) or by the socket
 * builders. Setup calls (Bind, Connect, Listen and the Set* options) belong to the owning thread; Wait,
 * HasPendingData and the receive calls may run on one other thread at the same time. To end a wait in progress on
 * that thread, call Shutdown: Close alone does not wake it, it only makes every later call fail.
 */
class SOCKETS_API FSocket
{
public:
	FSocket(ESocketType InSocketType, const FString& InSocketDescription);
	virtual ~FSocket();

	FSocket(const FSocket&) = delete;
	FSocket& operator=(const FSocket&) = delete;

	/**
	 * Releases the socket: every later wait, pending-data query, send, receive or accept fails, and a stream peer
	 * sees the connection end once no call in progress still uses the socket. A Wait or blocking receive already in
	 * progress on another thread is not woken: it runs until its data or its timeout. Returns true. The object
	 * itself stays until destroyed.
	 */
	virtual bool Close() = 0;

	/**
	 * Ends receiving, sending or both while the socket stays open. A Wait or blocking receive in progress on another
	 * thread returns at once, also on an unconnected datagram socket; afterwards a stream receive reports the end of
	 * the stream and a datagram socket has nothing pending. False when the system refuses, which it does for a socket
	 * that is not connected (ENOTCONN) even though it has shut that socket down and woken its waiters all the same.
	 */
	virtual bool Shutdown(ESocketShutdownMode Mode) = 0;

	/** Binds to a local address and port (port 0: the system chooses; read it back with GetPortNo). */
	virtual bool Bind(const FInternetAddr& Addr) = 0;

	/**
	 * Connects a stream socket (or fixes the peer of a datagram socket). True when the connection is made or, on a
	 * non-blocking socket, while it is still being set up; false when it is refused at once.
	 */
	virtual bool Connect(const FInternetAddr& Addr) = 0;

	/** Makes a bound stream socket accept connections, at most MaxBacklog waiting. */
	virtual bool Listen(int32 MaxBacklog) = 0;

	/** Waits up to WaitTime for a connection to accept; true unless the socket failed or was closed. */
	virtual bool WaitForPendingConnection(bool& bHasPendingConnection, const FTimespan& WaitTime) = 0;

	/**
	 * True when data is queued, with the size that one receive would take: the next datagram's size, or the bytes
	 * queued on a stream. A queued zero-length datagram answers true with size 0. False when nothing is queued, which
	 * includes a stream whose peer has closed it (the end of the stream is not data), and after Close.
	 */
	virtual bool HasPendingData(uint32& PendingDataSize) = 0;

	/** Accepts a waiting connection as a new socket owned by the caller; null when there is none. */
	virtual FSocket* Accept(const FString& InSocketDescription) = 0;
	virtual FSocket* Accept(FInternetAddr& OutAddr, const FString& InSocketDescription) = 0;

	/** Sends a datagram to Destination; BytesSent is what was sent. */
	virtual bool SendTo(const uint8* Data, int32 Count, int32& BytesSent, const FInternetAddr& Destination) = 0;

	/** Sends on a connected socket; BytesSent is what was sent. False on failure, including a full send buffer. */
	virtual bool Send(const uint8* Data, int32 Count, int32& BytesSent) = 0;

	/**
	 * Receives into Data, up to BufferSize bytes, and records the sender in Source. True with BytesRead 0 when
	 * nothing was available (a would-block, or a zero-length datagram); false when the socket is closed, the peer of
	 * a stream has closed its end (the end of the stream), or an error occurred.
	 */
	virtual bool RecvFrom(uint8* Data, int32 BufferSize, int32& BytesRead, FInternetAddr& Source,
		ESocketReceiveFlags::Type Flags = ESocketReceiveFlags::None) = 0;

	/** As RecvFrom, without the sender. */
	virtual bool Recv(uint8* Data, int32 BufferSize, int32& BytesRead,
		ESocketReceiveFlags::Type Flags = ESocketReceiveFlags::None) = 0;

	/**
	 * Waits up to WaitTime for Condition; true when it is met, false on timeout or error, and false on a socket
	 * closed before the wait began or while it ran. On a stream socket a failed or ended connection also ends the
	 * wait with true, so that the next receive reports it; a peer that has closed its side keeps a stream socket
	 * readable.
	 */
	virtual bool Wait(ESocketWaitConditions::Type Condition, FTimespan WaitTime) = 0;

	/**
	 * Whether the socket can carry traffic, as far as a quick probe tells. Consumes nothing, so it may be asked while
	 * another thread reads.
	 * - Closed: SCS_NotConnected.
	 * - A pending error (refused, reset, unreachable): SCS_ConnectionError.
	 * - Datagram socket: SCS_Connected once bound, SCS_NotConnected before.
	 * - Stream socket: SCS_Connected while a peer is attached, and still after that peer has closed its end: the end
	 *   of a stream shows only as a failed receive. SCS_NotConnected while the connection is still being set up,
	 *   after it was reset and its error reported, and for a listening socket.
	 */
	virtual ESocketConnectionState GetConnectionState() = 0;

	/** The local address and port the socket is bound to. */
	virtual void GetAddress(FInternetAddr& OutAddr) = 0;


	virtual bool SetNonBlocking(bool bIsNonBlocking = true) = 0;
	virtual bool SetBroadcast(bool bAllowBroadcast = true) = 0;
	virtual bool SetMulticastLoopback(bool bLoopback) = 0;
	virtual bool SetMulticastTtl(uint8 TimeToLive) = 0;
	virtual bool SetReuseAddr(bool bAllowReuse = true) = 0;

	/** With bShouldLinger, closing waits up to Timeout seconds for unsent data; Timeout 0 resets the connection. */
	virtual bool SetLinger(bool bShouldLinger = true, int32 Timeout = 0) = 0;

	/** Queues errors reported by the network (such as unreachable ports) so that they reach the socket. */
	virtual bool SetRecvErr(bool bUseErrorQueue = true) = 0;


	/** The local port, 0 when unbound. */
	virtual int32 GetPortNo() = 0;

	ESocketType GetSocketType() const { return SocketType; }
	const FString& GetDescription() const { return SocketDescription; }

	/** How many socket objects exist in the process; tests use it to find leaks. */
	static int32 GetNumLiveSockets();

protected:
	const ESocketType SocketType;
	const FString SocketDescription;
};
