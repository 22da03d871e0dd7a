#pragma once

#include "FreeUdpPort.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OstrelTest
{
	/**
	 * A UDP socket on a loopback address that sends datagrams to 127.0.0.1, made with plain system calls so that it
	 * does not depend on the socket layer under test. Holding one also keeps its port taken.
	 */
	class FLoopbackUdpPeer
	{
	public:
		/** Binds to Address (dotted, in 127.0.0.0/8) and Port (0: the system chooses). Check IsOpen. */
		explicit FLoopbackUdpPeer(const char* Address = "127.0.0.1", uint16_t Port = 0);
		~FLoopbackUdpPeer();

		FLoopbackUdpPeer(const FLoopbackUdpPeer&) = delete;
		FLoopbackUdpPeer& operator=(const FLoopbackUdpPeer&) = delete;

		bool IsOpen() const { return Descriptor >= 0; }
		/** The bound port, 0 when not open. */
		uint16_t GetPort() const;
		/** Sends one datagram to 127.0.0.1:Port; true when it was sent whole. Any thread, one at a time. */
		bool SendTo(uint16_t Port, const std::vector<uint8_t>& Bytes) const;

	private:
		int Descriptor = -1;
	};

	using ::FindFreeUdpPort;

	/**
	 * A TCP server on 127.0.0.1 with a port chosen by the system, serving one connection at a time, with plain
	 * system calls. Used from one test thread.
	 */
	class FLoopbackTcpServer
	{
	public:
		FLoopbackTcpServer();
		~FLoopbackTcpServer();

		FLoopbackTcpServer(const FLoopbackTcpServer&) = delete;
		FLoopbackTcpServer& operator=(const FLoopbackTcpServer&) = delete;

		bool IsListening() const { return Listener >= 0; }
		/** The listening port; it stays known after CloseListener. */
		uint16_t GetPort() const { return Port; }
		/** Waits up to TimeoutSeconds for a client and accepts it (closing an earlier one); whether one came. */
		bool Accept(double TimeoutSeconds = 5.0);
		/** Writes every byte to the accepted client, each call as one write without delay; whether all went. */
		bool Send(const uint8_t* Data, size_t Count);
		bool Send(const std::vector<uint8_t>& Bytes) { return Send(Bytes.data(), Bytes.size()); }
		/** Closes the accepted connection: the client sees the stream end. */
		void CloseConnection();
		/** Stops listening; connects to the port are refused from then on. */
		void CloseListener();

	private:
		int Listener = -1;
		int Connection = -1;
		uint16_t Port = 0;
	};
}
