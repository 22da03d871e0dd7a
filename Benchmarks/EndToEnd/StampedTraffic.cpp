/*
 * Builds one packet per performer, writes the current time into each just before sending it, and
 * reads that time back from a raw packet or a decoded frame. The stamp is split over the three
 * floats of the root position, so writing and reading must agree on offset, part width and sign.
 * The sender paces itself against the same clock that supplies the stamps.
 */
#include "StampedTraffic.h"

#include "HAL/PlatformTime.h"
#include "LoopbackSockets.h"
#include "PacketBuilder.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cstring>
#include <ctime>

namespace OstrelEndToEnd
{
	namespace
	{
		/** The root position of a packet with displacement and reference: after the header and the reference block. */
		constexpr int32 RootPositionOffset = 64 + 24;
		// A float holds every whole number up to 2^24 exactly, so 21 bits survive the conversion.
		// Three parts carry 63 bits of the time.
		constexpr int32 StampPartBits = 21;
		constexpr uint64 StampPartMask = (uint64(1) << StampPartBits) - 1;

		void PutFloat(uint8* Bytes, float Value)
		{
			// Copying bytes avoids any demand on the alignment of the packet's address.
			std::memcpy(Bytes, &Value, sizeof(Value));
		}

		float GetFloat(const uint8* Bytes)
		{
			float Value;
			std::memcpy(&Value, Bytes, sizeof(Value));
			return Value;
		}

		// A time of 5000000 is stored as 805696, 2 and 0, since 5000000 = 2 * 2097152 + 805696.
		void StampPacket(uint8* Packet, uint64 SendNs)
		{
			PutFloat(Packet + RootPositionOffset, float(SendNs & StampPartMask));
			PutFloat(Packet + RootPositionOffset + 4, float((SendNs >> StampPartBits) & StampPartMask));
			PutFloat(Packet + RootPositionOffset + 8, float((SendNs >> (2 * StampPartBits)) & StampPartMask));
		}

		// The parts must not be negative, because converting a negative float to an unsigned
		// integer is undefined.
		uint64 StampFromParts(float Low, float Middle, float High)
		{
			return uint64(Low) | (uint64(Middle) << StampPartBits) | (uint64(High) << (2 * StampPartBits));
		}

		/** Writes all of Packet to a stream socket; false when the connection refuses it. */
		bool SendAll(int Fd, const std::vector<uint8_t>& Packet)
		{
			size_t Done = 0;
			while (Done < Packet.size())
			{
				// A stream may take only part of the packet, say 1000 of 1504 bytes, and the next
				// pass sends the other 504. MSG_NOSIGNAL turns a broken connection into an error
				// return instead of a SIGPIPE that could end the process.
				const ssize_t Wrote = send(Fd, Packet.data() + Done, Packet.size() - Done, MSG_NOSIGNAL);
				if (Wrote <= 0)
				{
					return false;
				}
				Done += size_t(Wrote);
			}
			return true;
		}

		void SleepUntil(uint64 DueNs)
		{
			// The due time is absolute, so NowNs must count nanoseconds on CLOCK_MONOTONIC. A time
			// already past returns at once, which lets a late sender catch up.
			if (NowNs() < DueNs)
			{
				const timespec Until{time_t(DueNs / 1000000000ull), long(DueNs % 1000000000ull)};
				clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Until, nullptr);
			}
		}
	} // namespace

	const char* TransportName(ETransport Transport)
	{
		return Transport == ETransport::Udp ? "udp" : "tcp";
	}

	uint64 NowNs()
	{
		return FPlatformTime::Cycles64();
	}

	double CpuSeconds(int Who)
	{
		rusage Usage;
		getrusage(Who, &Usage);
		return double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
		       double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
	}

	FName PerformerName(int32 Index)
	{
		return FName(*FString::Printf(TEXT("Performer%02d"), Index + 1));
	}

	std::vector<std::vector<uint8_t>> MakePerformerPackets(int32 Performers)
	{
		std::vector<std::vector<uint8_t>> Packets;
		for (int32 Index = 0; Index < Performers; ++Index)
		{
			OstrelTest::FPacketBuilder Builder;
			Builder.WithDisplacement = 1;
			Builder.WithReference = 1;
			Builder.AvatarID = uint32_t(Index);
			// The same name function fills the rig's subject list, which is how the client's
			// statistics are found again.
			Builder.AvatarName = PerformerName(Index).ToString().GetStdString();
			Builder.WithMotion(OstrelTest::MakeTestMotion(Index));
			Packets.push_back(Builder.Build());
			// The bare receiver ignores datagrams of another size and cuts streams at this one.
			check(int32(Packets.back().size()) == PacketBytes);
		}
		return Packets;
	}

	uint64 StampOfPacket(const uint8* Packet)
	{
		return StampFromParts(GetFloat(Packet + RootPositionOffset), GetFloat(Packet + RootPositionOffset + 4),
		                      GetFloat(Packet + RootPositionOffset + 8));
	}

	uint64 StampOfFrame(const FLiveLinkFrameDataStruct& Frame)
	{
		const FVector& Root = Frame.Cast<FLiveLinkAnimationFrameData>()->Transforms[0].GetTranslation();
		// The decoder inverts Y, so the sign is turned back before the parts are joined.
		return StampFromParts(Root.X, -Root.Y, Root.Z);
	}

	FSendStats SendPackets(const FSocketHandle& Socket, ETransport Transport, std::vector<std::vector<uint8_t>> Packets,
	                       int64 Count, double Rate, const std::atomic<bool>* bStop)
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
				// Each due time is counted from Start, so delays don't add up: at 2000 packets per
				// second, packet 3 is due after 1.5 ms.
				SleepUntil(Start + uint64(double(Index) * 1e9 / Rate));
			}
			std::vector<uint8_t>& Packet = Packets[size_t(Index) % Packets.size()];
			// Stamped after the sleep, so waiting for the due time is not counted as latency.
			StampPacket(Packet.data(), NowNs());
			if (Transport == ETransport::Udp)
			{
				// A datagram the receiver has no room for is dropped by the kernel, not refused here; the receivers
				// count what arrives. A refused send (nothing bound any more) is not an error while flooding.
				send(Socket.Get(), Packet.data(), Packet.size(), MSG_NOSIGNAL);
			}
			else if (!SendAll(Socket.Get(), Packet))
			{
				break;
			}
			// For UDP this counts attempts, including refused sends; for TCP, packets written
			// whole.
			++Stats.Sent;
		}
		Stats.Seconds = double(NowNs() - Start) * 1e-9;
		Stats.CpuSeconds = CpuSeconds(RUSAGE_THREAD) - CpuStart;
		return Stats;
	}
} // namespace OstrelEndToEnd
