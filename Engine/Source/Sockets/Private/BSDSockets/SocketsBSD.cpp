/*
 * Carries out socket operations as IPv4 system calls on one descriptor, whose number stays the
 * same from construction to destruction. Addresses pass through ToSockAddr and FromSockAddr, which
 * swap the byte order, and Fail stores errno as the calling thread's last error. Close raises
 * bClosed and then swaps the socket for a placeholder, so sending and receiving test the flag
 * before the system call, and receiving and waiting test it again afterwards. Both receive methods
 * end in FinishReceive, which decides what zero bytes and an empty queue mean.
 */
#include "BSDSockets/SocketsBSD.h"
#include "BSDSockets/SocketSubsystemBSD.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
	// Reads the address through the virtual accessors in host order, so it does not depend on how
	// the given FInternetAddr stores it.
	sockaddr_in ToSockAddr(const FInternetAddr& Addr)
	{
		sockaddr_in Result;
		std::memset(&Result, 0, sizeof(Result));
		Result.sin_family = AF_INET;
		uint32 Ip = 0;
		Addr.GetIp(Ip);
		Result.sin_addr.s_addr = htonl(Ip);
		Result.sin_port = htons(uint16(Addr.GetPort()));
		return Result;
	}

	void FromSockAddr(const sockaddr_in& SockAddr, FInternetAddr& OutAddr)
	{
		OutAddr.SetIp(ntohl(SockAddr.sin_addr.s_addr));
		OutAddr.SetPort(int32(ntohs(SockAddr.sin_port)));
	}

	int TranslateFlags(ESocketReceiveFlags::Type Flags)
	{
		int Result = 0;
		if (Flags & ESocketReceiveFlags::Peek)
		{
			Result |= MSG_PEEK;
		}
		if (Flags & ESocketReceiveFlags::WaitAll)
		{
			Result |= MSG_WAITALL;
		}
		return Result;
	}

	/** Records errno as the thread's last socket error; returns false for the caller to pass on. */
	bool Fail()
	{
		FSocketSubsystemBSD::SetLastError(errno);
		return false;
	}

	// POSIX lets the two codes differ, so both are tested.
	bool WouldBlock(int Error)
	{
		return Error == EAGAIN || Error == EWOULDBLOCK;
	}
}

FSocketBSD* FSocketBSD::Wrap(int Descriptor, ESocketType InSocketType, const FString& InSocketDescription)
{
	return new FSocketBSD(Descriptor, InSocketType, InSocketDescription);
}

FSocketBSD::FSocketBSD(int InDescriptor, ESocketType InSocketType, const FString& InSocketDescription)
	: FSocket(InSocketType, InSocketDescription)
	, Descriptor(InDescriptor)
{
}

// Frees the descriptor's number, whether it now refers to the socket or to the placeholder. No
// thread may still be inside a call on this object at that point.
FSocketBSD::~FSocketBSD()
{
	::close(Descriptor);
}

bool FSocketBSD::Close()
{
	// The exchange lets only the first of several racing callers do the swap; later calls just
	// return true. The flag goes up before the descriptor changes, so a call that meets the
	// placeholder can already see that the socket was closed.
	if (!bClosed.exchange(true))
	{
		// Replacing the socket drops this descriptor's hold on it as close would: a call in progress keeps its own
		// hold until it returns, and is not woken. Without a placeholder the socket simply stays until destruction.
		const int Placeholder = open("/dev/null", O_RDONLY | O_CLOEXEC);
		if (Placeholder >= 0)
		{
			// dup3 replaces the target in one step, so the number is never free for another open
			// to take. A duplicate does not inherit close-on-exec, hence the flag is given again.
			dup3(Placeholder, Descriptor, O_CLOEXEC);
			::close(Placeholder);
		}
	}
	return true;
}

bool FSocketBSD::Shutdown(ESocketShutdownMode Mode)
{
	// After Close the number refers to the placeholder, so the flag is tested first and the caller
	// gets EBADF rather than an error about a descriptor that is not a socket.
	if (bClosed)
	{
		FSocketSubsystemBSD::SetLastError(EBADF);
		return false;
	}
	int How = SHUT_RDWR;
	if (Mode == ESocketShutdownMode::Read)
	{
		How = SHUT_RD;
	}
	else if (Mode == ESocketShutdownMode::Write)
	{
		How = SHUT_WR;
	}
	if (shutdown(Descriptor, How) != 0)
	{
		return Fail();
	}
	return true;
}

bool FSocketBSD::Bind(const FInternetAddr& Addr)
{
	const sockaddr_in SockAddr = ToSockAddr(Addr);
	if (bind(Descriptor, reinterpret_cast<const sockaddr*>(&SockAddr), sizeof(SockAddr)) != 0)
	{
		return Fail();
	}
	return true;
}

// True means connected or still connecting. For the second case, GetConnectionState tells later
// whether a peer is attached.
bool FSocketBSD::Connect(const FInternetAddr& Addr)
{
	if (bClosed)
	{
		FSocketSubsystemBSD::SetLastError(EBADF);
		return false;
	}
	const sockaddr_in SockAddr = ToSockAddr(Addr);
	if (connect(Descriptor, reinterpret_cast<const sockaddr*>(&SockAddr), sizeof(SockAddr)) == 0)
	{
		return true;
	}
	// EINTR on a blocking socket, like EINPROGRESS on a non-blocking one, leaves the connection being set up.
	if (errno == EINPROGRESS || errno == EINTR)
	{
		return true;
	}
	return Fail();
}

bool FSocketBSD::Listen(int32 MaxBacklog)
{
	if (listen(Descriptor, MaxBacklog) != 0)
	{
		return Fail();
	}
	return true;
}

// A timeout returns true with bHasPendingConnection false; the return value only says whether the
// socket is still open.
bool FSocketBSD::WaitForPendingConnection(bool& bHasPendingConnection, const FTimespan& WaitTime)
{
	bHasPendingConnection = Wait(ESocketWaitConditions::WaitForRead, WaitTime);
	return !bClosed;
}

bool FSocketBSD::HasPendingData(uint32& PendingDataSize)
{
	PendingDataSize = 0;
	if (bClosed)
	{
		return false;
	}
	if (SocketType == SOCKTYPE_Datagram)
	{
		// A zero-length peek with MSG_TRUNC answers the full length of the next datagram in one call, so a datagram
		// that arrives between two separate queries can never be reported with size 0 and then cut to nothing.
		const ssize_t NextSize = recv(Descriptor, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
		// The second look at bClosed covers a Close during the peek. An empty queue also ends
		// here, and the last error code is left as it was. A zero-length datagram does not: it
		// answers true with size 0.
		if (NextSize < 0 || bClosed)
		{
			return false;
		}
		PendingDataSize = uint32(NextSize);
		return true;
	}
	int Count = 0;
	// For a stream this counts the bytes that can be read now. Zero gives false, both when nothing
	// has arrived yet and when the peer has ended the stream.
	if (ioctl(Descriptor, FIONREAD, &Count) != 0)
	{
		return Fail();
	}
	if (Count > 0)
	{
		PendingDataSize = uint32(Count);
		return true;
	}
	return false;
}

FSocket* FSocketBSD::Accept(const FString& InSocketDescription)
{
	// The other overload needs somewhere to put the peer's address; here it is dropped.
	TSharedRef<FInternetAddr> Ignored = ISocketSubsystem::Get()->CreateInternetAddr();
	return Accept(*Ignored, InSocketDescription);
}

FSocket* FSocketBSD::Accept(FInternetAddr& OutAddr, const FString& InSocketDescription)
{
	if (bClosed)
	{
		FSocketSubsystemBSD::SetLastError(EBADF);
		return nullptr;
	}
	sockaddr_in Peer;
	socklen_t PeerSize = sizeof(Peer);
	int NewDescriptor = -1;
	do
	{
		// A signal merely restarts the call. Close-on-exec is requested again because an accepted
		// socket does not take it from the listener.
		NewDescriptor = accept4(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &PeerSize, SOCK_CLOEXEC);
	} while (NewDescriptor < 0 && errno == EINTR);
	if (NewDescriptor < 0)
	{
		Fail();
		return nullptr;
	}
	FromSockAddr(Peer, OutAddr);
	return Wrap(NewDescriptor, SOCKTYPE_Streaming, InSocketDescription);
}

// Unlike a receive, a send that would block on a non-blocking socket is a failure: it returns
// false with EAGAIN as the last error and BytesSent 0.
bool FSocketBSD::SendTo(const uint8* Data, int32 Count, int32& BytesSent, const FInternetAddr& Destination)
{
	BytesSent = 0;
	if (bClosed)
	{
		FSocketSubsystemBSD::SetLastError(EBADF);
		return false;
	}
	const sockaddr_in SockAddr = ToSockAddr(Destination);
	ssize_t Result;
	do
	{
		// MSG_NOSIGNAL turns a broken connection into an EPIPE error instead of a SIGPIPE signal,
		// which would end the process by default. A negative Count is raised to 0, since as a
		// size_t it would become a huge length.
		Result = sendto(Descriptor, Data, size_t(std::max(Count, 0)), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&SockAddr),
			sizeof(SockAddr));
	} while (Result < 0 && errno == EINTR);
	if (Result < 0)
	{
		return Fail();
	}
	BytesSent = int32(Result);
	return true;
}

bool FSocketBSD::Send(const uint8* Data, int32 Count, int32& BytesSent)
{
	BytesSent = 0;
	if (bClosed)
	{
		FSocketSubsystemBSD::SetLastError(EBADF);
		return false;
	}
	ssize_t Result;
	do
	{
		Result = send(Descriptor, Data, size_t(std::max(Count, 0)), MSG_NOSIGNAL);
	} while (Result < 0 && errno == EINTR);
	if (Result < 0)
	{
		return Fail();
	}
	// A non-blocking stream may take only part of the data, so the caller must compare BytesSent
	// with Count and send the rest.
	BytesSent = int32(Result);
	return true;
}

bool FSocketBSD::RecvFrom(uint8* Data, int32 BufferSize, int32& BytesRead, FInternetAddr& Source, ESocketReceiveFlags::Type Flags)
{
	BytesRead = 0;
	if (bClosed)
	{
		FSocketSubsystemBSD::SetLastError(EBADF);
		return false;
	}
	sockaddr_in From;
	std::memset(&From, 0, sizeof(From));
	socklen_t FromSize = sizeof(From);
	ssize_t Result;
	do
	{
		// The call overwrites this length, so it is set afresh for each attempt.
		FromSize = sizeof(From);
		Result = recvfrom(Descriptor, Data, size_t(std::max(BufferSize, 0)), TranslateFlags(Flags), reinterpret_cast<sockaddr*>(&From),
			&FromSize);
	} while (Result < 0 && errno == EINTR);

	// FinishReceive reads errno when Result is negative, so no call that could change errno may
	// come between the receive and this line.
	const bool bSuccess = FinishReceive(long(Result), BufferSize, BytesRead);
	// An empty queue also counts as success but brings no sender, so Result is tested too and
	// Source stays untouched in that case.
	if (bSuccess && Result >= 0)
	{
		// From is used only when the system filled in a complete IPv4 address.
		if (FromSize >= socklen_t(sizeof(From)) && From.sin_family == AF_INET)
		{
			FromSockAddr(From, Source);
		}
		else if (SocketType == SOCKTYPE_Streaming)
		{
			// A stream receive names no sender; the sender of every byte is the connected peer.
			GetPeerAddress(Source);
		}
	}
	return bSuccess;
}

bool FSocketBSD::Recv(uint8* Data, int32 BufferSize, int32& BytesRead, ESocketReceiveFlags::Type Flags)
{
	BytesRead = 0;
	if (bClosed)
	{
		FSocketSubsystemBSD::SetLastError(EBADF);
		return false;
	}
	ssize_t Result;
	do
	{
		Result = recv(Descriptor, Data, size_t(std::max(BufferSize, 0)), TranslateFlags(Flags));
	} while (Result < 0 && errno == EINTR);
	return FinishReceive(long(Result), BufferSize, BytesRead);
}

// Returns true for data, for a zero-length datagram and for an empty non-blocking queue, the last
// two with BytesRead 0. Returns false for a closed socket, the end of a stream or a real error.
// BytesRead must be 0 on entry, as it is written only when data came.
bool FSocketBSD::FinishReceive(long Result, int32 BufferSize, int32& BytesRead)
{
	// Tested before bClosed, so bytes already taken from the socket still reach the caller when
	// Close happens at the same time.
	if (Result > 0)
	{
		BytesRead = int32(Result);
		return true;
	}
	if (Result <= 0 && bClosed)
	{
		// Close shut the socket down while this call was under way, which ends a receive with nothing.
		FSocketSubsystemBSD::SetLastError(EBADF);
		return false;
	}
	if (Result == 0)
	{
		// Zero bytes is a zero-length datagram, or, on a stream asked for bytes, the end of the stream.
		if (SocketType == SOCKTYPE_Streaming && BufferSize > 0)
		{
			FSocketSubsystemBSD::SetLastError(ENOTCONN);
			return false;
		}
		return true;
	}
	// Having nothing to read yet is not a failure, so a polling caller can tell it from a lost
	// connection by the return value.
	if (WouldBlock(errno))
	{
		return true;
	}
	return Fail();
}

// Waits until the condition holds, the time runs out or the socket is found closed. The deadline
// is fixed once, so interruptions and discarded error reports do not lengthen the wait.
bool FSocketBSD::Wait(ESocketWaitConditions::Type Condition, FTimespan WaitTime)
{
	short Events = 0;
	switch (Condition)
	{
	case ESocketWaitConditions::WaitForRead:
		Events = POLLIN;
		break;
	case ESocketWaitConditions::WaitForWrite:
		Events = POLLOUT;
		break;
	case ESocketWaitConditions::WaitForReadOrWrite:
		Events = POLLIN | POLLOUT;
		break;
	}

	using FClock = std::chrono::steady_clock;
	// A year stands for "forever" and keeps the deadline arithmetic far from overflow.
	const int64 MaxTicks = ETimespan::TicksPerDay * 365;
	// A negative time becomes 0, which makes a single check without blocking.
	const int64 Ticks = std::min(std::max(WaitTime.GetTicks(), int64(0)), MaxTicks);
	const FClock::time_point Deadline = FClock::now() + std::chrono::microseconds(Ticks / ETimespan::TicksPerMicrosecond);

	for (;;)
	{
		if (bClosed)
		{
			return false;
		}
		const int64 RemainingMicroseconds =
			std::max<int64>(0, std::chrono::duration_cast<std::chrono::microseconds>(Deadline - FClock::now()).count());
		// Rounding up keeps poll from returning just short of the deadline: 1500 microseconds give
		// (1500 + 999) / 1000 = 2 ms and 1 gives 1 ms, while 0 stays 0. The cap fits the value
		// into poll's int.
		const int TimeoutMilliseconds = int(std::min<int64>((RemainingMicroseconds + 999) / 1000, INT_MAX));

		pollfd Fd{Descriptor, Events, 0};
		const int Result = poll(&Fd, 1, TimeoutMilliseconds);
		if (Result < 0)
		{
			if (errno == EINTR)
			{
				continue;
			}
			return Fail();
		}
		// A socket closed during the wait has the placeholder on its number by now, which answers anything.
		if (bClosed || Result == 0)
		{
			return false;
		}

		const short Returned = Fd.revents;
		// The requested event is tested before the error flags, so data that is ready is reported
		// even if an error is pending too.
		if (Returned & Events)
		{
			return true;
		}
		if (Returned & POLLNVAL)
		{
			return false;
		}
		// On a stream, an error or hang-up counts as ready: the next call will not block and will
		// tell the caller what happened.
		if (SocketType != SOCKTYPE_Datagram && (Returned & (POLLERR | POLLHUP)))
		{
			return true;
		}
		if (Returned & POLLERR)
		{
			// Queued reports keep POLLERR raised, so without draining them the next poll would
			// return at once and the loop would spin.
			DiscardErrorReports();
		}
		else if (Returned & POLLHUP)
		{
			return false;
		}
		// This test ends the loop even if new error reports make every poll return early.
		if (FClock::now() >= Deadline)
		{
			return false;
		}
	}
}

void FSocketBSD::DiscardErrorReports()
{
	// Bounded, in case reports keep arriving faster than they are read.
	for (int32 Report = 0; Report < 64; ++Report)
	{
		// The contents are thrown away, so it does not matter if a report is cut to fit these
		// buffers.
		uint8 Payload[64];
		uint8 Control[512];
		iovec Vector{Payload, sizeof(Payload)};
		msghdr Message;
		std::memset(&Message, 0, sizeof(Message));
		Message.msg_iov = &Vector;
		Message.msg_iovlen = 1;
		Message.msg_control = Control;
		Message.msg_controllen = sizeof(Control);
		if (recvmsg(Descriptor, &Message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
		{
			break;
		}
	}
	int PendingError = 0;
	socklen_t Size = sizeof(PendingError);
	// Reading SO_ERROR also clears it. Left in place, the error of an earlier send would make a
	// later call on this socket fail.
	getsockopt(Descriptor, SOL_SOCKET, SO_ERROR, &PendingError, &Size);
}

ESocketConnectionState FSocketBSD::GetConnectionState()
{
	if (bClosed)
	{
		return SCS_NotConnected;
	}
	// No events are requested, yet poll still reports errors, hang-ups and bad descriptors; the
	// zero timeout makes this a plain query.
	pollfd Fd{Descriptor, 0, 0};
	if (poll(&Fd, 1, 0) < 0)
	{
		Fail();
		return SCS_ConnectionError;
	}
	if (Fd.revents & (POLLERR | POLLNVAL))
	{
		return SCS_ConnectionError;
	}
	if (SocketType == SOCKTYPE_Datagram)
	{
		// A datagram socket needs no peer here: it counts as connected once it has a local port.
		return GetPortNo() != 0 ? SCS_Connected : SCS_NotConnected;
	}
	// Like the engine's probe, this does not look for the peer's end of stream: an attached peer is connected.
	sockaddr_in Peer;
	socklen_t PeerSize = sizeof(Peer);
	// While a connection is still being set up there is no peer name, so the answer is
	// SCS_NotConnected. That is an expected answer, so no last error is recorded for it.
	return getpeername(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &PeerSize) == 0 ? SCS_Connected : SCS_NotConnected;
}

void FSocketBSD::GetAddress(FInternetAddr& OutAddr)
{
	sockaddr_in Local;
	std::memset(&Local, 0, sizeof(Local));
	socklen_t LocalSize = sizeof(Local);
	if (getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Local), &LocalSize) != 0)
	{
		Fail();
	}
	FromSockAddr(Local, OutAddr);
}

// OutAddr is written only on success, so after a failure RecvFrom's Source keeps its earlier
// value.
bool FSocketBSD::GetPeerAddress(FInternetAddr& OutAddr)
{
	sockaddr_in Peer;
	socklen_t PeerSize = sizeof(Peer);
	if (getpeername(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &PeerSize) != 0)
	{
		return Fail();
	}
	FromSockAddr(Peer, OutAddr);
	return true;
}

bool FSocketBSD::SetNonBlocking(bool bIsNonBlocking)
{
	// The current flags are read first so that only O_NONBLOCK changes and the other status flags
	// survive.
	const int Flags = fcntl(Descriptor, F_GETFL, 0);
	if (Flags < 0)
	{
		return Fail();
	}
	const int NewFlags = bIsNonBlocking ? (Flags | O_NONBLOCK) : (Flags & ~O_NONBLOCK);
	if (fcntl(Descriptor, F_SETFL, NewFlags) != 0)
	{
		return Fail();
	}
	return true;
}

bool FSocketBSD::SetIntOption(int Level, int Option, int Value)
{
	if (setsockopt(Descriptor, Level, Option, &Value, sizeof(Value)) != 0)
	{
		return Fail();
	}
	return true;
}

bool FSocketBSD::SetBroadcast(bool bAllowBroadcast)
{
	return SetIntOption(SOL_SOCKET, SO_BROADCAST, bAllowBroadcast ? 1 : 0);
}

bool FSocketBSD::ChangeMembership(const FInternetAddr& GroupAddress, int Option)
{
	const sockaddr_in Group = ToSockAddr(GroupAddress);
	ip_mreq Request;
	std::memset(&Request, 0, sizeof(Request));
	Request.imr_multiaddr = Group.sin_addr;
	Request.imr_interface.s_addr = htonl(INADDR_ANY);
	if (setsockopt(Descriptor, IPPROTO_IP, Option, &Request, sizeof(Request)) != 0)
	{
		return Fail();
	}
	return true;
}

bool FSocketBSD::SetMulticastLoopback(bool bLoopback)
{
	return SetIntOption(IPPROTO_IP, IP_MULTICAST_LOOP, bLoopback ? 1 : 0);
}

bool FSocketBSD::SetMulticastTtl(uint8 TimeToLive)
{
	// A value of 0 keeps multicast datagrams on this host and 1 keeps them on the local network;
	// each router on the way lowers it by one.
	return SetIntOption(IPPROTO_IP, IP_MULTICAST_TTL, int(TimeToLive));
}

bool FSocketBSD::SetReuseAddr(bool bAllowReuse)
{
	return SetIntOption(SOL_SOCKET, SO_REUSEADDR, bAllowReuse ? 1 : 0);
}

bool FSocketBSD::SetLinger(bool bShouldLinger, int32 Timeout)
{
	linger Value;
	Value.l_onoff = bShouldLinger ? 1 : 0;
	// Counted in seconds. With lingering on and a time of 0, which are the declared defaults,
	// closing a stream drops unsent data and resets the connection.
	Value.l_linger = Timeout;
	if (setsockopt(Descriptor, SOL_SOCKET, SO_LINGER, &Value, sizeof(Value)) != 0)
	{
		return Fail();
	}
	return true;
}

// With the queue on, the system keeps reports about failed sends, such as an unreachable port,
// until they are read; Wait discards them on a datagram socket.
bool FSocketBSD::SetRecvErr(bool bUseErrorQueue)
{
	return SetIntOption(IPPROTO_IP, IP_RECVERR, bUseErrorQueue ? 1 : 0);
}

// Asks the system rather than remembering what Bind was given, so after binding to port 0 it
// returns the port the system chose. The result is 0 for an unbound socket and after a failure.
int32 FSocketBSD::GetPortNo()
{
	sockaddr_in Local;
	std::memset(&Local, 0, sizeof(Local));
	socklen_t LocalSize = sizeof(Local);
	if (getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Local), &LocalSize) != 0)
	{
		Fail();
		return 0;
	}
	return int32(ntohs(Local.sin_port));
}
