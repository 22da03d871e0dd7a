#pragma once

#include "CoreMinimal.h"
#include "Serialization/ArrayReader.h"
#include "Templates/Function.h"

/**
 * Cuts a byte stream into packets of a fixed-size header followed by a body whose length the header announces.
 * Bytes of a packet not yet complete are kept for the next call. Used by one receive thread only.
 */
class OSTRELLIVELINKRUNTIME_API FTcpPacketSplitter
{
public:
	typedef TSharedPtr<FArrayReader, ESPMode::ThreadSafe> FPacketPtr;
	typedef TFunction<int32(const FPacketPtr&)> FGetBodySize;

	/**
	 * Consumes the Count bytes of one read and returns the packets they complete, in stream order, each holding
	 * exactly one header and its body. A header-only packet whose header ends a read is returned at the start of
	 * the next call. There is no resynchronisation: a wrong body length cuts every later packet wrongly.
	 */
	TArray<FPacketPtr> Feed(const uint8* Data, int32 Count);

	/** The packet being assembled, or null. */
	FPacketPtr Current;
	/** 0 while the header is collected, 1 while the body is collected. */
	int32 State = 0;
	/** The fixed header length; set when the receiver starts. */
	int32 HeaderSize = 0;
	/** The body length of the packet being assembled; valid in state 1. */
	int32 BodySize = 0;
	/** Tells a packet's body length, never negative, from a buffer holding exactly its header bytes. */
	FGetBodySize GetBodySize;
};
