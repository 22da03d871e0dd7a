/*
 * Serves one packet stream to many TCP clients from a single thread, over sockets that do not
 * block. Listen comes first; after it Service accepts, reads and flushes, while Broadcast hands
 * out the next packet and Drain repeats Service at the end. They share a backlog and an offset per
 * client, and WriteBacklog is where bytes are sent and the offset moves on. An empty backlog means
 * that the client stands at a packet boundary and can take a new packet.
 */
#include "TcpBroadcaster.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VelcastEmulator
{
	FTcpBroadcaster::~FTcpBroadcaster()
	{
		while (!Clients.empty())
		{
			RemoveClient(Clients.size() - 1);
		}
		if (ListenSocket >= 0)
		{
			close(ListenSocket);
		}
	}

	bool FTcpBroadcaster::Listen(const FEndpoint& Endpoint, std::string& OutError)
	{
		ListenSocket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
		if (ListenSocket < 0)
		{
			OutError = std::string("cannot create a TCP socket: ") + std::strerror(errno);
			return false;
		}
		// A restarted emulator may bind the port again at once, while old connections linger in TIME_WAIT.
		const int On = 1;
		setsockopt(ListenSocket, SOL_SOCKET, SO_REUSEADDR, &On, sizeof(On));
		if (bind(ListenSocket, reinterpret_cast<const sockaddr*>(&Endpoint.Address), sizeof(Endpoint.Address)) != 0
			|| listen(ListenSocket, 16) != 0)
		{
			// The message is built before close, which may overwrite errno. Setting ListenSocket
			// back to -1 keeps the destructor from closing the descriptor a second time.
			OutError = "cannot listen on " + Endpoint.ToString() + ": " + std::strerror(errno);
			close(ListenSocket);
			ListenSocket = -1;
			return false;
		}
		return true;
	}

	FEndpoint FTcpBroadcaster::GetLocalEndpoint() const
	{
		return FEndpoint::FromSocket(ListenSocket, false);
	}

	void FTcpBroadcaster::SetSplitWrites(bool bSplit, uint64_t Seed)
	{
		bSplitWrites = bSplit;
		Random.seed(Seed);
	}

	size_t FTcpBroadcaster::NextWriteSize(size_t Remaining)
	{
		// Remaining must be above 0 for the modulo; WriteBacklog asks only while bytes are left.
		// With 5 left, a split write takes 1 to 5 bytes, never 0.
		return bSplitWrites ? 1 + static_cast<size_t>(Random() % Remaining) : Remaining;
	}

	// Sends from the offset until the backlog is empty or the socket refuses. If 600 of 1000 bytes
	// go out and the next send would block, the offset stays at 600 and the next call goes on from
	// there.
	FTcpBroadcaster::EWriteResult FTcpBroadcaster::WriteBacklog(FClient& Client)
	{
		while (Client.BacklogOffset < Client.Backlog.size())
		{
			const size_t Size = NextWriteSize(Client.Backlog.size() - Client.BacklogOffset);
			const ssize_t Sent = send(Client.Socket, Client.Backlog.data() + Client.BacklogOffset, Size, MSG_NOSIGNAL | MSG_DONTWAIT);
			if (Sent < 0)
			{
				if (errno == EINTR)
				{
					continue;
				}
				return errno == EAGAIN || errno == EWOULDBLOCK ? EWriteResult::Blocked : EWriteResult::Failed;
			}
			Client.BacklogOffset += static_cast<size_t>(Sent);
			Client.LastProgress = std::chrono::steady_clock::now();
		}
		Client.Backlog.clear();
		Client.BacklogOffset = 0;
		return EWriteResult::Done;
	}

	void FTcpBroadcaster::AcceptClients(std::vector<std::string>& OutEvents)
	{
		for (;;)
		{
			const int Socket = accept4(ListenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
			if (Socket < 0)
			{
				if (errno == EINTR || errno == ECONNABORTED)
				{
					continue;
				}
				return;
			}
			// Each write leaves at once, so that split writes reach the wire as written.
			const int On = 1;
			setsockopt(Socket, IPPROTO_TCP, TCP_NODELAY, &On, sizeof(On));
			if (ClientSendBufferSize > 0)
			{
				setsockopt(Socket, SOL_SOCKET, SO_SNDBUF, &ClientSendBufferSize, sizeof(ClientSendBufferSize));
			}
			FClient Client;
			Client.Socket = Socket;
			Client.Name = FEndpoint::FromSocket(Socket, true).ToString();
			Client.LastProgress = std::chrono::steady_clock::now();
			OutEvents.push_back("client " + Client.Name + " connected");
			Clients.push_back(std::move(Client));
			++AcceptedCount;
		}
	}

	void FTcpBroadcaster::RemoveClient(size_t Index)
	{
		close(Clients[Index].Socket);
		Clients.erase(Clients.begin() + static_cast<std::ptrdiff_t>(Index));
	}

	void FTcpBroadcaster::Service(std::vector<std::string>& OutEvents)
	{
		if (ListenSocket >= 0)
		{
			AcceptClients(OutEvents);
		}
		const auto Now = std::chrono::steady_clock::now();
		// Runs backwards because RemoveClient shifts later clients down: with three clients,
		// removing 1 moves client 2 to place 1, which has been served already, and the loop goes
		// on with 0.
		for (size_t Index = Clients.size(); Index-- > 0;)
		{
			FClient& Client = Clients[Index];
			bool bClosed = false;
			uint8_t Discard[4096];
			for (;;)
			{
				const ssize_t Received = recv(Client.Socket, Discard, sizeof(Discard), MSG_DONTWAIT);
				if (Received > 0)
				{
					continue;
				}
				bClosed = Received == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
				break;
			}
			if (!bClosed && WriteBacklog(Client) == EWriteResult::Failed)
			{
				bClosed = true;
			}
			if (bClosed)
			{
				OutEvents.push_back("client " + Client.Name + " disconnected");
				RemoveClient(Index);
				continue;
			}
			// Only a client that owes bytes can stall, so one that is idle because nothing is
			// broadcast stays. A write in this pass may set LastProgress later than Now; the
			// difference is then negative and counts as no stall.
			if (!Client.Backlog.empty() && Now - Client.LastProgress >= StallTimeout)
			{
				OutEvents.push_back("client " + Client.Name + " dropped: it took no data for "
					+ std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(StallTimeout).count()) + " ms");
				++StalledCount;
				RemoveClient(Index);
				continue;
			}
			if (Client.Backlog.empty() && Client.SkippedInRow > 0)
			{
				OutEvents.push_back("client " + Client.Name + " reads again after " + std::to_string(Client.SkippedInRow) + " skipped packets");
				Client.SkippedInRow = 0;
			}
		}
	}

	void FTcpBroadcaster::Broadcast(const std::vector<uint8_t>& Bytes, std::vector<std::string>& OutEvents)
	{
		++PacketsBroadcast;
		for (size_t Index = Clients.size(); Index-- > 0;)
		{
			FClient& Client = Clients[Index];
			// The old rest goes first, because a new packet may replace the backlog only when it
			// is empty; otherwise the stream would be cut inside a packet. If the new packet
			// itself blocks, its rest is owed but it does not count as skipped.
			EWriteResult Result = WriteBacklog(Client);
			if (Result == EWriteResult::Done)
			{
				Client.Backlog = Bytes;
				Result = WriteBacklog(Client);
			}
			else if (Result == EWriteResult::Blocked)
			{
				if (Client.SkippedInRow == 0)
				{
					OutEvents.push_back("client " + Client.Name + " is not keeping up: its send buffer is full, skipping packets");
				}
				++Client.SkippedInRow;
				++SkippedPackets;
			}
			if (Result == EWriteResult::Failed)
			{
				OutEvents.push_back("client " + Client.Name + " disconnected");
				RemoveClient(Index);
			}
		}
	}

	void FTcpBroadcaster::Drain(std::chrono::milliseconds Timeout, std::vector<std::string>& OutEvents)
	{
		const auto Deadline = std::chrono::steady_clock::now() + Timeout;
		for (;;)
		{
			Service(OutEvents);
			bool bOwing = false;
			std::vector<pollfd> Descriptors;
			for (const FClient& Client : Clients)
			{
				if (!Client.Backlog.empty())
				{
					bOwing = true;
					Descriptors.push_back({Client.Socket, POLLOUT, 0});
				}
			}
			const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
			if (!bOwing || Left.count() <= 0)
			{
				return;
			}
			// Left is cut to whole milliseconds, so one is added: with 2.7 ms left, poll waits up
			// to 3 rather than waking early.
			poll(Descriptors.data(), Descriptors.size(), static_cast<int>(Left.count()) + 1);
		}
	}

	int32_t FTcpBroadcaster::GetOwingClientCount() const
	{
		return static_cast<int32_t>(std::count_if(Clients.begin(), Clients.end(), [](const FClient& Client) { return !Client.Backlog.empty(); }));
	}

	void FTcpBroadcaster::AppendPollDescriptors(std::vector<pollfd>& OutDescriptors) const
	{
		if (ListenSocket >= 0)
		{
			OutDescriptors.push_back({ListenSocket, POLLIN, 0});
		}
		for (const FClient& Client : Clients)
		{
			// POLLOUT is asked for only where bytes are owed; an idle socket is nearly always
			// writable and would make poll return at once.
			OutDescriptors.push_back({Client.Socket, static_cast<short>(POLLIN | (Client.Backlog.empty() ? 0 : POLLOUT)), 0});
		}
	}
}
