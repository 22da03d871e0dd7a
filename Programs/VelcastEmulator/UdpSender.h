#pragma once

#include "Endpoint.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VelcastEmulator
{
	/** Sends datagrams to one endpoint from an unbound UDP socket (broadcast addresses allowed). */
	class FUdpSender
	{
	public:
		FUdpSender() = default;
		~FUdpSender();
		FUdpSender(const FUdpSender&) = delete;
		FUdpSender& operator=(const FUdpSender&) = delete;

		/** Creates the socket for Target. Returns false with a message in OutError. */
		bool Open(const FEndpoint& Target, std::string& OutError);

		/**
		 * Sends Bytes as one datagram. A failed send (for example, refused by the system because nothing listened
		 * to an earlier one) is counted, not fatal: a capture server keeps sending whether anyone listens or not.
		 */
		bool Send(const std::vector<uint8_t>& Bytes);

		uint64_t GetDatagramsSent() const { return DatagramsSent; }
		uint64_t GetSendErrors() const { return SendErrors; }
		/** The text of the latest send error. */
		const std::string& GetLastError() const { return LastError; }

	private:
		int Socket = -1;
		FEndpoint Target;
		uint64_t DatagramsSent = 0;
		uint64_t SendErrors = 0;
		std::string LastError;
	};
}
