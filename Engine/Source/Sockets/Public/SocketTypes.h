// Stands for the engine's SocketTypes.h: the enumerations that describe sockets and socket operations.
#pragma once

#include "CoreTypes.h"

/** The kind of traffic a socket carries. */
enum ESocketType
{
	SOCKTYPE_Unknown,
	/** Connectionless datagrams (UDP). */
	SOCKTYPE_Datagram,
	/** A connected byte stream (TCP). */
	SOCKTYPE_Streaming,
};

/** What FSocket::GetConnectionState reports. */
enum ESocketConnectionState
{
	SCS_NotConnected,
	SCS_Connected,
	/** The endpoint refused the connection or could not be reached, or the connection failed. */
	SCS_ConnectionError,
};

/** The conditions FSocket::Wait can wait for. */
namespace ESocketWaitConditions
{
	enum Type
	{
		WaitForRead,
		WaitForWrite,
		WaitForReadOrWrite,
	};
}

/** Which directions FSocket::Shutdown ends. */
enum class ESocketShutdownMode
{
	/** No more receiving. */
	Read,
	/** No more sending; a stream peer sees the end of the stream. */
	Write,
	ReadWrite,
};

/** Options of FSocket::Recv and FSocket::RecvFrom. */
namespace ESocketReceiveFlags
{
	enum Type
	{
		None = 0,
		/** Reads the data without removing it from the queue. */
		Peek = 2,
		/** Blocks until the buffer is full (stream sockets in blocking mode). */
		WaitAll = 0x100,
	};
}
