/*
 * Sends each packet as one UDP datagram to the target stored by Open, which must succeed before
 * Send is called, and counts successes and failures.
 */
#include "UdpSender.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace VelcastEmulator
{
	FUdpSender::~FUdpSender()
	{
		if (Socket >= 0)
		{
			close(Socket);
		}
	}

	bool FUdpSender::Open(const FEndpoint& InTarget, std::string& OutError)
	{
		Target = InTarget;
		Socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		if (Socket < 0)
		{
			OutError = std::string("cannot create a UDP socket: ") + std::strerror(errno);
			return false;
		}
		const int On = 1;
		// Without SO_BROADCAST the system refuses sends to a broadcast address.
		setsockopt(Socket, SOL_SOCKET, SO_BROADCAST, &On, sizeof(On));
		return true;
	}

	bool FUdpSender::Send(const std::vector<uint8_t>& Bytes)
	{
		const ssize_t Sent = sendto(Socket, Bytes.data(), Bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&Target.Address),
			sizeof(Target.Address));
		if (Sent != static_cast<ssize_t>(Bytes.size()))
		{
			++SendErrors;
			// errno is meaningful only when sendto returned a negative value.
			LastError = Sent < 0 ? std::strerror(errno) : "short send";
			return false;
		}
		++DatagramsSent;
		return true;
	}
}
