#pragma once

#include "WaitForCondition.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace VelcastEmulator
{
	class FTcpBroadcaster;
}

namespace OstrelTest
{
	/**
	 * The kernel's UDP counters of this network namespace (/proc/net/snmp). They count for every process on the
	 * machine, so a difference over a test is an upper bound of what the test's own sockets lost.
	 */
	struct FUdpKernelCounters
	{
		int64_t InDatagrams = 0;
		/** Datagrams the kernel could not deliver to a socket, receive-buffer overflows included. */
		int64_t InErrors = 0;
		/** Datagrams dropped because a socket's receive buffer was full. */
		int64_t RcvbufErrors = 0;

		/** The counters now; all zero when the file cannot be read. */
		static FUdpKernelCounters Read();

		/**
		 * Datagrams the kernel dropped for the UDP socket bound to local port Port, over its life (/proc/net/udp);
		 * -1 when no socket of this process's network namespace holds the port. Read it while the socket is open.
		 */
		static int64_t ReadSocketDrops(uint16_t Port);
	};

	/**
	 * A TCP server on 127.0.0.1 that accepts any number of clients and streams packets to them from a thread of its
	 * own: one packet every interval, taken in turn from a list, sent to every client. It drives the capture-server
	 * emulator's broadcaster, so a client is only ever sent whole packets from the start of one: while it cannot
	 * take the rest of a packet it skips new ones. A client that closes or fails is dropped; a slow one never is.
	 * The listener allows the port to be taken again at once, so that a test can stop one server and start another
	 * on the same port.
	 */
	class FTcpPacketBroadcaster
	{
	public:
		/** Listens on Port (0: the system chooses); check IsListening. */
		explicit FTcpPacketBroadcaster(uint16_t Port = 0);
		/** Stops the thread and closes every socket. */
		~FTcpPacketBroadcaster();

		FTcpPacketBroadcaster(const FTcpPacketBroadcaster&) = delete;
		FTcpPacketBroadcaster& operator=(const FTcpPacketBroadcaster&) = delete;

		bool IsListening() const { return Port != 0; }
		uint16_t GetPort() const { return Port; }

		/** Starts serving Packets (not empty), one every Interval. Call once, from the thread that made this. */
		void Start(std::vector<std::vector<uint8_t>> Packets, std::chrono::microseconds Interval);
		/** Ends the thread and closes the listener and every client; the port is free again afterwards. */
		void Stop();

		int64_t GetAcceptedCount() const { return Accepted.load(); }
		/** Packets handed to clients so far (begun; a client that fails mid-packet still counts it). */
		int64_t GetPacketsSent() const { return PacketsSent.load(); }
		/** Clients connected now. */
		int32_t GetClientCount() const { return Clients.load(); }

	private:
		void Serve(std::vector<std::vector<uint8_t>> Packets, std::chrono::microseconds Interval);

		/** Touched only by the serving thread once Start has run. */
		std::unique_ptr<VelcastEmulator::FTcpBroadcaster> Server;
		uint16_t Port = 0;
		std::thread Thread;
		std::atomic<bool> bStopping{false};
		std::atomic<int64_t> Accepted{0};
		std::atomic<int64_t> PacketsSent{0};
		std::atomic<int32_t> Clients{0};
	};
}
