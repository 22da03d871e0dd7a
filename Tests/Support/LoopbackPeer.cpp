/*
 * Gives tests a UDP sender and a one-client TCP server on raw POSIX sockets. Each descriptor is
 * either open or -1, and a constructor that fails to set up its socket leaves -1 instead of
 * throwing, so callers ask IsOpen or IsListening first. For TCP the order is construct, Accept,
 * then Send.
 */
#include "LoopbackPeer.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace OstrelTest
{
	namespace
	{
		sockaddr_in MakeAddress(const char* Address, uint16_t Port)
		{
			sockaddr_in Result;
			std::memset(&Result, 0, sizeof(Result));
			Result.sin_family = AF_INET;
			Result.sin_port = htons(Port);
			inet_pton(AF_INET, Address, &Result.sin_addr);
			return Result;
		}

		// Asks the kernel for the port, the only way to learn it after binding to port 0. Gives 0
		// for a closed descriptor or a failed query.
		uint16_t BoundPort(int Descriptor)
		{
			sockaddr_in Local;
			socklen_t Size = sizeof(Local);
			if (Descriptor < 0 || getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Local), &Size) != 0)
			{
				return 0;
			}
			return ntohs(Local.sin_port);
		}

		// Resets the caller's variable to -1, so a second close does nothing and cannot hit a
		// descriptor number the system has since reused.
		void CloseDescriptor(int& Descriptor)
		{
			if (Descriptor >= 0)
			{
				::close(Descriptor);
				Descriptor = -1;
			}
		}
	}

	FLoopbackUdpPeer::FLoopbackUdpPeer(const char* Address, uint16_t Port)
	{
		Descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		const sockaddr_in Local = MakeAddress(Address, Port);
		if (Descriptor >= 0 && bind(Descriptor, reinterpret_cast<const sockaddr*>(&Local), sizeof(Local)) != 0)
		{
			CloseDescriptor(Descriptor);
		}
	}

	FLoopbackUdpPeer::~FLoopbackUdpPeer()
	{
		CloseDescriptor(Descriptor);
	}

	uint16_t FLoopbackUdpPeer::GetPort() const
	{
		return BoundPort(Descriptor);
	}

	bool FLoopbackUdpPeer::SendTo(uint16_t Port, const std::vector<uint8_t>& Bytes) const
	{
		const sockaddr_in Destination = MakeAddress("127.0.0.1", Port);
		ssize_t Sent;
		do
		{
			Sent = sendto(Descriptor, Bytes.data(), Bytes.size(), 0, reinterpret_cast<const sockaddr*>(&Destination), sizeof(Destination));
		} while (Sent < 0 && errno == EINTR);
		return Sent == ssize_t(Bytes.size());
	}

	FLoopbackTcpServer::FLoopbackTcpServer()
	{
		Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		const sockaddr_in Local = MakeAddress("127.0.0.1", 0);
		if (Listener >= 0 && (bind(Listener, reinterpret_cast<const sockaddr*>(&Local), sizeof(Local)) != 0 || listen(Listener, 4) != 0))
		{
			CloseDescriptor(Listener);
		}
		// Stored now because the port can no longer be queried once the listener is closed.
		Port = BoundPort(Listener);
	}

	FLoopbackTcpServer::~FLoopbackTcpServer()
	{
		CloseDescriptor(Connection);
		CloseDescriptor(Listener);
	}

	bool FLoopbackTcpServer::Accept(double TimeoutSeconds)
	{
		if (Listener < 0)
		{
			return false;
		}
		pollfd Fd{Listener, POLLIN, 0};
		int Ready;
		do
		{
			// poll takes milliseconds: the default 5.0 seconds becomes 5000.
			Ready = poll(&Fd, 1, int(TimeoutSeconds * 1000.0));
		} while (Ready < 0 && errno == EINTR);
		if (Ready != 1)
		{
			return false;
		}
		const int Accepted = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
		if (Accepted < 0)
		{
			return false;
		}
		// The earlier client is dropped only once a new one is accepted; a timeout leaves it
		// connected.
		CloseDescriptor(Connection);
		Connection = Accepted;
		// Every Send call leaves as soon as it is made, so that the reader meets the pieces as they were written.
		const int One = 1;
		setsockopt(Connection, IPPROTO_TCP, TCP_NODELAY, &One, sizeof(One));
		return true;
	}

	bool FLoopbackTcpServer::Send(const uint8_t* Data, size_t Count)
	{
		size_t Done = 0;
		// send may take only part of the data: if 4 of 10 bytes go, the next pass sends 6 from
		// offset 4. Without a connection the loop is skipped, and the result is true only for a
		// Count of 0.
		while (Connection >= 0 && Done < Count)
		{
			// With MSG_NOSIGNAL, a client that has gone gives an error here rather than a SIGPIPE
			// that would end the test process.
			const ssize_t Sent = send(Connection, Data + Done, Count - Done, MSG_NOSIGNAL);
			if (Sent < 0)
			{
				if (errno == EINTR)
				{
					continue;
				}
				return false;
			}
			Done += size_t(Sent);
		}
		return Done == Count;
	}

	void FLoopbackTcpServer::CloseConnection()
	{
		CloseDescriptor(Connection);
	}

	void FLoopbackTcpServer::CloseListener()
	{
		CloseDescriptor(Listener);
	}
}
