/*
 * Converts between "HOST:PORT" text and IPv4 socket addresses: text is split at its last colon,
 * its port checked and its host resolved, while a socket's own or peer address is read back
 * through the system. Address holds both parts in network byte order, so the port is swapped on
 * the way in and again on the way out. Parsing writes the output endpoint only once everything has
 * succeeded.
 */
#include "Endpoint.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <netdb.h>
#include <sys/socket.h>

namespace VelcastEmulator
{
	bool FEndpoint::Parse(const std::string& Text, bool bAllowAnyPort, FEndpoint& OutEndpoint, std::string& OutError)
	{
		const size_t Colon = Text.rfind(':');
		if (Colon == std::string::npos || Colon == 0 || Colon + 1 == Text.size())
		{
			OutError = "'" + Text + "' is not HOST:PORT";
			return false;
		}
		const std::string Host = Text.substr(0, Colon);
		const std::string PortText = Text.substr(Colon + 1);
		char* End = nullptr;
		const long Port = std::strtol(PortText.c_str(), &End, 10);
		// strtol accepts leading blanks and signs, so the digit search is what rejects "+80". A
		// number too large for long saturates and fails the range check.
		if (*End != '\0' || Port < 0 || Port > 65535 || PortText.find_first_not_of("0123456789") != std::string::npos)
		{
			OutError = "'" + PortText + "' is not a port number (0 to 65535)";
			return false;
		}
		if (Port == 0 && !bAllowAnyPort)
		{
			OutError = "port 0 cannot be sent to";
			return false;
		}

		addrinfo Hints{};
		Hints.ai_family = AF_INET;
		addrinfo* Found = nullptr;
		const int Result = getaddrinfo(Host.c_str(), nullptr, &Hints, &Found);
		if (Result != 0 || Found == nullptr)
		{
			OutError = "cannot resolve '" + Host + "': " + gai_strerror(Result);
			return false;
		}
		// The AF_INET hint makes this cast valid. The first result is copied out before the list
		// is freed.
		OutEndpoint.Address = *reinterpret_cast<const sockaddr_in*>(Found->ai_addr);
		OutEndpoint.Address.sin_port = htons(static_cast<uint16_t>(Port));
		freeaddrinfo(Found);
		return true;
	}

	FEndpoint FEndpoint::FromSocket(int Socket, bool bPeer)
	{
		FEndpoint Endpoint;
		socklen_t Length = sizeof(Endpoint.Address);
		sockaddr* Address = reinterpret_cast<sockaddr*>(&Endpoint.Address);
		if (bPeer)
		{
			getpeername(Socket, Address, &Length);
		}
		else
		{
			getsockname(Socket, Address, &Length);
		}
		return Endpoint;
	}

	uint16_t FEndpoint::GetPort() const
	{
		return ntohs(Address.sin_port);
	}

	std::string FEndpoint::ToString() const
	{
		char Text[INET_ADDRSTRLEN] = {};
		inet_ntop(AF_INET, &Address.sin_addr, Text, sizeof(Text));
		return std::string(Text) + ":" + std::to_string(GetPort());
	}
}
