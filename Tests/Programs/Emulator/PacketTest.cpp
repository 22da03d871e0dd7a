/*
 * Pins down the packet format byte by byte, so that a change of layout in the writer shows up
 * here. A pose whose numbers encode their own bone and axis goes through the writer in each of the
 * four layouts, and the two read helpers decode the result at fixed header offsets and then along
 * the body. A second test covers names longer than their field.
 */
#include "PacketWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace VelcastEmulator;

namespace
{
	uint32_t ReadLittleEndian(const std::vector<uint8_t>& Bytes, size_t Offset, int Width)
	{
		uint32_t Value = 0;
		for (int Index = 0; Index < Width; ++Index)
		{
			// The byte at the lowest offset is the least significant: 04 03 02 01 gives
			// 0x01020304.
			Value |= static_cast<uint32_t>(Bytes[Offset + Index]) << (8 * Index);
		}
		return Value;
	}

	float ReadFloat(const std::vector<uint8_t>& Bytes, size_t Offset)
	{
		const uint32_t Bits = ReadLittleEndian(Bytes, Offset, 4);
		float Value = 0.f;
		// Copies the bit pattern; a cast would convert the integer's value instead.
		std::memcpy(&Value, &Bits, sizeof(Value));
		return Value;
	}

	/** Every value distinct and exactly representable: 1000 * bone + 10 * slot + axis (+ 0.5 for positions). */
	FStreamPose MakeNumberedPose()
	{
		FStreamPose Pose;
		for (int Axis = 0; Axis < 3; ++Axis)
		{
			// Negative, so a reference value in the wrong place cannot pass for a bone's value.
			Pose.ReferencePosition[Axis] = -10.0 - Axis;
			Pose.ReferenceRotation[Axis] = -20.0 - Axis;
			for (int Bone = 0; Bone < BoneCount; ++Bone)
			{
				Pose.Positions[Bone][Axis] = 1000.0 * Bone + Axis + 0.5;
				Pose.Rotations[Bone][Axis] = 1000.0 * Bone + 10.0 + Axis;
			}
		}
		return Pose;
	}
}

TEST(PacketWriter, WritesEachLayoutWithItsSizeHeaderAndBodyOrder)
{
	struct FCase
	{
		bool bDisplacement;
		bool bReference;
		size_t Size;
		uint16_t DataCount;
	};
	// Sizes are 64 header bytes plus four per value. The plain layout has root position, root
	// rotation and 58 further rotations: 60 triples, 180 values, 64 + 720 = 784 bytes.
	// Displacement adds 58 triples (174 values), the reference two (6 values).
	const FCase Cases[] = {{false, false, 784, 180}, {false, true, 808, 186}, {true, false, 1480, 354}, {true, true, 1504, 360}};
	const FStreamPose Pose = MakeNumberedPose();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << "displacement " << Case.bDisplacement << ", reference " << Case.bReference);
		FPacketHeader Header;
		Header.bWithDisplacement = Case.bDisplacement;
		Header.bWithReference = Case.bReference;
		Header.AvatarID = 0x01020304;
		Header.AvatarName = "Actor";
		Header.Sequence = 0xA1B2C3D4;
		const std::vector<uint8_t> Packet = FPacketWriter::Write(Header, Pose);

		ASSERT_EQ(Packet.size(), Case.Size);
		EXPECT_EQ(FPacketWriter::GetPacketSize(Case.bDisplacement, Case.bReference), static_cast<int32_t>(Case.Size));
		EXPECT_EQ(Packet[0], 0xFF);
		EXPECT_EQ(Packet[1], 0xDD);
		EXPECT_EQ(ReadLittleEndian(Packet, 2, 4), 1u);
		EXPECT_EQ(ReadLittleEndian(Packet, 6, 2), Case.DataCount);
		EXPECT_EQ(Packet[8], Case.bDisplacement ? 1 : 0);
		EXPECT_EQ(Packet[9], Case.bReference ? 1 : 0);
		// Checked as a single byte as well, so the byte order is proven without relying on
		// ReadLittleEndian.
		EXPECT_EQ(Packet[10], 0x04);
		EXPECT_EQ(ReadLittleEndian(Packet, 10, 4), 0x01020304u);
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Packet[14]), 5), "Actor");
		// The name field spans bytes 14 to 45; "Actor" fills five of them and the rest must be
		// zero.
		for (size_t Offset = 19; Offset < 46; ++Offset)
		{
			EXPECT_EQ(Packet[Offset], 0) << "name padding at " << Offset;
		}
		EXPECT_EQ(Packet[46], 0xD4);
		EXPECT_EQ(ReadLittleEndian(Packet, 46, 4), 0xA1B2C3D4u);
		EXPECT_EQ(ReadLittleEndian(Packet, 50, 4), 0u);
		EXPECT_EQ(ReadLittleEndian(Packet, 54, 4), 0u);
		EXPECT_EQ(ReadLittleEndian(Packet, 58, 4), 0u);
		EXPECT_EQ(Packet[62], 0xFF);
		EXPECT_EQ(Packet[63], 0xEE);

		size_t Offset = 64;
		if (Case.bReference)
		{
			EXPECT_EQ(ReadFloat(Packet, Offset), -10.f);
			// The last of the six reference values: rotation axis 2, so -20 - 2.
			EXPECT_EQ(ReadFloat(Packet, Offset + 20), -22.f);
			Offset += 24;
		}
		EXPECT_EQ(ReadFloat(Packet, Offset), 0.5f) << "root position first";
		EXPECT_EQ(ReadFloat(Packet, Offset + 12), 10.f) << "then the root rotation";
		Offset += 24;
		for (int Bone = 1; Bone < BoneCount; ++Bone)
		{
			if (Case.bDisplacement)
			{
				// Offset + 8 is axis 2 of the position; bone 3, for example, gives 3002.5.
				EXPECT_EQ(ReadFloat(Packet, Offset + 8), 1000.f * Bone + 2.5f) << "position of bone " << Bone;
				Offset += 12;
			}
			EXPECT_EQ(ReadFloat(Packet, Offset), 1000.f * Bone + 10.f) << "rotation of bone " << Bone;
			Offset += 12;
		}
		// The walk must end exactly at the packet's end, which rules out surplus bytes and a wrong
		// bone count.
		EXPECT_EQ(Offset, Case.Size);
	}
}

TEST(PacketWriter, CutsLongNamesTo32BytesWithoutTerminator)
{
	FPacketHeader Header;
	Header.AvatarName = std::string(32, 'N') + "overflow";
	const std::vector<uint8_t> Packet = FPacketWriter::Write(Header, FStreamPose());
	EXPECT_EQ(std::string(Packet.begin() + 14, Packet.begin() + 46), std::string(32, 'N'));
	// The default sequence is 0, so any of "overflow" spilling past the field would show here.
	EXPECT_EQ(ReadLittleEndian(Packet, 46, 4), 0u) << "the sequence follows the name field directly";
}
