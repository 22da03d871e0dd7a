/*
 * Assembles packets in Current across reads, switching State between header and body until the
 * read's bytes are used up.
 */
#include "TcpPacketSplitter.h"

namespace
{
	/** Room that every new packet buffer reserves: the header and a body of up to 496 values. */
	constexpr int32 PacketReserve = 2048;
}

TArray<FTcpPacketSplitter::FPacketPtr> FTcpPacketSplitter::Feed(const uint8* Data, int32 Count)
{
	TArray<FPacketPtr> Completed;
	int32 Consumed = 0;
	do
	{
		if (!Current.IsValid())
		{
			Current = MakeShared<FArrayReader, ESPMode::ThreadSafe>(true);
			Current->Reserve(PacketReserve);
			State = 0;
		}
		const int32 Have = Current->Num();
		const int32 Left = Count - Consumed;
		if (State == 0)
		{
			if (Have + Left < HeaderSize)
			{
				Current->Append(Data + Consumed, Left);
				return Completed;
			}
			const int32 HeaderMissing = HeaderSize - Have;
			Current->Append(Data + Consumed, HeaderMissing);
			Consumed += HeaderMissing;
			State = 1;
			// The callback must run now, while Current holds the header bytes alone.
			BodySize = GetBodySize(Current);
			if (Consumed == Count)
			{
				return Completed;
			}
			continue;
		}
		// Have already includes the header: with a 10-byte header, a 20-byte body and 25 bytes
		// held, 5 are missing.
		const int32 Missing = HeaderSize + BodySize - Have;
		if (Left < Missing)
		{
			Current->Append(Data + Consumed, Left);
			return Completed;
		}
		Current->Append(Data + Consumed, Missing);
		Consumed += Missing;
		Completed.Add(MoveTemp(Current));
		Current.Reset();
		State = 0;
	} while (Consumed < Count);
	return Completed;
}
