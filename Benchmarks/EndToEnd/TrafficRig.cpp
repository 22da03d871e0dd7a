/*
 * Joins a sender to either a bare or a plug-in receiver over loopback, so a measurement can treat
 * both alike. The constructor builds the packets, connects the chosen pair and sends warm-up
 * traffic; IsReady then tells whether the pair can be used. Counts, latencies and ticks are passed
 * on to whichever receiver exists.
 */
#include "TrafficRig.h"

#include "FreeUdpPort.h"

#include <chrono>
#include <thread>

namespace OstrelEndToEnd
{
	FTrafficRig::FTrafficRig(ETransport InTransport, EReceiver InReceiver, int32 Performers)
	    : Transport(InTransport), Packets(MakePerformerPackets(Performers))
	{
		for (int32 Index = 0; Index < Performers; ++Index)
		{
			Subjects.push_back(PerformerName(Index));
		}
		if (Transport == ETransport::Udp)
		{
			ConnectUdp(InReceiver);
		}
		else
		{
			ConnectTcp(InReceiver);
		}
		// Four rounds of the packets: 16 performers make 64 packets, sent in about 32 ms. They
		// stay in the count, so callers take Received as a baseline and compare differences.
		const int64 WarmUp = int64(Packets.size()) * 4;
		Send(WarmUp, 2000.0);
		WaitForReceived(WarmUp, 0.5);
	}

	FTrafficRig::~FTrafficRig()
	{
		Sender.Reset();
		Bare.reset();
		Plugin.reset();
	}

	void FTrafficRig::ConnectUdp(EReceiver Receiver)
	{
		if (Receiver == EReceiver::Bare)
		{
			FSocketHandle Socket = BindUdp();
			// The port is read before the socket moves into the receiver. The namespace is spelled
			// out because the member function hides the free one.
			Sender = OstrelEndToEnd::ConnectUdp(Socket.LocalPort());
			Bare = std::make_unique<FBareReceiver>(Transport, std::move(Socket));
			return;
		}
		// The source binds the port itself: take one that the system just handed out and let go of.
		const uint16 Port = FindFreeUdpPort();
		Plugin = std::make_unique<FPluginReceiver>(Transport, Port, Subjects);
		Sender = OstrelEndToEnd::ConnectUdp(Port);
	}

	void FTrafficRig::ConnectTcp(EReceiver Receiver)
	{
		const FSocketHandle Listener = ListenTcp();
		const uint16 Port = Listener.LocalPort();
		if (Receiver == EReceiver::Bare)
		{
			FSocketHandle Socket = OstrelEndToEnd::ConnectTcp(Port);
			Sender = AcceptTcp(Listener, 2000);
			Bare = std::make_unique<FBareReceiver>(Transport, std::move(Socket));
			return;
		}
		Plugin = std::make_unique<FPluginReceiver>(Transport, Port, Subjects);
		Sender = AcceptTcp(Listener, 2000);
	}

	bool FTrafficRig::IsReady() const
	{
		return Sender.IsValid() && (Bare || (Plugin && Plugin->Source->IsSourceStillValid()));
	}

	int64 FTrafficRig::Received() const
	{
		// Connecting creates exactly one receiver, so without Bare there is a Plugin.
		return Bare ? Bare->Received() : Plugin->Received();
	}

	FLatencyRecorder& FTrafficRig::Latencies()
	{
		return Bare ? Bare->Latencies() : Plugin->Latencies();
	}

	void FTrafficRig::Tick()
	{
		if (Plugin)
		{
			Plugin->Tick();
		}
	}

	FSendStats FTrafficRig::Send(int64 Count, double Rate, const std::atomic<bool>* bStop)
	{
		// SendPackets takes the packets by value, so stamps go into a copy and Packets stays
		// unchanged.
		return SendPackets(Sender, Transport, Packets, Count, Rate, bStop);
	}

	// IdleSeconds limits the gap between arrivals, not the whole wait: at 0.5, a packet every 0.4
	// s keeps it going.
	bool FTrafficRig::WaitForReceived(int64 Target, double IdleSeconds, uint64* LastArrivalNs)
	{
		int64 Seen = Received();
		// If nothing arrives, this starting time is what LastArrivalNs receives.
		uint64 LastChange = NowNs();
		while (Seen < Target && double(NowNs() - LastChange) * 1e-9 < IdleSeconds)
		{
			// The client is ticked as a game thread would, about once a millisecond.
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
			Tick();
			const int64 Now = Received();
			if (Now != Seen)
			{
				Seen = Now;
				LastChange = NowNs();
			}
		}
		if (LastArrivalNs != nullptr)
		{
			*LastArrivalNs = LastChange;
		}
		return Seen >= Target;
	}
} // namespace OstrelEndToEnd
