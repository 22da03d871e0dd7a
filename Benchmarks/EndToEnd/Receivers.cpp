/*
 * Receives stamped packets in two ways and turns their stamps into latency samples. The bare
 * receiver polls its socket on its own thread, cuts TCP bytes into packets and counts them itself.
 * The plug-in receiver leaves this to a Live Link client, reading counts from its statistics and
 * samples from a frame observer. Both feed a recorder whose mutex lets threads share it.
 */
#include "Receivers.h"

#include "UObject/UObjectGlobals.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace OstrelEndToEnd
{
	const char* ReceiverName(EReceiver Receiver)
	{
		return Receiver == EReceiver::Bare ? "bare" : "plugin";
	}

	void FLatencyRecorder::Start(uint64 FromNs)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		RecordFromNs = FromNs;
		bRecording = true;
	}

	void FLatencyRecorder::Add(uint64 SentNs, uint64 ArrivedNs)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		// The send time decides, not the arrival: a packet sent before the start is left out even
		// if it arrives later.
		if (bRecording && SentNs >= RecordFromNs)
		{
			// The signed difference keeps an arrival stamped before its send as a negative sample.
			// Sent at 5000000 and arrived at 5042500 gives 42.5.
			Samples.push_back(double(int64(ArrivedNs - SentNs)) * 1e-3);
		}
	}

	std::vector<double> FLatencyRecorder::Take()
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		bRecording = false;
		return std::move(Samples);
	}

	// Thread is declared last, so Run starts only after the members it uses are constructed.
	FBareReceiver::FBareReceiver(ETransport InTransport, FSocketHandle InSocket)
	    : Transport(InTransport), Socket(std::move(InSocket)), Assembly(PacketBytes), Thread([this] { Run(); })
	{
	}

	FBareReceiver::~FBareReceiver()
	{
		bStopping.store(true);
		Thread.join();
	}

	void FBareReceiver::Run()
	{
		std::vector<uint8_t> Buffer(65536);
		while (!bStopping.load())
		{
			pollfd Poll{Socket.Get(), POLLIN, 0};
			if (poll(&Poll, 1, 100) != 1)
			{
				continue;
			}
			for (;;)
			{
				const ssize_t Got = recv(Socket.Get(), Buffer.data(), Buffer.size(), MSG_DONTWAIT);
				// The peer has closed the stream. Poll would keep reporting it readable, so the
				// thread ends; an empty datagram only ends the current drain.
				if (Got == 0 && Transport == ETransport::Tcp)
				{
					return;
				}
				if (Got <= 0)
				{
					break;
				}
				const uint64 Arrived = NowNs();
				if (Transport == ETransport::Tcp)
				{
					OnStreamBytes(Buffer.data(), size_t(Got), Arrived);
				}
				else if (Got == PacketBytes)
				{
					OnPacket(Buffer.data(), Arrived);
				}
			}
		}
	}

	void FBareReceiver::OnStreamBytes(const uint8* Bytes, size_t Count, uint64 Arrived)
	{
		for (size_t Used = 0; Used < Count;)
		{
			// With 1000 bytes held and 2000 new ones, 504 complete a packet and the next pass
			// keeps the other 1496 for a later read.
			const size_t Take = std::min(Count - Used, size_t(PacketBytes) - AssemblyHave);
			std::memcpy(Assembly.data() + AssemblyHave, Bytes + Used, Take);
			AssemblyHave += Take;
			Used += Take;
			if (AssemblyHave == size_t(PacketBytes))
			{
				OnPacket(Assembly.data(), Arrived);
				AssemblyHave = 0;
			}
		}
	}

	void FBareReceiver::OnPacket(const uint8* Packet, uint64 Arrived)
	{
		Recorder.Add(StampOfPacket(Packet), Arrived);
		ReceivedPackets.fetch_add(1, std::memory_order_relaxed);
	}

	FPluginReceiver::FPluginReceiver(ETransport Transport, uint16 Port, const std::vector<FName>& InSubjects)
	    : Client(std::make_unique<FLiveLinkClient>()), Subjects(InSubjects)
	{
		const FIPv4Endpoint Endpoint(FIPv4Address::InternalLoopback, Port);
		const FIPv4Endpoint AnyLoopbackPort(FIPv4Address::InternalLoopback, 0);
		Source = Transport == ETransport::Udp ? MakeShared<FOstrelLiveLinkSource>(Endpoint, true, AnyLoopbackPort)
		                                      : MakeShared<FOstrelLiveLinkSource>(AnyLoopbackPort, false, Endpoint);
		Guid = Client->AddSource(Source);
	}

	FPluginReceiver::~FPluginReceiver()
	{
		// The observer's lambda captures this object, so it is removed before anything is torn
		// down.
		Client->ClearFrameObserver();
		Client.reset();
		Source.Reset();
		CollectGarbage();
	}

	int64 FPluginReceiver::Received() const
	{
		int64 Total = 0;
		for (const FName& Subject : Subjects)
		{
			FLiveLinkSubjectStatistics Statistics;
			if (Client->GetSubjectStatistics(FLiveLinkSubjectKey(Guid, Subject), Statistics))
			{
				Total += Statistics.FramesReceived;
			}
		}
		return Total;
	}

	void FPluginReceiver::ObserveLatencies()
	{
		Client->SetFrameObserver(FOnLiveLinkFrameAccepted::CreateLambda(
		    [this](const FLiveLinkAcceptedFrame& Accepted)
		    { Recorder.Add(StampOfFrame(*Accepted.FrameData), uint64(std::llround(Accepted.AcceptedTime * 1e9))); }));
	}
} // namespace OstrelEndToEnd
