/*
 * Works out what a test should see from the emulator and the host, and reads what the host
 * recorded. ReproduceStream replays the emulator's motion, packet writer and fault injector to get
 * the packets; DecodeExpected turns the bytes of one packet into transforms, which ValuesMatch can
 * compare with those from ReadFramesFile. Decoding depends on order: HolderPositions carries
 * positions from packet to packet, so each receiving object needs its own array and its accepted
 * packets in the order they arrived.
 */
#include "ExpectedStream.h"

#include "JsonValue.h"
#include "PacketWriter.h"
#include "SyntheticMotion.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace VelcastEmulator;

namespace
{
	struct FQuatValues
	{
		float X, Y, Z, W;
	};

	/** The Hamilton product P·Q: Q's rotation first, then P's. */
	FQuatValues Multiply(const FQuatValues& P, const FQuatValues& Q)
	{
		return {P.W * Q.X + P.X * Q.W + P.Y * Q.Z - P.Z * Q.Y, P.W * Q.Y - P.X * Q.Z + P.Y * Q.W + P.Z * Q.X,
			P.W * Q.Z + P.X * Q.Y - P.Y * Q.X + P.Z * Q.W, P.W * Q.W - P.X * Q.X - P.Y * Q.Y - P.Z * Q.Z};
	}

	/** Sine and cosine of a half-angle of Degrees, in single precision (pi / 360 as the float 0.008726646). */
	void HalfAngle(float Degrees, float& OutSin, float& OutCos)
	{
		// The half-angle is rounded to float before the sine and cosine are taken in double, and
		// the results are rounded again. Moving a rounding step can change the last bits. For 90
		// degrees Half is about 0.7854 and both results about 0.7071.
		const float Half = Degrees * 0.008726646f;
		OutSin = static_cast<float>(std::sin(static_cast<double>(Half)));
		OutCos = static_cast<float>(std::cos(static_cast<double>(Half)));
	}

	/** The stream's rotation triple (A, B, C) as qZ(-A)·qX(-B)·qY(-C). */
	FQuatValues StreamRotation(float A, float B, float C)
	{
		float SinZ, CosZ, SinX, CosX, SinY, CosY;
		HalfAngle(-A, SinZ, CosZ);
		HalfAngle(-B, SinX, CosX);
		HalfAngle(-C, SinY, CosY);
		const FQuatValues QZ{0.f, 0.f, SinZ, CosZ};
		const FQuatValues QX{SinX, 0.f, 0.f, CosX};
		const FQuatValues QY{0.f, SinY, 0.f, CosY};
		// Quaternion products do not commute: this order turns about Y first, then X, then Z.
		return Multiply(Multiply(QZ, QX), QY);
	}

	float ReadFloat(const std::vector<uint8_t>& Bytes, size_t Offset)
	{
		// The bytes are joined lowest first, whatever the machine's own byte order, and Offset
		// needs no alignment. Bytes 00 00 80 3F give 0x3F800000, which is 1.0. The caller makes
		// sure that four bytes are there.
		const uint32_t Bits = uint32_t(Bytes[Offset]) | uint32_t(Bytes[Offset + 1]) << 8 | uint32_t(Bytes[Offset + 2]) << 16
			| uint32_t(Bytes[Offset + 3]) << 24;
		float Value;
		std::memcpy(&Value, &Bits, sizeof(Value));
		return Value;
	}

	/** Orders floats by their bit patterns, so that neighbouring floats differ by one. */
	int64_t OrderedBits(float Value)
	{
		int32_t Bits;
		std::memcpy(&Bits, &Value, sizeof(Bits));
		// Bit patterns of negative floats grow as the value falls, so they are mirrored below
		// zero. -0.0 has the bits INT32_MIN and becomes 0, the same as +0.0; the next float below
		// it becomes -1. The 64-bit result keeps later differences from overflowing.
		return Bits < 0 ? int64_t(INT32_MIN) - Bits : int64_t(Bits);
	}
}

bool ReadFramesFile(const std::string& Path, std::vector<FRecordedFrame>& OutFrames, std::string& OutError)
{
	std::ifstream File(Path);
	if (!File)
	{
		OutError = "cannot read " + Path;
		return false;
	}
	OutFrames.clear();
	std::string Line;
	for (int LineNumber = 1; std::getline(File, Line); ++LineNumber)
	{
		FJsonValue Value;
		std::string Error;
		const FJsonValue* Subject = nullptr;
		const FJsonValue* Source = nullptr;
		const FJsonValue* Time = nullptr;
		const FJsonValue* Transforms = nullptr;
		// The order of the tests matters: each pointer is set and checked for null before its Type
		// is read, and evaluation stops at the first failure. The size check rejects a line with
		// further keys. An empty line has to parse as well, or the whole read fails.
		if (!FJsonValue::Parse(Line, Value, Error) || (Subject = Value.Find("subject")) == nullptr
			|| Subject->Type != FJsonValue::EType::String || (Source = Value.Find("source")) == nullptr
			|| Source->Type != FJsonValue::EType::String || (Time = Value.Find("time")) == nullptr
			|| Time->Type != FJsonValue::EType::Number || (Transforms = Value.Find("transforms")) == nullptr
			|| Transforms->Type != FJsonValue::EType::Array || Value.Object.size() != 4)
		{
			OutError = Path + ":" + std::to_string(LineNumber) + ": not a frame " + Error;
			return false;
		}
		FRecordedFrame Frame;
		Frame.Subject = Subject->String;
		Frame.Source = Source->String;
		Frame.Time = Time->Number;
		for (const FJsonValue& Transform : Transforms->Array)
		{
			if (Transform.Type != FJsonValue::EType::Array || Transform.Array.size() != 10)
			{
				OutError = Path + ":" + std::to_string(LineNumber) + ": a transform is not 10 numbers";
				return false;
			}
			FTransformValues Values;
			for (size_t Index = 0; Index < 10; ++Index)
			{
				if (Transform.Array[Index].Type != FJsonValue::EType::Number)
				{
					OutError = Path + ":" + std::to_string(LineNumber) + ": a transform value is not a number";
					return false;
				}
				Values[Index] = static_cast<float>(Transform.Array[Index].Number);
			}
			Frame.Transforms.push_back(Values);
		}
		// Frames are added as they are read, so after a failure OutFrames still holds those from
		// the lines before the bad one.
		OutFrames.push_back(std::move(Frame));
	}
	return true;
}

int CountFileLines(const std::string& Path)
{
	std::ifstream File(Path, std::ios::binary);
	int Count = 0;
	char Buffer[65536];
	// The last, shorter block makes read fail but leaves gcount above zero, so it is still
	// counted. A file that did not open gives zero at once. "a\nb" counts as 1, so a line still
	// being written is left out.
	while (File.read(Buffer, sizeof(Buffer)) || File.gcount() > 0)
	{
		for (std::streamsize Index = 0; Index < File.gcount(); ++Index)
		{
			Count += Buffer[Index] == '\n' ? 1 : 0;
		}
	}
	return Count;
}

std::vector<std::string> FSyntheticStream::GetEmulatorArguments() const
{
	// std::to_string writes six decimals, 240.0 as 240.000000. A rate with more digits would reach
	// the emulator rounded, while ReproduceStream uses the full value.
	std::vector<std::string> Arguments = {"--synthetic", std::to_string(Performers), "--count", std::to_string(Count), "--rate",
		std::to_string(Rate), "--seed", std::to_string(Seed)};
	if (bDisplacement)
	{
		Arguments.push_back("--displacement");
	}
	if (bReference)
	{
		Arguments.push_back("--reference");
	}
	for (int32_t Kind = 0; Kind < FaultKindCount; ++Kind)
	{
		if (FaultRates[Kind] > 0.0)
		{
			Arguments.push_back(std::string("--fault-") + FFaultInjector::GetName(static_cast<EFaultKind>(Kind)));
			Arguments.push_back(std::to_string(FaultRates[Kind]));
		}
	}
	return Arguments;
}

std::vector<FEmulatedPacket> ReproduceStream(const FSyntheticStream& Stream)
{
	std::vector<FSyntheticMotion> Motions;
	std::vector<FPacketHeader> Headers(size_t(Stream.Performers));
	for (int32_t Index = 0; Index < Stream.Performers; ++Index)
	{
		Motions.emplace_back(Index);
		Headers[size_t(Index)].AvatarName = "Performer" + std::to_string(Index + 1);
		Headers[size_t(Index)].AvatarID = uint32_t(Index);
		Headers[size_t(Index)].bWithDisplacement = Stream.bDisplacement;
		Headers[size_t(Index)].bWithReference = Stream.bReference;
	}
	// Tick after tick, every performer in turn, one pose object reused, as the emulator plays.
	FFaultInjector Faults(Stream.FaultRates, Stream.Seed);
	FStreamPose Pose;
	std::vector<std::vector<uint8_t>> Sends;
	std::vector<FEmulatedPacket> Packets;
	// One fault injector serves all performers, so the nesting of the loops decides which packet
	// each of its calls gets. Playing one performer to the end before the next would pair faults
	// with other packets.
	for (int32_t Tick = 0; Tick < Stream.Count; ++Tick)
	{
		for (int32_t Index = 0; Index < Stream.Performers; ++Index)
		{
			// The time is computed from the tick and not summed up, so no rounding error builds
			// up: tick 60 at 240 Hz is 0.25 s.
			Motions[size_t(Index)].Sample(static_cast<double>(Tick) / Stream.Rate, Pose);
			FEmulatedPacket Packet;
			Packet.Subject = Headers[size_t(Index)].AvatarName;
			Packet.Bytes = FPacketWriter::Write(Headers[size_t(Index)], Pose);
			// Each performer has its own sequence, which advances after the write whatever the
			// injector then does to the packet.
			++Headers[size_t(Index)].Sequence;
			Packet.Fault = Faults.Apply(Packet.Bytes, Sends);
			Packets.push_back(std::move(Packet));
		}
	}
	return Packets;
}

std::vector<FTransformValues> DecodeExpected(const std::vector<uint8_t>& Packet, std::array<std::array<float, 3>, 59>& HolderPositions)
{
	const bool bDisplacement = Packet[8] != 0;
	const bool bReference = Packet[9] != 0;
	// The bones start at byte 64, or at 88 when the 24 bytes of the reference block come first. No
	// length is checked, so the packet must be complete: without displacement the bones take 12 +
	// 59 * 12 = 720 bytes, with it 59 * 24 = 1416.
	size_t Offset = 64 + (bReference ? 24 : 0);
	std::vector<FTransformValues> Transforms;
	for (size_t Bone = 0; Bone < 59; ++Bone)
	{
		// The first bone has a position in every packet, the others just with displacement. Offset
		// must move past it before the rotation is read.
		if (Bone == 0 || bDisplacement)
		{
			HolderPositions[Bone] = {ReadFloat(Packet, Offset), -ReadFloat(Packet, Offset + 4), ReadFloat(Packet, Offset + 8)};
			Offset += 12;
		}
		const FQuatValues Rotation = StreamRotation(ReadFloat(Packet, Offset), ReadFloat(Packet, Offset + 4), ReadFloat(Packet, Offset + 8));
		Offset += 12;
		const std::array<float, 3>& Position = HolderPositions[Bone];
		Transforms.push_back({Rotation.X, Rotation.Y, Rotation.Z, Rotation.W, Position[0], Position[1], Position[2], 1.f, 1.f, 1.f});
	}
	return Transforms;
}

bool ValuesMatch(float Actual, float Expected, int32_t Index)
{
	// Translations are copied or negated and scales are constant, so no rounding can excuse a
	// difference.
	if (Index >= 4)
	{
		return Actual == Expected;
	}
	constexpr int64_t Ulps = 4;
	// Near zero the distance in bits says little: 1e-9 and 2e-9 are about 8 million floats apart
	// but well within 4 * FLT_EPSILON, about 4.8e-7. Either test is enough.
	return std::llabs(OrderedBits(Actual) - OrderedBits(Expected)) <= Ulps || std::fabs(Actual - Expected) <= Ulps * FLT_EPSILON;
}
