#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

/** A UDP socket bound to the loopback address on a port the system picks, for the emulator to send to; closed with it. */
class FLoopbackUdpReceiver
{
public:
	FLoopbackUdpReceiver()
	{
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t Length = sizeof(Address);
		bBound = bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0
			&& getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0;
		Endpoint = "127.0.0.1:" + std::to_string(ntohs(Address.sin_port));
	}
	~FLoopbackUdpReceiver() { close(Socket); }

	FLoopbackUdpReceiver(const FLoopbackUdpReceiver&) = delete;
	FLoopbackUdpReceiver& operator=(const FLoopbackUdpReceiver&) = delete;

	const int Socket = socket(AF_INET, SOCK_DGRAM, 0);
	/** "127.0.0.1:PORT". */
	std::string Endpoint;
	bool bBound = false;
};
