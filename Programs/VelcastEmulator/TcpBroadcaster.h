#pragma once

#include "Endpoint.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <poll.h>

namespace VelcastEmulator
{
	/**
	 * A listening TCP socket that sends every packet to every connected client, back to back. Nothing blocks: a
	 * client whose send buffer is full keeps the unsent rest of its current packet and skips whole packets until
	 * it has taken that rest, so that its stream stays cut at packet boundaries; a client that takes nothing for
	 * the stall timeout is dropped. Clients that close are dropped at once. Whatever clients send is discarded.
	 * Single-threaded: all calls on one thread.
	 */
	class FTcpBroadcaster
	{
	public:
		FTcpBroadcaster() = default;
		~FTcpBroadcaster();
		FTcpBroadcaster(const FTcpBroadcaster&) = delete;
		FTcpBroadcaster& operator=(const FTcpBroadcaster&) = delete;

		/** Binds and listens on Endpoint (port 0: a free port). Returns false with a message in OutError. */
		bool Listen(const FEndpoint& Endpoint, std::string& OutError);

		/** The bound address and port. */
		FEndpoint GetLocalEndpoint() const;

		/** With bSplit, every write takes a random number of bytes, so packets reach the wire cut anywhere. */
		void SetSplitWrites(bool bSplit, uint64_t Seed);

		/** Kernel send buffer size in bytes for clients accepted from now on; 0 keeps the system's default. */
		void SetClientSendBufferSize(int32_t Bytes) { ClientSendBufferSize = Bytes; }

		/** How long a client may take no bytes at all while it owes some before it is dropped. */
		void SetStallTimeout(std::chrono::milliseconds Timeout) { StallTimeout = Timeout; }

		/**
		 * Accepts waiting connections, drops closed ones and stalled ones, and sends what clients still owe.
		 * Appends one line per event (connected, disconnected, skipping, dropped) to OutEvents.
		 */
		void Service(std::vector<std::string>& OutEvents);

		/** Sends Bytes to every client that owes nothing; clients that still owe bytes skip it. */
		void Broadcast(const std::vector<uint8_t>& Bytes, std::vector<std::string>& OutEvents);

		/** Keeps servicing until no client owes bytes or Timeout has passed; for a clean end of the stream. */
		void Drain(std::chrono::milliseconds Timeout, std::vector<std::string>& OutEvents);

		/** Descriptors whose readiness calls for Service: the listener, every client, and writability where owed. */
		void AppendPollDescriptors(std::vector<pollfd>& OutDescriptors) const;

		int32_t GetClientCount() const { return static_cast<int32_t>(Clients.size()); }
		/** Clients that still owe the rest of a packet, and so would skip the next one. */
		int32_t GetOwingClientCount() const;
		uint64_t GetAcceptedCount() const { return AcceptedCount; }
		/** Clients dropped because they took nothing for the stall timeout. */
		uint64_t GetStalledCount() const { return StalledCount; }
		/** Packets not sent to a client because it still owed the rest of an earlier one, over all clients. */
		uint64_t GetSkippedPackets() const { return SkippedPackets; }
		/** Packets handed to Broadcast. */
		uint64_t GetPacketsBroadcast() const { return PacketsBroadcast; }

	private:
		struct FClient
		{
			int Socket = -1;
			std::string Name;
			std::vector<uint8_t> Backlog;
			size_t BacklogOffset = 0;
			/** Packets skipped since the client last owed nothing. */
			uint64_t SkippedInRow = 0;
			std::chrono::steady_clock::time_point LastProgress;
		};

		enum class EWriteResult
		{
			Done,
			Blocked,
			Failed,
		};

		EWriteResult WriteBacklog(FClient& Client);
		void AcceptClients(std::vector<std::string>& OutEvents);
		/** Closes the client at Index and removes it. */
		void RemoveClient(size_t Index);
		size_t NextWriteSize(size_t Remaining);

		int ListenSocket = -1;
		std::vector<FClient> Clients;
		bool bSplitWrites = false;
		std::mt19937_64 Random;
		int32_t ClientSendBufferSize = 0;
		std::chrono::milliseconds StallTimeout{5000};
		uint64_t AcceptedCount = 0;
		uint64_t StalledCount = 0;
		uint64_t SkippedPackets = 0;
		uint64_t PacketsBroadcast = 0;
	};
}
