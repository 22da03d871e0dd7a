/*
 * Turns one packet into the buffers to send for it, damaged or not, and tallies the damage by
 * kind. The kind is drawn first, then a copy of the packet is altered, so the caller's packet
 * stays intact. All random choices share one generator, so adding or removing a draw shifts every
 * later fault for the same seed.
 */
#include "FaultInjector.h"

#include "PacketWriter.h"

namespace VelcastEmulator
{
	FFaultInjector::FFaultInjector(const FFaultRates& InRates, uint64_t Seed)
		: Rates(InRates)
		, Random(Seed)
	{
	}

	// Both ends are included: Uniform(1, 8) is 1 + draw % 8. The 64-bit arithmetic keeps the full
	// 32-bit range from wrapping to a modulus of 0.
	uint32_t FFaultInjector::Uniform(uint32_t Low, uint32_t High)
	{
		// Plain modulo rather than a standard distribution, whose results differ between library implementations.
		return Low + static_cast<uint32_t>(Random() % (static_cast<uint64_t>(High) - Low + 1));
	}

	std::vector<uint8_t> FFaultInjector::RandomBytes(uint32_t Count)
	{
		std::vector<uint8_t> Bytes(Count);
		for (uint8_t& Byte : Bytes)
		{
			Byte = static_cast<uint8_t>(Uniform(0, 255));
		}
		return Bytes;
	}

	int32_t FFaultInjector::Apply(const std::vector<uint8_t>& Packet, std::vector<std::vector<uint8_t>>& OutSends)
	{
		OutSends.clear();
		// The top 53 bits, as many as a double holds exactly, scaled to [0, 1).
		const double Draw = static_cast<double>(Random() >> 11) * 0x1.0p-53;
		int32_t Kind = -1;
		double Upper = 0.0;
		// With rates 0.1, 0, 0.2, a draw of 0.05 picks kind 0, 0.25 picks kind 2 and 0.5 leaves
		// the packet whole.
		for (int32_t Index = 0; Index < FaultKindCount && Kind < 0; ++Index)
		{
			Upper += Rates[Index];
			if (Rates[Index] > 0.0 && Draw < Upper)
			{
				Kind = Index;
			}
		}

		std::vector<uint8_t> Bytes = Packet;
		switch (static_cast<EFaultKind>(Kind))
		{
		case EFaultKind::Truncate:
			// Needs a packet of at least two bytes; with one, the modulus would be 0.
			Bytes.resize(Uniform(1, static_cast<uint32_t>(Bytes.size()) - 1));
			break;
		case EFaultKind::Oversize:
		{
			const std::vector<uint8_t> Extra = RandomBytes(Uniform(1, 256));
			Bytes.insert(Bytes.end(), Extra.begin(), Extra.end());
			break;
		}
		case EFaultKind::Foreign:
		{
			std::vector<uint8_t> Foreign = RandomBytes(Uniform(1, 200));
			// Never the begin marker's first byte, so that the datagram cannot pass for a packet.
			Foreign[0] = static_cast<uint8_t>(Uniform(0, 0xFE));
			OutSends.push_back(std::move(Foreign));
			break;
		}
		case EFaultKind::Marker:
		{
			const int32_t Offset = Uniform(0, 1) == 0 ? FPacketWriter::HeaderBeginOffset : FPacketWriter::HeaderEndOffset;
			// A nonzero mask guarantees that at least one of the two marker bytes changes.
			const uint32_t Flip = Uniform(1, 0xFFFF);
			Bytes[Offset] ^= static_cast<uint8_t>(Flip);
			Bytes[Offset + 1] ^= static_cast<uint8_t>(Flip >> 8);
			break;
		}
		case EFaultKind::DataCount:
		{
			const uint16_t Actual = FPacketWriter::ReadDataCount(Bytes);
			// Half the time a near miss, which a receiver that trusts DataCount is most likely to get wrong.
			uint16_t Wrong = Uniform(0, 1) == 0 ? static_cast<uint16_t>(Actual + (Uniform(0, 1) == 0 ? 1 : -1) * static_cast<int32_t>(Uniform(1, 8)))
												: static_cast<uint16_t>(Uniform(0, 0xFFFF));
			// Only the fully random choice can hit the true count; a near miss is off by 1 to 8.
			if (Wrong == Actual)
			{
				Wrong = static_cast<uint16_t>(Actual + 1);
			}
			Bytes[FPacketWriter::DataCountOffset] = static_cast<uint8_t>(Wrong);
			Bytes[FPacketWriter::DataCountOffset + 1] = static_cast<uint8_t>(Wrong >> 8);
			break;
		}
		default:
			break;
		}
		// After a foreign datagram this is the intact packet, making two sends instead of one.
		OutSends.push_back(std::move(Bytes));
		if (Kind >= 0)
		{
			++Counts[Kind];
		}
		return Kind;
	}

	const char* FFaultInjector::GetName(EFaultKind Kind)
	{
		switch (Kind)
		{
		case EFaultKind::Truncate:
			return "truncate";
		case EFaultKind::Oversize:
			return "oversize";
		case EFaultKind::Foreign:
			return "foreign";
		case EFaultKind::Marker:
			return "marker";
		case EFaultKind::DataCount:
			return "datacount";
		}
		return "?";
	}

	bool FFaultInjector::BreaksTcpFraming(EFaultKind Kind)
	{
		// Marker is left out because both the length and DataCount survive it, so the next packet
		// still starts where expected.
		return Kind == EFaultKind::Truncate || Kind == EFaultKind::Oversize || Kind == EFaultKind::Foreign || Kind == EFaultKind::DataCount;
	}
}
