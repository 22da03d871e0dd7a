#include "TrafficPeers.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace OstrelTest
{
	bool WaitForCondition(const std::function<bool()>& Condition, double TimeoutSeconds)
	{
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
		while (!Condition())
		{
			if (std::chrono::steady_clock::now() >= Deadline)
			{
				return Condition();
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return true;
	}

	FUdpKernelCounters FUdpKernelCounters::Read()
	{
		// Two "Udp:" lines: the first names the fields, the second holds the values.
		FUdpKernelCounters Result;
		std::ifstream File("/proc/net/snmp");
		std::string Names;
		std::string Line;
		while (std::getline(File, Line))
		{
			if (Line.rfind("Udp:", 0) != 0)
			{
				continue;
			}
			if (Names.empty())
			{
				Names = Line;
				continue;
			}
			std::istringstream NameStream(Names);
			std::istringstream ValueStream(Line);
			std::string Name;
			std::string Value;
			while (NameStream >> Name && ValueStream >> Value)
			{
				if (Name == "InDatagrams")
				{
					Result.InDatagrams = std::stoll(Value);
				}
				else if (Name == "InErrors")
				{
					Result.InErrors = std::stoll(Value);
				}
				else if (Name == "RcvbufErrors")
				{
					Result.RcvbufErrors = std::stoll(Value);
				}
			}
			break;
		}
		return Result;
	}

	int64_t FUdpKernelCounters::ReadSocketDrops(uint16_t Port)
	{
		// One socket per line after the heading; the local address is "ADDRESS:PORT" in hexadecimal and the drop
		// count is the last field.
		std::ifstream File("/proc/net/udp");
		std::string Line;
		std::getline(File, Line);
		while (std::getline(File, Line))
		{
			std::istringstream Fields(Line);
			std::string Slot;
			std::string Local;
			Fields >> Slot >> Local;
			const size_t Colon = Local.find(':');
			if (Colon == std::string::npos || std::stoul(Local.substr(Colon + 1), nullptr, 16) != Port)
			{
				continue;
			}
			std::string Field;
			std::string Last;
			while (Fields >> Field)
			{
				Last = Field;
			}
			return std::stoll(Last);
		}
		return -1;
	}

	FTcpPacketBroadcaster::FTcpPacketBroadcaster(uint16_t InPort)
	{
		Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
		if (Listener < 0)
		{
			return;
		}
		const int One = 1;
		setsockopt(Listener, SOL_SOCKET, SO_REUSEADDR, &One, sizeof(One));
		sockaddr_in Local;
		std::memset(&Local, 0, sizeof(Local));
		Local.sin_family = AF_INET;
		Local.sin_port = htons(InPort);
		Local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t Size = sizeof(Local);
		if (bind(Listener, reinterpret_cast<const sockaddr*>(&Local), sizeof(Local)) != 0 || listen(Listener, 64) != 0 ||
			getsockname(Listener, reinterpret_cast<sockaddr*>(&Local), &Size) != 0)
		{
			::close(Listener);
			Listener = -1;
			return;
		}
		Port = ntohs(Local.sin_port);
	}

	FTcpPacketBroadcaster::~FTcpPacketBroadcaster()
	{
		Stop();
	}

	void FTcpPacketBroadcaster::Start(std::vector<std::vector<uint8_t>> Packets, std::chrono::microseconds Interval)
	{
		Thread = std::thread(&FTcpPacketBroadcaster::Serve, this, std::move(Packets), Interval);
	}

	void FTcpPacketBroadcaster::Stop()
	{
		bStopping.store(true);
		if (Thread.joinable())
		{
			Thread.join();
		}
		if (Listener >= 0)
		{
			::close(Listener);
			Listener = -1;
		}
	}

	void FTcpPacketBroadcaster::Serve(std::vector<std::vector<uint8_t>> Packets, std::chrono::microseconds Interval)
	{
		struct FClient
		{
			int Descriptor = -1;
			size_t NextPacket = 0;
			/** The packet being written and how much of it has gone. */
			const std::vector<uint8_t>* Owed = nullptr;
			size_t OwedOffset = 0;
		};
		std::vector<FClient> Connected;
		auto NextTick = std::chrono::steady_clock::now();

		// Writes what the client owes without blocking; false when the connection failed.
		auto Flush = [this](FClient& Client) {
			while (Client.Owed != nullptr)
			{
				const ssize_t Sent = send(Client.Descriptor, Client.Owed->data() + Client.OwedOffset, Client.Owed->size() - Client.OwedOffset,
					MSG_NOSIGNAL | MSG_DONTWAIT);
				if (Sent < 0)
				{
					return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
				}
				Client.OwedOffset += size_t(Sent);
				if (Client.OwedOffset == Client.Owed->size())
				{
					Client.Owed = nullptr;
					PacketsSent.fetch_add(1);
				}
			}
			return true;
		};

		while (!bStopping.load())
		{
			std::vector<pollfd> Descriptors;
			Descriptors.push_back({Listener, POLLIN, 0});
			for (const FClient& Client : Connected)
			{
				Descriptors.push_back({Client.Descriptor, short(POLLIN | (Client.Owed != nullptr ? POLLOUT : 0)), 0});
			}
			const auto Now = std::chrono::steady_clock::now();
			const int WaitMs = NextTick > Now ? int(std::chrono::duration_cast<std::chrono::milliseconds>(NextTick - Now).count()) : 0;
			poll(Descriptors.data(), Descriptors.size(), WaitMs);

			for (size_t Index = Connected.size(); Index-- > 0;)
			{
				FClient& Client = Connected[Index];
				const short Events = Descriptors[Index + 1].revents;
				bool bAlive = (Events & (POLLERR | POLLNVAL)) == 0;
				if (bAlive && (Events & (POLLIN | POLLHUP)) != 0)
				{
					// The clients never send, so readability means the stream ended or failed.
					uint8_t Byte;
					const ssize_t Got = recv(Client.Descriptor, &Byte, 1, MSG_DONTWAIT);
					bAlive = Got > 0 || (Got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
				}
				if (bAlive && (Events & POLLOUT) != 0)
				{
					bAlive = Flush(Client);
				}
				if (!bAlive)
				{
					::close(Client.Descriptor);
					Connected.erase(Connected.begin() + Index);
				}
			}
			if ((Descriptors[0].revents & POLLIN) != 0)
			{
				int Descriptor;
				while ((Descriptor = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0)
				{
					const int One = 1;
					setsockopt(Descriptor, IPPROTO_TCP, TCP_NODELAY, &One, sizeof(One));
					Connected.push_back({Descriptor, 0, nullptr, 0});
					Accepted.fetch_add(1);
				}
			}
			if (std::chrono::steady_clock::now() >= NextTick)
			{
				NextTick += Interval;
				for (size_t Index = Connected.size(); Index-- > 0;)
				{
					FClient& Client = Connected[Index];
					if (Client.Owed == nullptr)
					{
						Client.Owed = &Packets[Client.NextPacket];
						Client.OwedOffset = 0;
						Client.NextPacket = (Client.NextPacket + 1) % Packets.size();
					}
					if (!Flush(Client))
					{
						::close(Client.Descriptor);
						Connected.erase(Connected.begin() + Index);
					}
				}
				if (NextTick < std::chrono::steady_clock::now())
				{
					NextTick = std::chrono::steady_clock::now() + Interval;
				}
			}
			Clients.store(int32_t(Connected.size()));
		}
		for (const FClient& Client : Connected)
		{
			::close(Client.Descriptor);
		}
		Clients.store(0);
	}
}
