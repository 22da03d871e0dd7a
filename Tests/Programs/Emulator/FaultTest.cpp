/*
 * Runs packets through the fault injector and checks that the kind it reports is the kind the
 * bytes show. MakePacket builds an input that differs for each sequence number, the injector turns
 * it into a list of buffers to send, and Classify names the damage from those buffers without
 * asking the injector. One test gives a single kind the whole probability; the other mixes the
 * kinds and runs injectors side by side to compare seeds.
 */
#include "FaultInjector.h"
#include "PacketWriter.h"

#include <gtest/gtest.h>

using namespace VelcastEmulator;

namespace
{
	std::vector<uint8_t> MakePacket(uint32_t Sequence)
	{
		FPacketHeader Header;
		Header.AvatarName = "Actor";
		Header.Sequence = Sequence;
		FStreamPose Pose;
		Pose.Positions[0] = {1.0, 2.0, static_cast<double>(Sequence)};
		return FPacketWriter::Write(Header, Pose);
	}

	/** Tells from the bytes alone which fault, if any, was done to Packet; -2 when the damage fits no kind. */
	int32_t Classify(const std::vector<uint8_t>& Packet, const std::vector<std::vector<uint8_t>>& Sends)
	{
		// std::equal reads as many bytes of Long as Short has, so callers compare the sizes first.
		const auto IsPrefix = [](const std::vector<uint8_t>& Short, const std::vector<uint8_t>& Long)
		{ return std::equal(Short.begin(), Short.end(), Long.begin()); };
		if (Sends.size() == 2)
		{
			// A foreign datagram goes ahead of the packet, which must follow unchanged. The extra
			// one must not begin with 0xFF, the first byte of a packet's own header marker.
			const bool bForeign = Sends[1] == Packet && !Sends[0].empty() && Sends[0][0] != 0xFF;
			return bForeign ? static_cast<int32_t>(EFaultKind::Foreign) : -2;
		}
		if (Sends.size() != 1)
		{
			return -2;
		}
		const std::vector<uint8_t>& Sent = Sends[0];
		if (Sent.size() < Packet.size())
		{
			return !Sent.empty() && IsPrefix(Sent, Packet) ? static_cast<int32_t>(EFaultKind::Truncate) : -2;
		}
		if (Sent.size() > Packet.size())
		{
			return IsPrefix(Packet, Sent) ? static_cast<int32_t>(EFaultKind::Oversize) : -2;
		}
		std::vector<int32_t> Changed;
		for (size_t Index = 0; Index < Sent.size(); ++Index)
		{
			if (Sent[Index] != Packet[Index])
			{
				Changed.push_back(static_cast<int32_t>(Index));
			}
		}
		if (Changed.empty())
		{
			// Same value as Apply's result for an untouched packet, so the tests can compare the
			// two directly.
			return -1;
		}
		// Markers and data count are two bytes wide. Damage to one or both bytes of a single field
		// fits; changes spread over two fields fit neither and end as -2.
		const auto Within = [&Changed](int32_t Offset)
		{ return std::all_of(Changed.begin(), Changed.end(), [Offset](int32_t Index) { return Index == Offset || Index == Offset + 1; }); };
		if (Within(FPacketWriter::HeaderBeginOffset) || Within(FPacketWriter::HeaderEndOffset))
		{
			return static_cast<int32_t>(EFaultKind::Marker);
		}
		return Within(FPacketWriter::DataCountOffset) ? static_cast<int32_t>(EFaultKind::DataCount) : -2;
	}
}

TEST(FaultInjector, EachKindDamagesEveryPacketAsNamedAtRateOne)
{
	for (int32_t Kind = 0; Kind < FaultKindCount; ++Kind)
	{
		SCOPED_TRACE(FFaultInjector::GetName(static_cast<EFaultKind>(Kind)));
		FFaultRates Rates{};
		Rates[Kind] = 1.0;
		FFaultInjector Injector(Rates, 3);
		std::vector<std::vector<uint8_t>> Sends;
		for (uint32_t Sequence = 0; Sequence < 200; ++Sequence)
		{
			const std::vector<uint8_t> Packet = MakePacket(Sequence);
			ASSERT_EQ(Injector.Apply(Packet, Sends), Kind);
			ASSERT_EQ(Classify(Packet, Sends), Kind);
		}
		for (int32_t Other = 0; Other < FaultKindCount; ++Other)
		{
			EXPECT_EQ(Injector.GetCounts()[Other], Other == Kind ? 200u : 0u);
		}
	}
}

TEST(FaultInjector, MixedRatesCountEveryKindAndRepeatForTheSameSeed)
{
	const FFaultRates Rates = {0.05, 0.05, 0.05, 0.05, 0.05};
	FFaultInjector Injector(Rates, 42);
	FFaultInjector Twin(Rates, 42);
	FFaultInjector Other(Rates, 43);
	std::array<uint64_t, FaultKindCount> Seen{};
	uint64_t Clean = 0;
	bool bOtherSeedDiffers = false;
	std::vector<std::vector<uint8_t>> Sends;
	std::vector<std::vector<uint8_t>> TwinSends;
	std::vector<std::vector<uint8_t>> OtherSends;
	const uint32_t PacketCount = 4000;
	for (uint32_t Sequence = 0; Sequence < PacketCount; ++Sequence)
	{
		const std::vector<uint8_t> Packet = MakePacket(Sequence);
		const int32_t Kind = Injector.Apply(Packet, Sends);
		ASSERT_EQ(Classify(Packet, Sends), Kind) << "packet " << Sequence;
		Kind < 0 ? ++Clean : ++Seen[Kind];
		Twin.Apply(Packet, TwinSends);
		ASSERT_EQ(TwinSends, Sends) << "packet " << Sequence;
		Other.Apply(Packet, OtherSends);
		// One difference in the whole run is enough. Without this check an injector that ignored
		// its seed would pass.
		bOtherSeedDiffers = bOtherSeedDiffers || OtherSends != Sends;
	}
	EXPECT_EQ(Injector.GetCounts(), Seen);
	for (int32_t Kind = 0; Kind < FaultKindCount; ++Kind)
	{
		// 200 expected; a fair draw stays well within these bounds.
		EXPECT_GT(Seen[Kind], 120u) << FFaultInjector::GetName(static_cast<EFaultKind>(Kind));
		EXPECT_LT(Seen[Kind], 280u) << FFaultInjector::GetName(static_cast<EFaultKind>(Kind));
	}
	// Five rates of 0.05 leave 0.75 of the packets untouched, about 3000 of 4000; the bound is
	// 2800.
	EXPECT_GT(Clean, PacketCount * 7 / 10);
	EXPECT_TRUE(bOtherSeedDiffers);
}
