/*
 * Turns the builder's fields into packet bytes: a 64-byte header, then the body floats. WithMotion
 * or WithBodyFloats replaces Body, and Build serializes whatever the fields hold at that moment
 * without checking them, so tests can also produce malformed packets.
 */
#include "PacketBuilder.h"

#include <cstring>

namespace OstrelTest
{
	namespace
	{
		void PutU16(std::vector<uint8_t>& Out, uint16_t Value)
		{
			// Low byte first: 0xDDFF is written as FF DD.
			Out.push_back(uint8_t(Value & 0xFF));
			Out.push_back(uint8_t(Value >> 8));
		}

		void PutU32(std::vector<uint8_t>& Out, uint32_t Value)
		{
			for (int Shift = 0; Shift < 32; Shift += 8)
			{
				Out.push_back(uint8_t((Value >> Shift) & 0xFF));
			}
		}

		void PutFloat(std::vector<uint8_t>& Out, float Value)
		{
			uint32_t Bits;
			std::memcpy(&Bits, &Value, sizeof(Bits));
			PutU32(Out, Bits);
		}

		void PutTriple(std::vector<float>& Out, const FTriple& Triple)
		{
			Out.insert(Out.end(), Triple.begin(), Triple.end());
		}
	}

	size_t LayoutValueCount(bool bDisplacement, bool bReference)
	{
		// Bone 0 always has 6 values, the other 58 have 3 or 6: 6 + 58 * 3 = 180 with neither
		// flag, 6 + 6 + 58 * 6 = 360 with both.
		return (bReference ? 6 : 0) + 6 + 58 * (bDisplacement ? 6 : 3);
	}

	// Reads both flags now, so set them before this call; changing them later alters the header
	// but not the body.
	FPacketBuilder& FPacketBuilder::WithMotion(const FPacketMotion& Motion)
	{
		Body.clear();
		if (WithReference)
		{
			PutTriple(Body, Motion.ReferencePosition);
			PutTriple(Body, Motion.ReferenceRotation);
		}
		PutTriple(Body, Motion.Positions[0]);
		PutTriple(Body, Motion.Rotations[0]);
		for (size_t Bone = 1; Bone < 59; ++Bone)
		{
			if (WithDisplacement)
			{
				PutTriple(Body, Motion.Positions[Bone]);
			}
			PutTriple(Body, Motion.Rotations[Bone]);
		}
		return *this;
	}

	FPacketBuilder& FPacketBuilder::WithBodyFloats(size_t Count, float Value)
	{
		Body.assign(Count, Value);
		return *this;
	}

	std::vector<uint8_t> FPacketBuilder::Build() const
	{
		std::vector<uint8_t> Out;
		Out.reserve(64 + Body.size() * 4);
		// The order of these writes is the wire layout: 2 + 4 + 2 + 1 + 1 + 4 + 32 + 4 * 4 + 2 =
		// 64 bytes.
		PutU16(Out, HeaderBegin);
		PutU32(Out, DataVersion);
		PutU16(Out, DataCount ? *DataCount : uint16_t(Body.size()));
		Out.push_back(WithDisplacement);
		Out.push_back(WithReference);
		PutU32(Out, AvatarID);
		for (size_t Index = 0; Index < 32; ++Index)
		{
			// A name of 32 bytes or more fills the field and leaves no terminating NUL.
			Out.push_back(Index < AvatarName.size() ? uint8_t(AvatarName[Index]) : uint8_t(0));
		}
		PutU32(Out, Sequence);
		PutU32(Out, Reserve);
		PutU32(Out, Reserve1);
		PutU32(Out, Reserve2);
		PutU16(Out, HeaderEnd);
		for (float Value : Body)
		{
			PutFloat(Out, Value);
		}
		return Out;
	}

	FPacketMotion MakeTestMotion(int Seed)
	{
		FPacketMotion Motion;
		Motion.ReferencePosition = {float(Seed) + 0.5f, -7.25f, 3.f};
		Motion.ReferenceRotation = {11.f, 22.f, float(Seed)};
		for (size_t Bone = 0; Bone < 59; ++Bone)
		{
			// Steps of a quarter stay exact in a float. Seed 2, bone 3 gives Base 3.5, position
			// (3.5, 2, -3.5) and rotation (-79.5, 41.5, 3.75).
			const float Base = float(Bone) + 0.25f * float(Seed);
			Motion.Positions[Bone] = {Base, Base * 2.f - 5.f, -Base};
			Motion.Rotations[Bone] = {Base * 3.f - 90.f, 45.f - Base, Base * 0.5f + float(Seed)};
		}
		return Motion;
	}
}
