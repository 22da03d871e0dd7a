// Decodes arbitrary bytes as one packet, the way a receive thread treats every datagram or cut stream packet, and
// holds the result against the packet rules: a packet is accepted exactly when it is 64 + 4 x DataCount bytes long,
// carries both markers and announces at least the values its layout needs; an accepted packet fills a frame of 59
// transforms whose rotations each have the bits of their own triple converted alone; a refused one changes nothing,
// the name table included. Every buffer is allocated to its exact size, so that any read past the
// packet is caught by the address sanitizer.
#include "PacketParser.h"
#include "Roles/LiveLinkAnimationTypes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
	constexpr size_t HeaderSize = 64;

	uint16_t ReadU16(const uint8_t* Bytes, size_t Offset)
	{
		return uint16_t(Bytes[Offset] | (uint16_t(Bytes[Offset + 1]) << 8));
	}

	void Require(bool bCondition)
	{
		if (!bCondition)
		{
			std::abort();
		}
	}

	/** A packet buffer whose storage ends exactly where the packet does. */
	FArrayReaderPtr MakePacket(const uint8_t* Bytes, size_t Size)
	{
		FArrayReaderPtr Packet = MakeShared<FArrayReader, ESPMode::ThreadSafe>(true);
		Packet->Append(Bytes, int32(Size));
		Packet->Shrink();
		return Packet;
	}

	/** Whether the packet rules accept Bytes, worked out from the wire layout alone. */
	bool IsAcceptable(const uint8_t* Bytes, size_t Size)
	{
		if (Size < HeaderSize || ReadU16(Bytes, 0) != 0xDDFF || ReadU16(Bytes, 62) != 0xEEFF)
		{
			return false;
		}
		const size_t DataCount = ReadU16(Bytes, 6);
		const bool bDisplacement = Bytes[8] != 0;
		const bool bReference = Bytes[9] != 0;
		const size_t Needed = (bReference ? 6 : 0) + 6 + 58 * (bDisplacement ? 6 : 3);
		return Size == HeaderSize + 4 * DataCount && DataCount >= Needed;
	}

	/** The name field's text: the bytes before the first NUL, those from 0x80 on shown as '?'. */
	FString ExpectedName(const uint8_t* Bytes)
	{
		FString Name;
		for (size_t Index = 14; Index < 46 && Bytes[Index] != 0; ++Index)
		{
			Name.AppendChar(Bytes[Index] < 0x80 ? TCHAR(Bytes[Index]) : TCHAR('?'));
		}
		return Name;
	}

	bool SamePose(const FPoseHolder& A, const FPoseHolder& B)
	{
		// Bitwise, so that NaN values from random floats compare as what they are.
		return A.Rotations.Num() == B.Rotations.Num() && A.Positions.Num() == B.Positions.Num() &&
			std::memcmp(A.Rotations.GetData(), B.Rotations.GetData(), sizeof(FQuat) * A.Rotations.Num()) == 0 &&
			std::memcmp(A.Positions.GetData(), B.Positions.GetData(), sizeof(FVector) * A.Positions.Num()) == 0;
	}

	bool SameBitsOrBothNaN(const FQuat& A, const FQuat& B)
	{
		const float ComponentsA[4] = {A.X, A.Y, A.Z, A.W};
		const float ComponentsB[4] = {B.X, B.Y, B.Z, B.W};
		for (int32 Index = 0; Index < 4; ++Index)
		{
			const bool bBothNaN = std::isnan(ComponentsA[Index]) && std::isnan(ComponentsB[Index]);
			if (!bBothNaN && std::memcmp(&ComponentsA[Index], &ComponentsB[Index], sizeof(float)) != 0)
			{
				return false;
			}
		}
		return true;
	}

	/** Decodes Bytes with Parser into Pose and checks the outcome; returns whether the packet was accepted. */
	bool DecodeAndCheck(FPacketParser& Parser, const TSharedPtr<FPoseHolder, ESPMode::ThreadSafe>& Pose, const uint8_t* Bytes, size_t Size)
	{
		const FPoseHolder Before = *Pose;
		uint32 AvatarID = 0x12345678;
		FName AvatarName(TEXT("Untouched"));
		const int32 NamesBefore = FName::GetNameTableSize();
		const bool bAccepted = Parser.ParsePacket(MakePacket(Bytes, Size), Pose, AvatarID, AvatarName);
		Require(bAccepted == IsAcceptable(Bytes, Size));
		if (Size >= HeaderSize)
		{
			Require(GetPacketBodySize(MakePacket(Bytes, HeaderSize)) == 4 * int32(ReadU16(Bytes, 6)));
		}
		if (!bAccepted)
		{
			Require(SamePose(Before, *Pose));
			Require(AvatarID == 0x12345678 && AvatarName == FName(TEXT("Untouched")));
			Require(FName::GetNameTableSize() == NamesBefore);
			return false;
		}
		Require(AvatarID == (uint32(Bytes[10]) | (uint32(Bytes[11]) << 8) | (uint32(Bytes[12]) << 16) | (uint32(Bytes[13]) << 24)));
		Require(AvatarName == FName(*ExpectedName(Bytes)));
		FLiveLinkFrameDataStruct Frame(FLiveLinkAnimationFrameData::StaticStruct());
		Pose->FillFrameData(Frame);
		const TArray<FTransform>& Transforms = Frame.Cast<FLiveLinkAnimationFrameData>()->Transforms;
		Require(Transforms.Num() == 59);
		// Each bone's rotation, decoded with the others, has the bits of its own triple converted alone.
		int32 Offset = int32(HeaderSize) + (Bytes[9] != 0 ? 24 : 0);
		for (int32 Bone = 0; Bone < 59; ++Bone)
		{
			Offset += (Bone == 0 || Bytes[8] != 0) ? 12 : 0;
			Require(SameBitsOrBothNaN(FMorvaneHelper::GetQuaternion(Bytes, Offset), Pose->Rotations[Bone]));
		}
		if (Bytes[8] == 0)
		{
			// Without displacement only the root's position is written; the others keep what they held.
			Require(std::memcmp(&Pose->Positions[1], &Before.Positions[1], sizeof(FVector) * 58) == 0);
		}
		return true;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size > 65507)
	{
		return 0;
	}
	// Whatever a first decode makes once (reflection lookups) is made before any name count is compared.
	static const bool bWarmedUp = []() {
		std::vector<uint8_t> Packet(HeaderSize + 4 * 180, 0);
		Packet[0] = 0xFF;
		Packet[1] = 0xDD;
		Packet[6] = 180;
		Packet[14] = 'A';
		Packet[62] = 0xFF;
		Packet[63] = 0xEE;
		FPacketParser WarmParser;
		uint32 AvatarID = 0;
		FName AvatarName;
		return WarmParser.ParsePacket(MakePacket(Packet.data(), Packet.size()), MakeShared<FPoseHolder, ESPMode::ThreadSafe>(),
			AvatarID, AvatarName);
	}();
	Require(bWarmedUp);
	// One parser and pose holder per input, as a network object keeps them across the packets of a run.
	FPacketParser Parser;
	TSharedPtr<FPoseHolder, ESPMode::ThreadSafe> Pose = MakeShared<FPoseHolder, ESPMode::ThreadSafe>();
	DecodeAndCheck(Parser, Pose, Data, Size);

	// The same bytes with the header made consistent (markers set, DataCount matching the length) reach the body
	// decoding with arbitrary flags and arbitrary floats.
	if (Size >= HeaderSize && (Size - HeaderSize) % 4 == 0 && (Size - HeaderSize) / 4 <= 0xFFFF)
	{
		std::vector<uint8_t> Repaired(Data, Data + Size);
		const uint16_t DataCount = uint16_t((Size - HeaderSize) / 4);
		Repaired[0] = 0xFF;
		Repaired[1] = 0xDD;
		Repaired[6] = uint8_t(DataCount & 0xFF);
		Repaired[7] = uint8_t(DataCount >> 8);
		Repaired[62] = 0xFF;
		Repaired[63] = 0xEE;
		DecodeAndCheck(Parser, Pose, Repaired.data(), Repaired.size());
	}
	return 0;
}
