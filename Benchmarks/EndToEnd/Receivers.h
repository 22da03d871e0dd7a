// The two receivers every end-to-end figure compares: a bare socket loop (the baseline) and the plug-in's source in
// a real Live Link client.
#pragma once

#include "LiveLinkClient.h"
#include "LoopbackSockets.h"
#include "OstrelLiveLinkSource.h"
#include "StampedTraffic.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace OstrelEndToEnd
{
	enum class EReceiver
	{
		/** The baseline: wait, drain the socket, read the stamp. */
		Bare,
		/** A source in a Live Link client: receive, cut (TCP), decode, push. */
		Plugin,
	};

	/** "bare" or "plugin", as results and sample files name them. */
	const char* ReceiverName(EReceiver Receiver);

	/** Latency samples, in microseconds, of packets sent at or after a given time. Any thread. */
	class FLatencyRecorder
	{
	public:
		/** Starts keeping the samples of packets sent at FromNs or later. */
		void Start(uint64 FromNs);
		void Add(uint64 SentNs, uint64 ArrivedNs);
		/** Stops recording and hands over the samples kept. */
		std::vector<double> Take();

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
		FBareReceiver(ETransport InTransport, FSocketHandle InSocket);
		/** Stops and joins the thread (within 100 ms). */
		~FBareReceiver();

		int64 Received() const { return ReceivedPackets.load(); }
		FLatencyRecorder& Latencies() { return Recorder; }

	private:
		void Run();
		/** Reassembles packets from a stream read; every complete one is counted. */
		void OnStreamBytes(const uint8* Bytes, size_t Count, uint64 Arrived);
		void OnPacket(const uint8* Packet, uint64 Arrived);

		const ETransport Transport;
		FSocketHandle Socket;
		std::vector<uint8_t> Assembly;
		size_t AssemblyHave = 0;
		std::atomic<bool> bStopping{false};
		std::atomic<int64> ReceivedPackets{0};
		FLatencyRecorder Recorder;
		std::thread Thread;
	};

	/** A real source of the chosen transport on 127.0.0.1:Port, adopted by a real client that its owner ticks. */
	class FPluginReceiver
	{
	public:
		/** UDP: the source binds Port. TCP: it connects to Port. Subjects are the names the stream carries. */
		FPluginReceiver(ETransport Transport, uint16 Port, const std::vector<FName>& InSubjects);
		/** Removes the source through the client's destruction, then collects the garbage it left. */
		~FPluginReceiver();

		/** Frames the client accepted for this source's subjects. Any thread. */
		int64 Received() const;
		/** Sets a frame observer that turns each accepted frame's stamps into a latency sample. */
		void ObserveLatencies();
		/** Lets the client hand accepted frames to its observer. The owner's thread. */
		void Tick() { Client->Tick(); }
		FLatencyRecorder& Latencies() { return Recorder; }

		std::unique_ptr<FLiveLinkClient> Client;
		TSharedPtr<FOstrelLiveLinkSource> Source;
		FGuid Guid;

	private:
		std::vector<FName> Subjects;
		FLatencyRecorder Recorder;
	};
} // namespace OstrelEndToEnd
