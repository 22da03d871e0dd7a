/*
 * Reads the kernel's UDP counters from procfs text and streams packets to TCP clients from a
 * background thread. The constructor binds the listener, Start hands the packets to Serve on a new
 * thread, and Stop joins that thread before destroying the server. Serve alone drives the running
 * broadcaster and publishes its counts through atomics, so the getters need no lock.
 */
#include "TrafficPeers.h"

#include "Endpoint.h"
#include "TcpBroadcaster.h"

#include <fstream>
#include <sstream>
#include <string>

#include <poll.h>

namespace OstrelTest
{
	FUdpKernelCounters FUdpKernelCounters::Read()
	{
		// Two "Udp:" lines: the first names the fields, the second holds the values.
		FUdpKernelCounters Result;
		std::ifstream File("/proc/net/snmp");
		std::string Names;
		std::string Line;
		while (std::getline(File, Line))
		{
			// The colon matters: "UdpLite:" lines do not match.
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
			// Names and values pair by position, so the order of the fields in the file does not
			// matter; the leading "Udp:" of both lines pairs up and matches nothing.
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
			// Base 16 because the port is hexadecimal: "0100007F:1F90" is port 8080.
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
		VelcastEmulator::FEndpoint Endpoint;
		std::string Error;
		auto Candidate = std::make_unique<VelcastEmulator::FTcpBroadcaster>();
		if (!VelcastEmulator::FEndpoint::Parse("127.0.0.1:" + std::to_string(InPort), true, Endpoint, Error)
			|| !Candidate->Listen(Endpoint, Error))
		{
			return;
		}
		// The test's clients may stall for as long as they like: only a closed or failed one is dropped.
		Candidate->SetStallTimeout(std::chrono::hours(24));
		// Set only on success, since IsListening tests for a nonzero port; asking for port 0
		// yields the one the system chose.
		Port = Candidate->GetLocalEndpoint().GetPort();
		Server = std::move(Candidate);
	}

	FTcpPacketBroadcaster::~FTcpPacketBroadcaster()
	{
		Stop();
	}

	void FTcpPacketBroadcaster::Start(std::vector<std::vector<uint8_t>> Packets, std::chrono::microseconds Interval)
	{
		if (Server != nullptr && !Packets.empty())
		{
			Thread = std::thread(&FTcpPacketBroadcaster::Serve, this, std::move(Packets), Interval);
		}
	}

	void FTcpPacketBroadcaster::Stop()
	{
		// Nothing wakes the poll in Serve, so the join can take about one interval.
		bStopping.store(true);
		if (Thread.joinable())
		{
			Thread.join();
		}
		// Only after the join, because Serve uses Server without a lock.
		Server.reset();
		Clients.store(0);
	}

	void FTcpPacketBroadcaster::Serve(std::vector<std::vector<uint8_t>> Packets, std::chrono::microseconds Interval)
	{
		std::vector<std::string> Events;
		size_t NextPacket = 0;
		auto NextTick = std::chrono::steady_clock::now();
		while (!bStopping.load())
		{
			std::vector<pollfd> Descriptors;
			Server->AppendPollDescriptors(Descriptors);
			const auto Now = std::chrono::steady_clock::now();
			// Rounded down to whole milliseconds, so the poll's timeout never runs past the tick:
			// 1500 us left gives 1.
			const int WaitMs = NextTick > Now ? int(std::chrono::duration_cast<std::chrono::milliseconds>(NextTick - Now).count()) : 0;
			poll(Descriptors.data(), Descriptors.size(), WaitMs);
			Server->Service(Events);
			if (std::chrono::steady_clock::now() >= NextTick)
			{
				NextTick += Interval;
				const uint64_t SkippedBefore = Server->GetSkippedPackets();
				const int64_t Receivers = Server->GetClientCount();
				Server->Broadcast(Packets[NextPacket], Events);
				NextPacket = (NextPacket + 1) % Packets.size();
				// Clients that skipped this packet are subtracted: with 3 receivers and the skip
				// count going from 10 to 11, this adds 2.
				PacketsSent.fetch_add(Receivers - int64_t(Server->GetSkippedPackets() - SkippedBefore));
				// When more than one interval late, the schedule restarts from now instead of
				// sending a burst: at 10 ms intervals, a tick due at 100 served at 125 is followed
				// by 135, not 110.
				if (NextTick < std::chrono::steady_clock::now())
				{
					NextTick = std::chrono::steady_clock::now() + Interval;
				}
			}
			Accepted.store(int64_t(Server->GetAcceptedCount()));
			Clients.store(Server->GetClientCount());
			Events.clear();
		}
	}
}
