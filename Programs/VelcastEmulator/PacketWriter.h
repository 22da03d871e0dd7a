#pragma once

#include "StreamPose.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VelcastEmulator
{
	/** The header fields of one packet; DataCount follows from the two layout flags and is not held here. */
	struct FPacketHeader
	{
		uint16_t HeaderBegin = 0xDDFF;
		uint32_t DataVersion = 1;
		bool bWithDisplacement = false;
		bool bWithReference = false;
		uint32_t AvatarID = 0;
		/** At most 32 bytes are sent; shorter names are padded with NUL bytes. */
		std::string AvatarName;
		uint32_t Sequence = 0;
		uint32_t Reserve = 0;
		uint32_t Reserve1 = 0;
		uint32_t Reserve2 = 0;
		uint16_t HeaderEnd = 0xEEFF;
	};

	/**
	 * Writes capture-stream packets: a 64-byte little-endian header followed by DataCount little-endian 32-bit
	 * floats. Body: the optional reference block (position and rotation triple), the root's position and
	 * rotation, then for bones 1 to 58 an optional position triple and a rotation triple.
	 */
	class FPacketWriter
	{
	public:
		static constexpr int32_t HeaderSize = 64;
		static constexpr int32_t AvatarNameSize = 32;

		/** Byte offsets of the header fields that faults tamper with. */
		static constexpr int32_t HeaderBeginOffset = 0;
		static constexpr int32_t DataCountOffset = 6;
		static constexpr int32_t HeaderEndOffset = 62;

		/** Number of body floats for the layout: 180, 186 (reference), 354 (displacement) or 360 (both). */
		static int32_t GetValueCount(bool bWithDisplacement, bool bWithReference);

		/** Size in bytes of a whole packet of that layout: 784, 808, 1480 or 1504. */
		static int32_t GetPacketSize(bool bWithDisplacement, bool bWithReference);

		/** The packet for Pose with the layout and fields of Header, DataCount matching the body. */
		static std::vector<uint8_t> Write(const FPacketHeader& Header, const FStreamPose& Pose);

		/** Reads the little-endian DataCount of a packet of at least HeaderSize bytes. */
		static uint16_t ReadDataCount(const std::vector<uint8_t>& Packet);
	};
}
