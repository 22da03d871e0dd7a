/*
 * Binds a UDP socket to port 0 on loopback, which makes the system pick a port, and reads the
 * choice back with getsockname.
 */
#include "FreeUdpPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

uint16_t FindFreeUdpPort()
{
	const int Socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (Socket < 0)
	{
		return 0;
	}
	sockaddr_in Address{};
	Address.sin_family = AF_INET;
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	Address.sin_port = 0;
	socklen_t Length = sizeof(Address);
	// Stays 0 when either call below fails.
	uint16_t Port = 0;
	if (bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0
		&& getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
	{
		Port = ntohs(Address.sin_port);
	}
	close(Socket);
	return Port;
}
