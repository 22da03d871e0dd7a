// The whole road of a packet on loopback: a second thread sends 1504-byte packets, as UDP datagrams or over a TCP
// connection, to a real source adopted by a real Live Link client, whose receive thread decodes them and pushes the
// frames. Each measurement runs beside a baseline on the same traffic: a bare socket loop that waits, drains the
// socket and only reads each packet's send stamp.
//
// - Sustained rate: the highest paced send rate at which every packet arrives (UDP), or the rate at which the
//   receiver drains a saturated connection (TCP), for 1 to 64 performers in the stream.
// - Latency: from the send call to the frame being accepted by the client (the client stamps each accepted frame;
//   a frame observer reads the stamp), or to the bare loop's receive, at 120 Hz per performer.
// - Stop duration while a sender floods the source; CPU per performer at 120 Hz; memory per source and subject.
//
// Every packet carries its send time, in nanoseconds of the monotonic clock the client stamps with, in its root
// position: three 21-bit parts, each exact in a float, which the decoder passes through unchanged (the second one
// with its sign inverted).
//
// When OSTREL_BENCHMARK_SAMPLES_DIR names a folder, the latency benchmarks append every sample (microseconds, one a
// line) to latency_<transport>_<receiver>.txt in it, for the report's histogram.
#include "HAL/PlatformTime.h"
#include "LiveLinkClient.h"
#include "OstrelLiveLinkSource.h"
#include "PacketBuilder.h"
#include "PacketParser.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "UObject/UObjectGlobals.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
	constexpr int32 PacketBytes = 1504;
	/** The root position of a packet with displacement and reference: after the header and the reference block. */
	constexpr int32 RootPositionOffset = 64 + 24;
	constexpr int32 StampPartBits = 21;
	constexpr uint64 StampPartMask = (uint64(1) << StampPartBits) - 1;
	/** Capture rate of one performer. */
	constexpr double PerformerHz = 120.0;

	enum class ETransport : int64
	{
		Udp = 0,
		Tcp = 1
	};

	enum class EReceiver : int64
	{
		/** The baseline: wait, drain the socket, read the stamp. */
		Bare = 0,
		/** A source in a Live Link client: receive, cut (TCP), decode, push. */
		Plugin = 1
	};

	const char* TransportName(ETransport Transport)
	{
		return Transport == ETransport::Udp ? "udp" : "tcp";
	}

	const char* ReceiverName(EReceiver Receiver)
	{
		return Receiver == EReceiver::Bare ? "bare" : "plugin";
	}

	uint64 NowNs()
	{
		return FPlatformTime::Cycles64();
	}

	void SleepSeconds(double Seconds)
	{
		std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
	}

	double CpuSeconds(int Who)
	{
		rusage Usage;
		getrusage(Who, &Usage);
		return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) + double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
	}

	/** Resident memory of the process in bytes, after the C library has handed its free pages back. */
	int64 ResidentBytes()
	{
		malloc_trim(0);
		std::ifstream Statm("/proc/self/statm");
		int64 Pages = 0;
		int64 Resident = 0;
		Statm >> Pages >> Resident;
		return Resident * int64(sysconf(_SC_PAGESIZE));
	}

	void PutFloat(uint8* Bytes, float Value)
	{
		std::memcpy(Bytes, &Value, sizeof(Value));
	}

	float GetFloat(const uint8* Bytes)
	{
		float Value;
		std::memcpy(&Value, Bytes, sizeof(Value));
		return Value;
	}

	void StampPacket(uint8* Packet, uint64 SendNs)
	{
		PutFloat(Packet + RootPositionOffset, float(SendNs & StampPartMask));
		PutFloat(Packet + RootPositionOffset + 4, float((SendNs >> StampPartBits) & StampPartMask));
		PutFloat(Packet + RootPositionOffset + 8, float((SendNs >> (2 * StampPartBits)) & StampPartMask));
	}

	uint64 StampFromParts(float Low, float Middle, float High)
	{
		return uint64(Low) | (uint64(Middle) << StampPartBits) | (uint64(High) << (2 * StampPartBits));
	}

	uint64 StampOfPacket(const uint8* Packet)
	{
		return StampFromParts(GetFloat(Packet + RootPositionOffset), GetFloat(Packet + RootPositionOffset + 4),
			GetFloat(Packet + RootPositionOffset + 8));
	}

	uint64 StampOfFrame(const FLiveLinkFrameDataStruct& Frame)
	{
		const FVector& Root = Frame.Cast<FLiveLinkAnimationFrameData>()->Transforms[0].GetTranslation();
		return StampFromParts(Root.X, -Root.Y, Root.Z);
	}

	FName PerformerName(int32 Index)
	{
		return FName(*FString::Printf(TEXT("Performer%02d"), Index + 1));
	}

	/** One packet per performer, with displacement and reference (1504 bytes), each under its performer's name. */
	std::vector<std::vector<uint8_t>> MakePerformerPackets(int32 Performers)
	{
		std::vector<std::vector<uint8_t>> Packets;
		for (int32 Index = 0; Index < Performers; ++Index)
		{
			OstrelTest::FPacketBuilder Builder;
			Builder.WithDisplacement = 1;
			Builder.WithReference = 1;
			Builder.AvatarID = uint32_t(Index);
			Builder.AvatarName = PerformerName(Index).ToString().GetStdString();
			Builder.WithMotion(OstrelTest::MakeTestMotion(Index));
			Packets.push_back(Builder.Build());
			check(int32(Packets.back().size()) == PacketBytes);
		}
		return Packets;
	}

	/** A POSIX socket descriptor, closed with its owner. */
	class FSocketHandle
	{
	public:
		explicit FSocketHandle(int InFd = -1) : Fd(InFd) {}
		FSocketHandle(FSocketHandle&& Other) noexcept : Fd(Other.Fd) { Other.Fd = -1; }
		FSocketHandle& operator=(FSocketHandle&& Other) noexcept
		{
			Reset();
			Fd = Other.Fd;
			Other.Fd = -1;
			return *this;
		}
		FSocketHandle(const FSocketHandle&) = delete;
		FSocketHandle& operator=(const FSocketHandle&) = delete;
		~FSocketHandle() { Reset(); }

		void Reset()
		{
			if (Fd >= 0)
			{
				close(Fd);
				Fd = -1;
			}
		}
		/** Ends both directions now, waking a thread blocked on the socket; the descriptor stays open. */
		void Shutdown() const
		{
			if (Fd >= 0)
			{
				shutdown(Fd, SHUT_RDWR);
			}
		}
		int Get() const { return Fd; }

	private:
		int Fd;
	};

	sockaddr_in LoopbackAddress(uint16 Port)
	{
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		Address.sin_port = htons(Port);
		return Address;
	}

	uint16 LocalPort(int Fd)
	{
		sockaddr_in Address{};
		socklen_t Length = sizeof(Address);
		getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Length);
		return ntohs(Address.sin_port);
	}

	/** A UDP socket bound to a free loopback port. */
	FSocketHandle BindUdp()
	{
		FSocketHandle Socket(socket(AF_INET, SOCK_DGRAM, 0));
		const sockaddr_in Address = LoopbackAddress(0);
		checkf(bind(Socket.Get(), reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0, TEXT("bind: %d"), errno);
		return Socket;
	}

	FSocketHandle ConnectUdp(uint16 Port)
	{
		FSocketHandle Socket(socket(AF_INET, SOCK_DGRAM, 0));
		const sockaddr_in Address = LoopbackAddress(Port);
		checkf(connect(Socket.Get(), reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0, TEXT("connect: %d"), errno);
		return Socket;
	}

	FSocketHandle ListenTcp()
	{
		FSocketHandle Socket(socket(AF_INET, SOCK_STREAM, 0));
		const int One = 1;
		setsockopt(Socket.Get(), SOL_SOCKET, SO_REUSEADDR, &One, sizeof(One));
		const sockaddr_in Address = LoopbackAddress(0);
		checkf(bind(Socket.Get(), reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0, TEXT("bind: %d"), errno);
		checkf(listen(Socket.Get(), 4) == 0, TEXT("listen: %d"), errno);
		return Socket;
	}

	/** The next connection on Listener, or an invalid handle after TimeoutMs. Sends without delay (no Nagle). */
	FSocketHandle AcceptTcp(const FSocketHandle& Listener, int TimeoutMs)
	{
		pollfd Poll{Listener.Get(), POLLIN, 0};
		if (poll(&Poll, 1, TimeoutMs) != 1)
		{
			return FSocketHandle();
		}
		FSocketHandle Connection(accept(Listener.Get(), nullptr, nullptr));
		const int One = 1;
		setsockopt(Connection.Get(), IPPROTO_TCP, TCP_NODELAY, &One, sizeof(One));
		return Connection;
	}

	FSocketHandle ConnectTcp(uint16 Port)
	{
		FSocketHandle Socket(socket(AF_INET, SOCK_STREAM, 0));
		const sockaddr_in Address = LoopbackAddress(Port);
		checkf(connect(Socket.Get(), reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0, TEXT("connect: %d"), errno);
		return Socket;
	}

	/** A loopback UDP port that nothing holds right now. */
	uint16 FindFreeUdpPort()
	{
		return LocalPort(BindUdp().Get());
	}

	struct FSendStats
	{
		int64 Sent = 0;
		double Seconds = 0.0;
		/** CPU time of the sending thread. */
		double CpuSeconds = 0.0;
	};

	/**
	 * Sends Count packets on Socket, cycling through Packets and stamping each right before its send. At Rate
	 * packets per second when Rate is positive (sleeping until the next one is due, then sending all that are due),
	 * otherwise as fast as the socket takes them. Ends early when bStop is set or the socket fails.
	 */
	FSendStats SendPackets(const FSocketHandle& Socket, ETransport Transport, std::vector<std::vector<uint8_t>> Packets, int64 Count,
		double Rate, const std::atomic<bool>* bStop = nullptr)
	{
		// Wake exactly when asked: the default slack of 50 us would bunch packets at high rates.
		prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
		FSendStats Stats;
		const double CpuStart = CpuSeconds(RUSAGE_THREAD);
		const uint64 Start = NowNs();
		for (int64 Index = 0; Index < Count; ++Index)
		{
			if (bStop != nullptr && bStop->load(std::memory_order_relaxed))
			{
				break;
			}
			if (Rate > 0.0)
			{
				const uint64 Due = Start + uint64(double(Index) * 1e9 / Rate);
				if (NowNs() < Due)
				{
					const timespec Until{time_t(Due / 1000000000ull), long(Due % 1000000000ull)};
					clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Until, nullptr);
				}
			}
			std::vector<uint8_t>& Packet = Packets[size_t(Index) % Packets.size()];
			StampPacket(Packet.data(), NowNs());
			if (Transport == ETransport::Udp)
			{
				// A datagram the receiver has no room for is dropped by the kernel, not refused here; the receivers
				// count what arrives. A refused send (nothing bound any more) is not an error while flooding.
				send(Socket.Get(), Packet.data(), Packet.size(), MSG_NOSIGNAL);
			}
			else
			{
				size_t Done = 0;
				while (Done < Packet.size())
				{
					const ssize_t Wrote = send(Socket.Get(), Packet.data() + Done, Packet.size() - Done, MSG_NOSIGNAL);
					if (Wrote <= 0)
					{
						Stats.Seconds = double(NowNs() - Start) * 1e-9;
						Stats.CpuSeconds = CpuSeconds(RUSAGE_THREAD) - CpuStart;
						return Stats;
					}
					Done += size_t(Wrote);
				}
			}
			++Stats.Sent;
		}
		Stats.Seconds = double(NowNs() - Start) * 1e-9;
		Stats.CpuSeconds = CpuSeconds(RUSAGE_THREAD) - CpuStart;
		return Stats;
	}

	/** Latency samples, in microseconds, of packets sent at or after a given time. */
	class FLatencyRecorder
	{
	public:
		void Start(uint64 FromNs)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			RecordFromNs = FromNs;
			bRecording = true;
		}
		void Add(uint64 SentNs, uint64 ArrivedNs)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			if (bRecording && SentNs >= RecordFromNs)
			{
				Samples.push_back(double(int64(ArrivedNs - SentNs)) * 1e-3);
			}
		}
		std::vector<double> Take()
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			bRecording = false;
			return std::move(Samples);
		}

	private:
		std::mutex Mutex;
		bool bRecording = false;
		uint64 RecordFromNs = 0;
		std::vector<double> Samples;
	};

	/** The baseline receiver: one thread that waits up to 100 ms for data, drains the socket and reads the stamps. */
	class FBareReceiver
	{
	public:
		FBareReceiver(ETransport InTransport, FSocketHandle InSocket)
			: Transport(InTransport)
			, Socket(std::move(InSocket))
			, Thread([this] { Run(); })
		{
		}
		~FBareReceiver()
		{
			bStopping.store(true);
			Thread.join();
		}
		int64 Received() const { return ReceivedPackets.load(); }
		FLatencyRecorder& Latencies() { return Recorder; }

	private:
		void Run()
		{
			std::vector<uint8_t> Buffer(65536);
			std::vector<uint8_t> Assembly(PacketBytes);
			size_t AssemblyHave = 0;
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
					if (Got <= 0)
					{
						if (Got == 0 && Transport == ETransport::Tcp)
						{
							return;
						}
						break;
					}
					const uint64 Arrived = NowNs();
					if (Transport == ETransport::Udp)
					{
						if (Got == PacketBytes)
						{
							OnPacket(Buffer.data(), Arrived);
						}
						continue;
					}
					for (size_t Used = 0; Used < size_t(Got);)
					{
						const size_t Take = std::min(size_t(Got) - Used, size_t(PacketBytes) - AssemblyHave);
						std::memcpy(Assembly.data() + AssemblyHave, Buffer.data() + Used, Take);
						AssemblyHave += Take;
						Used += Take;
						if (AssemblyHave == size_t(PacketBytes))
						{
							OnPacket(Assembly.data(), Arrived);
							AssemblyHave = 0;
						}
					}
				}
			}
		}

		void OnPacket(const uint8* Packet, uint64 Arrived)
		{
			Recorder.Add(StampOfPacket(Packet), Arrived);
			ReceivedPackets.fetch_add(1, std::memory_order_relaxed);
		}

		const ETransport Transport;
		FSocketHandle Socket;
		std::atomic<bool> bStopping{false};
		std::atomic<int64> ReceivedPackets{0};
		FLatencyRecorder Recorder;
		std::thread Thread;
	};

	/** A real source of the chosen transport, adopted by a real client that the benchmark thread ticks. */
	class FPluginReceiver
	{
	public:
		FPluginReceiver(ETransport Transport, uint16 Port, const std::vector<FName>& InSubjects)
			: Client(std::make_unique<FLiveLinkClient>())
			, Subjects(InSubjects)
		{
			const FIPv4Endpoint Endpoint(FIPv4Address::InternalLoopback, Port);
			const FIPv4Endpoint AnyLoopbackPort(FIPv4Address::InternalLoopback, 0);
			Source = Transport == ETransport::Udp ? MakeShared<FOstrelLiveLinkSource>(Endpoint, true, AnyLoopbackPort)
												  : MakeShared<FOstrelLiveLinkSource>(AnyLoopbackPort, false, Endpoint);
			Guid = Client->AddSource(Source);
		}
		~FPluginReceiver()
		{
			Client->ClearFrameObserver();
			Client.reset();
			Source.Reset();
			CollectGarbage();
		}

		/** Frames the client accepted for this source's subjects. Any thread. */
		int64 Received() const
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

		/** Sets a frame observer that turns each accepted frame's stamps into a latency sample. */
		void ObserveLatencies()
		{
			Client->SetFrameObserver(FOnLiveLinkFrameAccepted::CreateLambda([this](const FLiveLinkAcceptedFrame& Accepted) {
				Recorder.Add(StampOfFrame(*Accepted.FrameData), uint64(std::llround(Accepted.AcceptedTime * 1e9)));
			}));
		}

		void Tick() { Client->Tick(); }
		FLatencyRecorder& Latencies() { return Recorder; }

		std::unique_ptr<FLiveLinkClient> Client;
		TSharedPtr<FOstrelLiveLinkSource> Source;
		FGuid Guid;

	private:
		std::vector<FName> Subjects;
		FLatencyRecorder Recorder;
	};

	/**
	 * A sender socket and a receiver of either kind on one transport, with the stream of the given number of
	 * performers. Construction ends with a warm-up that publishes every performer.
	 */
	class FTrafficRig
	{
	public:
		FTrafficRig(ETransport InTransport, EReceiver InReceiver, int32 Performers)
			: Transport(InTransport)
			, Packets(MakePerformerPackets(Performers))
		{
			for (int32 Index = 0; Index < Performers; ++Index)
			{
				Subjects.push_back(PerformerName(Index));
			}
			if (Transport == ETransport::Udp)
			{
				if (InReceiver == EReceiver::Bare)
				{
					FSocketHandle Socket = BindUdp();
					Sender = ConnectUdp(LocalPort(Socket.Get()));
					Bare = std::make_unique<FBareReceiver>(Transport, std::move(Socket));
				}
				else
				{
					const uint16 Port = FindFreeUdpPort();
					Plugin = std::make_unique<FPluginReceiver>(Transport, Port, Subjects);
					Sender = ConnectUdp(Port);
				}
			}
			else
			{
				const FSocketHandle Listener = ListenTcp();
				const uint16 Port = LocalPort(Listener.Get());
				if (InReceiver == EReceiver::Bare)
				{
					FSocketHandle Socket = ConnectTcp(Port);
					Sender = AcceptTcp(Listener, 2000);
					Bare = std::make_unique<FBareReceiver>(Transport, std::move(Socket));
				}
				else
				{
					Plugin = std::make_unique<FPluginReceiver>(Transport, Port, Subjects);
					Sender = AcceptTcp(Listener, 2000);
				}
			}
			const int64 WarmUp = int64(Packets.size()) * 4;
			Send(WarmUp, 2000.0);
			WaitForReceived(WarmUp, 0.5);
		}

		~FTrafficRig()
		{
			// Closing the sender first lets a TCP receiver see the end of the stream.
			Sender.Reset();
			Bare.reset();
			Plugin.reset();
		}

		bool IsReady() const { return Sender.Get() >= 0 && (Bare || (Plugin && Plugin->Source->IsSourceStillValid())); }
		int64 Received() const { return Bare ? Bare->Received() : Plugin->Received(); }
		FLatencyRecorder& Latencies() { return Bare ? Bare->Latencies() : Plugin->Latencies(); }

		/** Lets the client hand accepted frames to its observer. Benchmark thread. */
		void Tick()
		{
			if (Plugin)
			{
				Plugin->Tick();
			}
		}

		FSendStats Send(int64 Count, double Rate, const std::atomic<bool>* bStop = nullptr)
		{
			return SendPackets(Sender, Transport, Packets, Count, Rate, bStop);
		}

		/**
		 * Waits, ticking, until Target packets have arrived or none has for IdleSeconds; returns whether all did and
		 * the time at which the count last grew.
		 */
		bool WaitForReceived(int64 Target, double IdleSeconds, uint64* LastArrivalNs = nullptr)
		{
			int64 Seen = Received();
			uint64 LastChange = NowNs();
			while (Seen < Target && double(NowNs() - LastChange) * 1e-9 < IdleSeconds)
			{
				SleepSeconds(0.001);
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

		const ETransport Transport;
		std::vector<std::vector<uint8_t>> Packets;
		std::vector<FName> Subjects;
		FSocketHandle Sender;
		std::unique_ptr<FBareReceiver> Bare;
		std::unique_ptr<FPluginReceiver> Plugin;
	};

	ETransport TransportOf(const benchmark::State& State)
	{
		return ETransport(State.range(0));
	}

	EReceiver ReceiverOf(const benchmark::State& State)
	{
		return EReceiver(State.range(1));
	}

	double Percentile(std::vector<double> Samples, double Fraction)
	{
		if (Samples.empty())
		{
			return 0.0;
		}
		std::sort(Samples.begin(), Samples.end());
		const size_t Index = std::min(Samples.size() - 1, size_t(std::ceil(Fraction * double(Samples.size()))) - (Fraction > 0.0 ? 1 : 0));
		return Samples[Index];
	}

	/** Seconds of traffic per probe of the lossless-rate search. */
	constexpr double ProbeSeconds = 0.2;
	constexpr double HighestProbeRate = 1.6e6;

	struct FProbe
	{
		bool bLossless = false;
		/** The rate the sender actually reached. */
		double SentRate = 0.0;
	};

	/**
	 * Sends ProbeSeconds of traffic at Rate and tells whether all of it arrived. A probe that lost packets is tried
	 * once more: on a shared machine one long descheduling of the receiving thread overflows the socket's default
	 * receive buffer whatever the receiver does per packet, and a rate counts as sustained if one of two runs of it
	 * lost nothing.
	 */
	FProbe ProbeRate(FTrafficRig& Rig, double Rate)
	{
		const int64 Count = std::max<int64>(2000, int64(Rate * ProbeSeconds));
		FProbe Probe;
		for (int32 Attempt = 0; Attempt < 2 && !Probe.bLossless; ++Attempt)
		{
			const int64 Before = Rig.Received();
			const FSendStats Stats = Rig.Send(Count, Rate);
			Probe.bLossless = Rig.WaitForReceived(Before + Count, 0.1) && Rig.Received() - Before == Count;
			Probe.SentRate = double(Stats.Sent) / Stats.Seconds;
		}
		return Probe;
	}

	/**
	 * UDP: the highest paced rate at which every datagram is received. Doubles the rate from 8000 packets/s until a
	 * probe loses packets (or halves it first, when 8000 already does), then narrows the gap by bisection. The
	 * search also stops when the sender cannot reach the rate it is asked for.
	 */
	void BM_UdpLosslessRate(benchmark::State& State)
	{
		const EReceiver Receiver = EReceiver(State.range(0));
		const int32 Performers = int32(State.range(1));
		for (auto _ : State)
		{
			FTrafficRig Rig(ETransport::Udp, Receiver, Performers);
			if (!Rig.IsReady())
			{
				State.SkipWithError("the receiver did not start");
				return;
			}
			const uint64 Start = NowNs();
			double Rate = 8000.0;
			FProbe Probe = ProbeRate(Rig, Rate);
			while (!Probe.bLossless && Rate > 250.0)
			{
				Rate *= 0.5;
				Probe = ProbeRate(Rig, Rate);
			}
			double Good = Probe.bLossless ? Rate : 0.0;
			double GoodSent = Probe.bLossless ? Probe.SentRate : 0.0;
			double Bad = 0.0;
			bool bSenderLimited = false;
			while (Good > 0.0 && Bad == 0.0 && !bSenderLimited && Rate < HighestProbeRate)
			{
				Rate *= 2.0;
				Probe = ProbeRate(Rig, Rate);
				if (!Probe.bLossless)
				{
					Bad = Rate;
				}
				else
				{
					Good = Rate;
					GoodSent = Probe.SentRate;
					bSenderLimited = Probe.SentRate < 0.9 * Rate;
				}
			}
			for (int32 Step = 0; Step < 3 && Good > 0.0 && Bad > 0.0; ++Step)
			{
				const double Middle = std::sqrt(Good * Bad);
				Probe = ProbeRate(Rig, Middle);
				if (Probe.bLossless)
				{
					Good = Middle;
					GoodSent = Probe.SentRate;
				}
				else
				{
					Bad = Middle;
				}
			}
			State.SetIterationTime(double(NowNs() - Start) * 1e-9);
			State.counters["lossless_pps"] = GoodSent;
			State.counters["sender_limited"] = bSenderLimited ? 1.0 : 0.0;
			State.counters["performers"] = Performers;
		}
	}

	/**
	 * TCP: a sender writes packets as fast as the connection takes them; the rate is the packets divided by the
	 * time from the first send to the last arrival. TCP loses nothing, so this is the sustained rate.
	 */
	void BM_TcpSaturatedRate(benchmark::State& State)
	{
		const EReceiver Receiver = EReceiver(State.range(0));
		const int32 Performers = int32(State.range(1));
		constexpr int64 Count = 60000;
		for (auto _ : State)
		{
			FTrafficRig Rig(ETransport::Tcp, Receiver, Performers);
			if (!Rig.IsReady())
			{
				State.SkipWithError("the receiver did not connect");
				return;
			}
			const int64 Before = Rig.Received();
			const uint64 Start = NowNs();
			Rig.Send(Count, 0.0);
			uint64 LastArrival = 0;
			if (!Rig.WaitForReceived(Before + Count, 1.0, &LastArrival))
			{
				State.SkipWithError("packets went missing on TCP");
				return;
			}
			const double Seconds = double(LastArrival - Start) * 1e-9;
			State.SetIterationTime(Seconds);
			State.counters["sustained_pps"] = double(Count) / Seconds;
			State.counters["performers"] = Performers;
		}
	}

	constexpr int32 LatencyPerformers = 16;
	constexpr double LatencySeconds = 2.5;
	constexpr double LatencyWarmUpSeconds = 0.25;

	void AppendSamples(ETransport Transport, EReceiver Receiver, const std::vector<double>& Samples)
	{
		const char* Folder = std::getenv("OSTREL_BENCHMARK_SAMPLES_DIR");
		if (Folder == nullptr || *Folder == 0)
		{
			return;
		}
		std::ofstream Out(std::string(Folder) + "/latency_" + TransportName(Transport) + "_" + ReceiverName(Receiver) + ".txt", std::ios::app);
		for (const double Sample : Samples)
		{
			Out << Sample << '\n';
		}
	}

	/**
	 * Send-to-client latency at 120 Hz for each of 16 performers (1920 packets/s) over 2.5 s, after a warm-up. The
	 * sender runs on its own thread; this thread ticks the client, whose observer reads each frame's stamp.
	 */
	void BM_Latency(benchmark::State& State)
	{
		const ETransport Transport = TransportOf(State);
		const EReceiver Receiver = ReceiverOf(State);
		const double Rate = PerformerHz * LatencyPerformers;
		const int64 Count = int64(Rate * (LatencyWarmUpSeconds + LatencySeconds));
		for (auto _ : State)
		{
			FTrafficRig Rig(Transport, Receiver, LatencyPerformers);
			if (!Rig.IsReady())
			{
				State.SkipWithError("the receiver did not start");
				return;
			}
			if (Rig.Plugin)
			{
				Rig.Plugin->ObserveLatencies();
			}
			const int64 Before = Rig.Received();
			Rig.Latencies().Start(NowNs() + uint64(LatencyWarmUpSeconds * 1e9));
			std::atomic<bool> bSending{true};
			std::thread Sender([&] {
				Rig.Send(Count, Rate);
				bSending.store(false);
			});
			while (bSending.load())
			{
				SleepSeconds(0.001);
				Rig.Tick();
			}
			Sender.join();
			Rig.WaitForReceived(Before + Count, 0.2);
			Rig.Tick();
			const int64 Lost = Before + Count - Rig.Received();
			const std::vector<double> Samples = Rig.Latencies().Take();
			AppendSamples(Transport, Receiver, Samples);
			State.SetIterationTime(LatencySeconds);
			State.counters["p50_us"] = Percentile(Samples, 0.5);
			State.counters["p90_us"] = Percentile(Samples, 0.9);
			State.counters["p99_us"] = Percentile(Samples, 0.99);
			State.counters["p999_us"] = Percentile(Samples, 0.999);
			State.counters["max_us"] = Percentile(Samples, 1.0);
			State.counters["samples"] = double(Samples.size());
			State.counters["lost"] = double(Lost);
		}
	}

	/**
	 * How long the source's shutdown request (which stops the network object: stop flag, socket closed, receive
	 * thread joined) takes while a sender floods it as fast as it can. Five stops per run; median and worst.
	 */
	void BM_StopUnderFlood(benchmark::State& State)
	{
		const ETransport Transport = ETransport(State.range(0));
		constexpr int32 Trials = 5;
		for (auto _ : State)
		{
			std::vector<double> StopMs;
			int64 FramesDuringFlood = 0;
			for (int32 Trial = 0; Trial < Trials; ++Trial)
			{
				FTrafficRig Rig(Transport, EReceiver::Plugin, 1);
				if (!Rig.IsReady())
				{
					State.SkipWithError("the source did not start");
					return;
				}
				std::atomic<bool> bStop{false};
				std::thread Flood([&] { Rig.Send(std::numeric_limits<int64>::max(), 0.0, &bStop); });
				const int64 Before = Rig.Received();
				SleepSeconds(0.2);
				FramesDuringFlood += Rig.Received() - Before;
				const uint64 StopStart = NowNs();
				Rig.Plugin->Source->RequestSourceShutdown();
				StopMs.push_back(double(NowNs() - StopStart) * 1e-6);
				bStop.store(true);
				// A TCP sender may be blocked on a full connection that no one reads any more.
				Rig.Sender.Shutdown();
				Flood.join();
			}
			State.SetIterationTime(Percentile(StopMs, 0.5) * 1e-3);
			State.counters["stop_median_ms"] = Percentile(StopMs, 0.5);
			State.counters["stop_max_ms"] = Percentile(StopMs, 1.0);
			State.counters["flood_frames_per_s"] = double(FramesDuringFlood) / (0.2 * Trials);
		}
	}

	constexpr double CpuSeconds120Hz = 2.0;

	/**
	 * N performers at 120 Hz each over UDP for two seconds. The receiver's CPU time is the process's CPU time
	 * (getrusage) less that of the sending thread and of this thread, which only waits; divided by the performers
	 * and the wall time it gives the share of one core that each performer costs.
	 */
	void BM_CpuPerPerformerAt120Hz(benchmark::State& State)
	{
		const EReceiver Receiver = EReceiver(State.range(0));
		const int32 Performers = int32(State.range(1));
		const double Rate = PerformerHz * Performers;
		const int64 Count = int64(Rate * CpuSeconds120Hz);
		for (auto _ : State)
		{
			FTrafficRig Rig(ETransport::Udp, Receiver, Performers);
			if (!Rig.IsReady())
			{
				State.SkipWithError("the receiver did not start");
				return;
			}
			const int64 Before = Rig.Received();
			FSendStats Stats;
			const double ProcessStart = CpuSeconds(RUSAGE_SELF);
			const double ThisThreadStart = CpuSeconds(RUSAGE_THREAD);
			const uint64 WallStart = NowNs();
			std::thread Sender([&] { Stats = Rig.Send(Count, Rate); });
			Sender.join();
			// The last packets are still on their way; give them the time one packet takes at most.
			SleepSeconds(0.01);
			const double Wall = double(NowNs() - WallStart) * 1e-9;
			const double ReceiverCpu =
				(CpuSeconds(RUSAGE_SELF) - ProcessStart) - Stats.CpuSeconds - (CpuSeconds(RUSAGE_THREAD) - ThisThreadStart);
			Rig.WaitForReceived(Before + Count, 0.2);
			const int64 Received = Rig.Received() - Before;
			State.SetIterationTime(Wall);
			State.counters["cpu_percent_per_performer"] = 100.0 * ReceiverCpu / Wall / Performers;
			State.counters["cpu_us_per_packet"] = Received > 0 ? ReceiverCpu / double(Received) * 1e6 : 0.0;
			State.counters["sender_cpu_percent"] = 100.0 * Stats.CpuSeconds / Wall;
			State.counters["lost"] = double(Count - Received);
			State.counters["performers"] = Performers;
		}
	}

	/**
	 * Runs Measure in a child process and gives back the number it returns, or false when the child failed. Memory
	 * is measured there because this process keeps what earlier repetitions freed for reuse (thread stacks that the
	 * C library caches, heap pages), which would hide the memory a new source takes. This process has started no
	 * thread of its own when the memory benchmarks run, so the child inherits no lock held by another thread.
	 */
	template <typename FMeasure>
	bool MeasureInChild(FMeasure&& Measure, double& OutValue)
	{
		int Pipe[2];
		if (pipe(Pipe) != 0)
		{
			return false;
		}
		const pid_t Child = fork();
		if (Child == 0)
		{
			close(Pipe[0]);
			const double Value = Measure();
			const bool bWritten = write(Pipe[1], &Value, sizeof(Value)) == ssize_t(sizeof(Value));
			// No destructors and no stdio flush: the parent owns every buffer that the child inherited.
			_exit(bWritten ? 0 : 1);
		}
		close(Pipe[1]);
		bool bRead = false;
		if (Child > 0)
		{
			bRead = read(Pipe[0], &OutValue, sizeof(OutValue)) == ssize_t(sizeof(OutValue));
			int Status = 0;
			waitpid(Child, &Status, 0);
			bRead = bRead && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
		}
		close(Pipe[0]);
		return bRead;
	}

	/**
	 * Resident memory that one started UDP source adds to a client: the source, its network object, socket,
	 * parser, pose holder and receive thread (its stack as far as it is touched). 32 sources, averaged.
	 */
	void BM_MemoryPerSource(benchmark::State& State)
	{
		constexpr int32 Sources = 32;
		for (auto _ : State)
		{
			double BytesPerSource = 0.0;
			const bool bMeasured = MeasureInChild(
				[] {
					FLiveLinkClient Client;
					const int64 Before = ResidentBytes();
					std::vector<TSharedPtr<FOstrelLiveLinkSource>> Started;
					for (int32 Index = 0; Index < Sources; ++Index)
					{
						const FIPv4Endpoint AnyLoopbackPort(FIPv4Address::InternalLoopback, 0);
						Started.push_back(MakeShared<FOstrelLiveLinkSource>(AnyLoopbackPort, true, AnyLoopbackPort));
						Client.AddSource(Started.back());
					}
					// Let every receive thread reach its first wait.
					SleepSeconds(0.05);
					return double(ResidentBytes() - Before) / Sources;
				},
				BytesPerSource);
			if (!bMeasured)
			{
				State.SkipWithError("the measuring process failed");
				return;
			}
			State.SetIterationTime(0.05);
			State.counters["bytes_per_source"] = BytesPerSource;
		}
	}

	/**
	 * Resident memory that one subject adds to a client once its frame buffer is full: the static data (59 names
	 * and parents) and a full buffer of decoded 59-bone frames. 256 subjects on one source, averaged.
	 */
	void BM_MemoryPerSubject(benchmark::State& State)
	{
		constexpr int32 Subjects = 256;
		for (auto _ : State)
		{
			double BytesPerSubject = 0.0;
			const bool bMeasured = MeasureInChild(
				[] {
					FLiveLinkClient Client;
					const FIPv4Endpoint AnyLoopbackPort(FIPv4Address::InternalLoopback, 0);
					TSharedPtr<FOstrelLiveLinkSource> Source = MakeShared<FOstrelLiveLinkSource>(AnyLoopbackPort, true, AnyLoopbackPort);
					Client.AddSource(Source);
					std::vector<FName> Names;
					for (int32 Index = 0; Index < Subjects; ++Index)
					{
						Names.push_back(PerformerName(Index));
					}
					const FPoseHolder Pose;
					const int64 Before = ResidentBytes();
					for (const FName& Name : Names)
					{
						for (int32 Frame = 0; Frame <= Client.GetFrameBufferCapacity(); ++Frame)
						{
							FLiveLinkFrameDataStruct FrameData(FLiveLinkAnimationFrameData::StaticStruct());
							Pose.FillFrameData(FrameData);
							Source->PushFrameData(Name, FrameData);
						}
					}
					return double(ResidentBytes() - Before) / Subjects;
				},
				BytesPerSubject);
			if (!bMeasured)
			{
				State.SkipWithError("the measuring process failed");
				return;
			}
			State.SetIterationTime(0.01);
			State.counters["bytes_per_subject"] = BytesPerSubject;
			State.counters["frames_buffered"] = FLiveLinkClient::DefaultFrameBufferCapacity;
		}
	}

	void ReceiverAndPerformers(benchmark::internal::Benchmark* Benchmark)
	{
		Benchmark->ArgNames({"receiver", "performers"});
		for (const int64_t Receiver : {int64_t(EReceiver::Bare), int64_t(EReceiver::Plugin)})
		{
			for (const int64_t Performers : {1, 4, 16, 64})
			{
				Benchmark->Args({Receiver, Performers});
			}
		}
	}
}

// Memory first, while the heap holds little else.
BENCHMARK(BM_MemoryPerSource)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryPerSubject)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UdpLosslessRate)->Apply(ReceiverAndPerformers)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpSaturatedRate)->Apply(ReceiverAndPerformers)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Latency)
	->ArgNames({"transport", "receiver"})
	->Args({int64_t(ETransport::Udp), int64_t(EReceiver::Bare)})
	->Args({int64_t(ETransport::Udp), int64_t(EReceiver::Plugin)})
	->Args({int64_t(ETransport::Tcp), int64_t(EReceiver::Bare)})
	->Args({int64_t(ETransport::Tcp), int64_t(EReceiver::Plugin)})
	->Iterations(1)
	->UseManualTime()
	->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopUnderFlood)
	->ArgName("transport")
	->Arg(int64_t(ETransport::Udp))
	->Arg(int64_t(ETransport::Tcp))
	->Iterations(1)
	->UseManualTime()
	->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuPerPerformerAt120Hz)->Apply(ReceiverAndPerformers)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
