/*
 * Builds a packet by appending fields one after another, so the order of the statements is the
 * wire layout. Integers and floats alike are split into bytes by shifting, which makes the result
 * independent of the host's byte order. The count in the header is computed beforehand, so the
 * size formula and the body's appends must change together.
 */
#include "PacketWriter.h"

#include <cstring>

namespace VelcastEmulator
{
	namespace
	{
		void AppendLittleEndian(std::vector<uint8_t>& Bytes, uint32_t Value, int32_t Width)
		{
			for (int32_t Index = 0; Index < Width; ++Index)
			{
				// Lowest byte first: 0xDDFF with Width 2 gives FF, DD. Bits above Width bytes are
				// dropped.
				Bytes.push_back(static_cast<uint8_t>(Value >> (8 * Index)));
			}
		}

		void AppendFloat(std::vector<uint8_t>& Bytes, double Value)
		{
			const float Single = static_cast<float>(Value);
			uint32_t Bits = 0;
			// Copies the float's bit pattern; a pointer cast would break the aliasing rules.
			std::memcpy(&Bits, &Single, sizeof(Bits));
			AppendLittleEndian(Bytes, Bits, 4);
		}

		void AppendTriple(std::vector<uint8_t>& Bytes, const FTriple& Triple)
		{
			for (const double Value : Triple)
			{
				AppendFloat(Bytes, Value);
			}
		}
	}

	int32_t FPacketWriter::GetValueCount(bool bWithDisplacement, bool bWithReference)
	{
		const int32_t PerBone = bWithDisplacement ? 6 : 3;
		// The root always has six values. Neither flag gives 0 + 6 + 58 * 3 = 180, both give 6 + 6
		// + 58 * 6 = 360.
		return (bWithReference ? 6 : 0) + 6 + (BoneCount - 1) * PerBone;
	}

	int32_t FPacketWriter::GetPacketSize(bool bWithDisplacement, bool bWithReference)
	{
		return HeaderSize + 4 * GetValueCount(bWithDisplacement, bWithReference);
	}

	std::vector<uint8_t> FPacketWriter::Write(const FPacketHeader& Header, const FStreamPose& Pose)
	{
		const int32_t ValueCount = GetValueCount(Header.bWithDisplacement, Header.bWithReference);
		std::vector<uint8_t> Bytes;
		Bytes.reserve(HeaderSize + 4 * ValueCount);

		// The widths before DataCount add up to 6 and those before HeaderEnd to 62, as the offset
		// constants state. Moving or resizing a field means updating them.
		AppendLittleEndian(Bytes, Header.HeaderBegin, 2);
		AppendLittleEndian(Bytes, Header.DataVersion, 4);
		AppendLittleEndian(Bytes, static_cast<uint32_t>(ValueCount), 2);
		Bytes.push_back(Header.bWithDisplacement ? 1 : 0);
		Bytes.push_back(Header.bWithReference ? 1 : 0);
		AppendLittleEndian(Bytes, Header.AvatarID, 4);
		for (int32_t Index = 0; Index < AvatarNameSize; ++Index)
		{
			// The cut is by bytes, and a name of 32 bytes or more leaves no terminating NUL.
			const bool bInName = Index < static_cast<int32_t>(Header.AvatarName.size());
			Bytes.push_back(bInName ? static_cast<uint8_t>(Header.AvatarName[Index]) : 0);
		}
		AppendLittleEndian(Bytes, Header.Sequence, 4);
		AppendLittleEndian(Bytes, Header.Reserve, 4);
		AppendLittleEndian(Bytes, Header.Reserve1, 4);
		AppendLittleEndian(Bytes, Header.Reserve2, 4);
		AppendLittleEndian(Bytes, Header.HeaderEnd, 2);

		if (Header.bWithReference)
		{
			AppendTriple(Bytes, Pose.ReferencePosition);
			AppendTriple(Bytes, Pose.ReferenceRotation);
		}
		AppendTriple(Bytes, Pose.Positions[0]);
		AppendTriple(Bytes, Pose.Rotations[0]);
		for (int32_t Bone = 1; Bone < BoneCount; ++Bone)
		{
			if (Header.bWithDisplacement)
			{
				AppendTriple(Bytes, Pose.Positions[Bone]);
			}
			AppendTriple(Bytes, Pose.Rotations[Bone]);
		}
		return Bytes;
	}

	uint16_t FPacketWriter::ReadDataCount(const std::vector<uint8_t>& Packet)
	{
		return static_cast<uint16_t>(Packet[DataCountOffset] | (Packet[DataCountOffset + 1] << 8));
	}
}
