#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace VelcastEmulator
{
	/** The kinds of damage the emulator can do to the stream. */
	enum class EFaultKind : int32_t
	{
		/** The packet is cut short (1 to size - 1 bytes are sent). */
		Truncate,
		/** 1 to 256 random bytes are appended to the packet. */
		Oversize,
		/** A datagram of 1 to 200 random bytes that is not a packet is sent before the packet. */
		Foreign,
		/** The begin or the end marker is changed; the length stays. */
		Marker,
		/** DataCount is changed so that it disagrees with the packet's length; the length stays. */
		DataCount,
	};

	constexpr int32_t FaultKindCount = 5;

	/** Probability per packet of each fault kind, indexed by EFaultKind; their sum is at most 1. */
	using FFaultRates = std::array<double, FaultKindCount>;

	/**
	 * Damages packets at random with given rates, and counts what it did. The same seed gives the same faults on
	 * every platform. Each packet suffers at most one fault: one uniform draw picks the kind, the rates being
	 * consecutive intervals of [0, 1).
	 */
	class FFaultInjector
	{
	public:
		FFaultInjector(const FFaultRates& Rates, uint64_t Seed);

		/**
		 * Turns one packet into what is to be sent for it, in order (one datagram each on UDP; back to back on
		 * TCP). Returns the fault applied, or -1 for none.
		 */
		int32_t Apply(const std::vector<uint8_t>& Packet, std::vector<std::vector<uint8_t>>& OutSends);

		/** Faults applied so far, indexed by EFaultKind. */
		const std::array<uint64_t, FaultKindCount>& GetCounts() const { return Counts; }

		/** Command-line name of a kind: "truncate", "oversize", "foreign", "marker", "datacount". */
		static const char* GetName(EFaultKind Kind);

		/**
		 * Whether the kind changes the bytes sent or the length the header announces: on TCP, where packets are
		 * cut by DataCount, either puts the stream out of step for good.
		 */
		static bool BreaksTcpFraming(EFaultKind Kind);

	private:
		FFaultRates Rates{};
		std::mt19937_64 Random;
		std::array<uint64_t, FaultKindCount> Counts{};

		uint32_t Uniform(uint32_t Low, uint32_t High);
		std::vector<uint8_t> RandomBytes(uint32_t Count);
	};
}
