// The traffic of the end-to-end measurements: 1504-byte packets (displacement and reference) that carry their send
// time, and a sender that writes them to a socket at a paced rate or as fast as the socket takes them.
//
// Every packet carries its send time, in nanoseconds of the monotonic clock the client stamps with, in its root
// position: three 21-bit parts, each exact in a float, which the decoder passes through unchanged (the second one
// with its sign inverted).
#pragma once

#include "CoreMinimal.h"
#include "Roles/LiveLinkAnimationTypes.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace OstrelEndToEnd
{
	class FSocketHandle;

	constexpr int32 PacketBytes = 1504;
	/** Capture rate of one performer, in frames per second. */
	constexpr double PerformerHz = 120.0;

	enum class ETransport
	{
		Udp,
		Tcp,
	};

	/** "udp" or "tcp", as results and sample files name them. */
	const char* TransportName(ETransport Transport);

	/** Nanoseconds of the clock the Live Link client stamps accepted frames with. */
	uint64 NowNs();
	/** CPU seconds (user and system) of RUSAGE_SELF or RUSAGE_THREAD. */
	double CpuSeconds(int Who);

	/** "Performer01" for 0: the subject name of a performer. */
	FName PerformerName(int32 Index);
	/** One packet per performer, with displacement and reference (1504 bytes), each under its performer's name. */
	std::vector<std::vector<uint8_t>> MakePerformerPackets(int32 Performers);

	/** The send time a packet carries. */
	uint64 StampOfPacket(const uint8* Packet);
	/** The send time carried by the packet a frame was decoded from. */
	uint64 StampOfFrame(const FLiveLinkFrameDataStruct& Frame);

	struct FSendStats
	{
		int64 Sent = 0;
		double Seconds = 0.0;
		/** CPU time of the sending thread. */
		double CpuSeconds = 0.0;
	};

	/**
	 * Sends Count packets on Socket, cycling through Packets and stamping each right before its send. At Rate
	 * packets per second when Rate is positive (sleeping until the next one is due), otherwise as fast as the socket
	 * takes them. Ends early when bStop is set or a TCP send fails. Runs on the calling thread.
	 */
	FSendStats SendPackets(const FSocketHandle& Socket, ETransport Transport, std::vector<std::vector<uint8_t>> Packets,
	                       int64 Count, double Rate, const std::atomic<bool>* bStop = nullptr);
} // namespace OstrelEndToEnd
