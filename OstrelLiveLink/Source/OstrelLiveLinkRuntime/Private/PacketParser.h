#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "Serialization/ArrayReader.h"
#include "LiveLinkTypes.h"
#include "MorvaneHelper.h"
#include "PacketParser.generated.h"

/** A buffer holding exactly one packet; its reference count is thread-safe. */
typedef TSharedPtr<FArrayReader, ESPMode::ThreadSafe> FArrayReaderPtr;

USTRUCT()
/**
 * The 64-byte packet header in memory. The wire layout follows from this declaration: the header walk visits these
 * fields in order and derives each one's width on the wire from its type (AvatarName takes a 32-byte text field).
 */
struct OSTRELLIVELINKRUNTIME_API FMVPacketHeader
{
	GENERATED_BODY()

	UPROPERTY()
	uint16 HeaderBegin = 0;

	UPROPERTY()
	uint32 DataVersion = 0;

	UPROPERTY()
	uint16 DataCount = 0;

	UPROPERTY()
	uint8 WithDisplacement = 0;

	UPROPERTY()
	uint8 WithReference = 0;

	UPROPERTY()
	uint32 AvatarID = 0xFFFFFFFF;

	UPROPERTY()
	FName AvatarName;

	UPROPERTY()
	uint32 Sequence = 0;

	UPROPERTY()
	uint32 Reserve = 0;

	UPROPERTY()
	uint32 Reserve1 = 0;

	UPROPERTY()
	uint32 Reserve2 = 0;

	UPROPERTY()
	uint16 HeaderEnd = 0;
};

/**
 * The decoded pose of the latest accepted packet: rotation and position of each of the 59 bones, indexed by
 * EOstrelBones. Positions of bones other than the root survive packets that carry none.
 */
class OSTRELLIVELINKRUNTIME_API FPoseHolder
{
public:
	FPoseHolder();

	/** Appends the 59 transforms (rotation, position, unit scale) in bone order to a new animation frame. */
	void FillFrameData(FLiveLinkFrameDataStruct& FrameData) const;

	TArray<FQuat> Rotations;
	TArray<FVector> Positions;
};

/**
 * Checks packets and decodes their bodies into a pose holder. One parser per started network object, used only on
 * that object's receive thread.
 */
class OSTRELLIVELINKRUNTIME_API FPacketParser : public FMorvaneHelper
{
public:
	/**
	 * Decodes an acceptable packet into PoseHolder and gives out the header's avatar number and name. Returns false,
	 * changing nothing, when the header is refused or the body is shorter than its layout needs.
	 */
	virtual bool ParsePacket(const FArrayReaderPtr& Data, TSharedPtr<FPoseHolder, ESPMode::ThreadSafe> PoseHolder, uint32& AvatarID,
		FName& AvatarName);

	/**
	 * Reads the header into Header and says whether the packet is acceptable: at least 64 bytes, both markers right,
	 * and exactly 64 + 4 x DataCount bytes long. Logs only when the header walk itself fails.
	 */
	virtual bool ParseHeader(const FArrayReaderPtr& Data);

	/** Decodes one non-root bone at Offset: a position first when the packet is displaced, then its rotation. */
	FORCEINLINE void ParseBone(const uint8* Data, uint8 Bone, int32& Offset, FPoseHolder& PoseHolder) const
	{
		// A local offset lets the compiler keep it in a register: stores through the reference could alias the bytes.
		int32 Cursor = Offset;
		if (Header.WithDisplacement != 0)
		{
			PoseHolder.Positions[Bone] = GetPosition(Data, Cursor);
		}
		PoseHolder.Rotations[Bone] = GetQuaternion(Data, Cursor);
		Offset = Cursor;
	}

	/**
	 * The header of the latest packet that got past the length check. Its AvatarName is None when its name had not
	 * been made before and the packet is refused, here or by ParsePacket for a body too short for its layout: names
	 * are made only for packets that are decoded.
	 */
	FMVPacketHeader Header;

	/**
	 * Walks the reflected fields of Struct (its own, in declaration order) over Bytes, storing each value into its
	 * field of Container; returns the number of wire bytes the fields take, or INDEX_NONE (having stored the fields
	 * before it) when a field would end beyond Length. NameFindType says whether the text of a name field is added
	 * to the name table or only looked up (None when absent).
	 */
	static int32 ReadReflectedFields(const UStruct* Struct, void* Container, const uint8* Bytes, int32 Length,
		EFindName NameFindType = FNAME_Add);

private:
	bool ReadHeaderFields(const FArrayReaderPtr& Data, EFindName NameFindType);

	/** Whether Header's DataCount covers every value its layout flags call for. */
	bool HasCompleteBody() const;

	/** Decodes the body of the accepted packet whose header is in Header into PoseHolder, all bones in one pass. */
	void DecodeBody(const uint8* Data, FPoseHolder& PoseHolder) const;
};

/** The size of the header on the wire. */
constexpr int32 MVPacketHeaderSize = 64;

/**
 * The body length in bytes, 4 x DataCount, of the packet whose header bytes Data holds (at least 64 of them).
 * Checks nothing else. Stateless; safe on any thread.
 */
OSTRELLIVELINKRUNTIME_API int32 GetPacketBodySize(const FArrayReaderPtr& Data);
