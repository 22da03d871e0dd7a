#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace OstrelTest
{
	/** A triple of wire floats: a position (x, y, z) or Euler angles in degrees. */
	using FTriple = std::array<float, 3>;

	/** The motion one packet carries: the reference block, and per bone a position and a rotation triple. */
	struct FPacketMotion
	{
		FTriple ReferencePosition{};
		FTriple ReferenceRotation{};
		std::array<FTriple, 59> Positions{};
		std::array<FTriple, 59> Rotations{};
	};

	/**
	 * Writes capture-stream packets byte by byte, little-endian, independently of the plug-in's own code. Fields
	 * default to a valid packet; tests change what they need.
	 */
	struct FPacketBuilder
	{
		uint16_t HeaderBegin = 0xDDFF;
		uint32_t DataVersion = 1;
		/** When unset, DataCount is the number of body floats. */
		std::optional<uint16_t> DataCount;
		uint8_t WithDisplacement = 0;
		uint8_t WithReference = 0;
		uint32_t AvatarID = 0;
		/** The 32-byte name field as raw bytes: shorter texts are padded with NUL, longer ones cut. */
		std::string AvatarName = "Actor";
		uint32_t Sequence = 0;
		uint32_t Reserve = 0;
		uint32_t Reserve1 = 0;
		uint32_t Reserve2 = 0;
		uint16_t HeaderEnd = 0xEEFF;
		std::vector<float> Body;

		/** Fills Body with the layout of the two flags from Motion. */
		FPacketBuilder& WithMotion(const FPacketMotion& Motion);
		/** Fills Body with Count floats of value Value. */
		FPacketBuilder& WithBodyFloats(size_t Count, float Value = 0.f);

		std::vector<uint8_t> Build() const;
	};

	/** The number of floats the layout of the two flags needs: 180, 186, 354 or 360. */
	size_t LayoutValueCount(bool bDisplacement, bool bReference);

	/** A motion with distinct, exactly representable values for every bone, varied by Seed. */
	FPacketMotion MakeTestMotion(int Seed);
}
