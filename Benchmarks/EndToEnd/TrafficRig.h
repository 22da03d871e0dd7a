// A sender and a receiver of either kind on one loopback transport, with the stream of a number of performers.
#pragma once

#include "LoopbackSockets.h"
#include "Receivers.h"
#include "StampedTraffic.h"

#include <memory>
#include <vector>

namespace OstrelEndToEnd
{
	/** Owns both ends of one measurement's traffic. Used from one thread, apart from Send on a sender thread. */
	class FTrafficRig
	{
	public:
		/** Connects both ends and sends a warm-up that publishes every performer; check IsReady afterwards. */
		FTrafficRig(ETransport InTransport, EReceiver InReceiver, int32 Performers);
		/** Closes the sender first, so that a TCP receiver sees the end of the stream, then the receiver. */
		~FTrafficRig();

		/** Whether the sender is connected and the receiver listening (a plug-in source still valid). */
		bool IsReady() const;
		int64 Received() const;
		FLatencyRecorder& Latencies();
		/** Lets a plug-in receiver's client hand accepted frames to its observer. */
		void Tick();

		/** Sends Count packets at Rate per second (as fast as possible when 0) on the calling thread. */
		FSendStats Send(int64 Count, double Rate, const std::atomic<bool>* bStop = nullptr);

		/**
		 * Waits, ticking, until Target packets have arrived or none has for IdleSeconds; returns whether all did and,
		 * in LastArrivalNs, the time at which the count last grew.
		 */
		bool WaitForReceived(int64 Target, double IdleSeconds, uint64* LastArrivalNs = nullptr);

		const ETransport Transport;
		std::vector<std::vector<uint8_t>> Packets;
		std::vector<FName> Subjects;
		FSocketHandle Sender;
		std::unique_ptr<FBareReceiver> Bare;
		std::unique_ptr<FPluginReceiver> Plugin;

	private:
		void ConnectUdp(EReceiver Receiver);
		void ConnectTcp(EReceiver Receiver);
	};
} // namespace OstrelEndToEnd
