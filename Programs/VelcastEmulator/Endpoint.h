#pragma once

#include <cstdint>
#include <string>

#include <netinet/in.h>

namespace VelcastEmulator
{
	/** An IPv4 address and port, read from "HOST:PORT" where HOST is a dotted address or a host name. */
	struct FEndpoint
	{
		sockaddr_in Address{};

		/** Resolves Text; port 0 is refused unless bAllowAnyPort. Returns false with a message in OutError. */
		static bool Parse(const std::string& Text, bool bAllowAnyPort, FEndpoint& OutEndpoint, std::string& OutError);

		/** The endpoint of a bound or connected socket. */
		static FEndpoint FromSocket(int Socket, bool bPeer);

		uint16_t GetPort() const;

		/** "a.b.c.d:port". */
		std::string ToString() const;
	};
}
