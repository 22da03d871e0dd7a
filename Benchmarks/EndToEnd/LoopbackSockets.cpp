#include "LoopbackSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace OstrelEndToEnd
{
	namespace
	{
		sockaddr_in LoopbackAddress(uint16 Port)
		{
			sockaddr_in Address{};
			Address.sin_family = AF_INET;
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			Address.sin_port = htons(Port);
			return Address;
		}

		FSocketHandle Bound(int Type)
		{
			FSocketHandle Socket(socket(AF_INET, Type, 0));
			// Port 0 asks the system for a free port, so runs do not collide on a fixed number.
			const sockaddr_in Address = LoopbackAddress(0);
			checkf(bind(Socket.Get(), reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0,
			       TEXT("bind: %d"), errno);
			return Socket;
		}

		FSocketHandle Connected(int Type, uint16 Port)
		{
			FSocketHandle Socket(socket(AF_INET, Type, 0));
			const sockaddr_in Address = LoopbackAddress(Port);
			checkf(connect(Socket.Get(), reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0,
			       TEXT("connect: %d"), errno);
			return Socket;
		}
	} // namespace

	FSocketHandle& FSocketHandle::operator=(FSocketHandle&& Other) noexcept
	{
		Reset();
		Fd = Other.Fd;
		// Other gives up the descriptor, or both destructors would close it.
		Other.Fd = -1;
		return *this;
	}

	void FSocketHandle::Reset()
	{
		if (Fd >= 0)
		{
			close(Fd);
			// Makes a second Reset harmless; the system may already have reused the number for
			// another file.
			Fd = -1;
		}
	}

	void FSocketHandle::Shutdown() const
	{
		if (Fd >= 0)
		{
			shutdown(Fd, SHUT_RDWR);
		}
	}

	uint16 FSocketHandle::LocalPort() const
	{
		sockaddr_in Address{};
		socklen_t Length = sizeof(Address);
		getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Length);
		return ntohs(Address.sin_port);
	}

	FSocketHandle BindUdp()
	{
		return Bound(SOCK_DGRAM);
	}

	FSocketHandle ConnectUdp(uint16 Port)
	{
		return Connected(SOCK_DGRAM, Port);
	}

	FSocketHandle ListenTcp()
	{
		FSocketHandle Socket = Bound(SOCK_STREAM);
		checkf(listen(Socket.Get(), 4) == 0, TEXT("listen: %d"), errno);
		return Socket;
	}

	FSocketHandle AcceptTcp(const FSocketHandle& Listener, int TimeoutMs)
	{
		pollfd Poll{Listener.Get(), POLLIN, 0};
		// Polling first bounds the wait, as accept alone could block forever. Timeout (0) and
		// error (-1) both return an invalid handle.
		if (poll(&Poll, 1, TimeoutMs) != 1)
		{
			return FSocketHandle();
		}
		FSocketHandle Connection(accept(Listener.Get(), nullptr, nullptr));
		const int One = 1;
		setsockopt(Connection.Get(), IPPROTO_TCP, TCP_NODELAY, &One, sizeof(One));
		return Connection;
	}

	FSocketHandle ConnectTcp(uint16 Port)
	{
		return Connected(SOCK_STREAM, Port);
	}
} // namespace OstrelEndToEnd
