#include "PacketParser.h"
#include "BoneLists.h"
#include "OstrelLiveLinkModule.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "UObject/UnrealType.h"

#include <cstring>

namespace
{
	const FName AvatarNameField(TEXT("AvatarName"));
	const FName DataCountField(TEXT("DataCount"));

	/** Floats in the reference block, the root's position and rotation, and each further bone's triples. */
	constexpr int32 ReferenceValues = 6;
	constexpr int32 RootValues = 6;

	/** The property classes the header walk tests against, looked up once: they live as long as the process. */
	struct FWirePropertyClasses
	{
		const UClass* Byte = UByteProperty::StaticClass();
		const UClass* Int16 = UInt16Property::StaticClass();
		const UClass* UInt16 = UUInt16Property::StaticClass();
		const UClass* Int = UIntProperty::StaticClass();
		const UClass* UInt32 = UUInt32Property::StaticClass();
		const UClass* Float = UFloatProperty::StaticClass();
		const UClass* Name = UNameProperty::StaticClass();
	};

	/** The bytes a header field takes on the wire, from its type; 0 for fields the wire does not carry. */
	int32 GetWireWidth(const UProperty* Property)
	{
		static const FWirePropertyClasses Classes;
		const UClass* Class = Property->GetClass();
		// None of the tested classes derives from another, so a class that is exactly one of them passes its own
		// test first: the 16- and 32-bit fields, most of the header, need no walk up the class chain.
		if (Class == Classes.UInt16 || Class == Classes.Int16)
		{
			return 2;
		}
		if (Class == Classes.UInt32 || Class == Classes.Float || Class == Classes.Int)
		{
			return 4;
		}
		if (Class->IsChildOf(Classes.Byte))
		{
			return 1;
		}
		if (Class->IsChildOf(Classes.Int16) || Class->IsChildOf(Classes.UInt16))
		{
			return 2;
		}
		if (Class->IsChildOf(Classes.Int) || Class->IsChildOf(Classes.UInt32) || Class->IsChildOf(Classes.Float))
		{
			return 4;
		}
		if (Class->IsChildOf(Classes.Name) && Property->GetFName() == AvatarNameField)
		{
			return 32;
		}
		return 0;
	}

	/**
	 * Visits each wire field of Struct in declaration order with its offset and width. Stops, returning INDEX_NONE,
	 * before a field that would end beyond Length; Visit may end the walk by returning false (the offset reached
	 * is returned). Otherwise returns the total width.
	 */
	template <typename FVisitField>
	int32 WalkWireFields(const UStruct* Struct, int32 Length, FVisitField&& Visit)
	{
		int32 Offset = 0;
		for (TFieldIterator<UProperty> It(Struct, EFieldIteratorFlags::ExcludeSuper); It; ++It)
		{
			const int32 Width = GetWireWidth(*It);
			if (Width == 0)
			{
				continue;
			}
			if (Offset + Width > Length)
			{
				return INDEX_NONE;
			}
			if (!Visit(*It, Offset, Width))
			{
				return Offset;
			}
			Offset += Width;
		}
		return Offset;
	}

	int32 GetLayoutValueCount(const FMVPacketHeader& Header)
	{
		const int32 ValuesPerBone = Header.WithDisplacement != 0 ? 6 : 3;
		return (Header.WithReference != 0 ? ReferenceValues : 0) + RootValues + (OstrelBones::Count - 1) * ValuesPerBone;
	}
}

FPoseHolder::FPoseHolder()
{
	Rotations.Init(FQuat::Identity, OstrelBones::Count);
	Positions.Init(FVector::ZeroVector, OstrelBones::Count);
}

void FPoseHolder::FillFrameData(FLiveLinkFrameDataStruct& FrameData) const
{
	FLiveLinkAnimationFrameData* AnimationData = FrameData.Cast<FLiveLinkAnimationFrameData>();
	check(AnimationData != nullptr);
	AnimationData->Transforms.Reserve(AnimationData->Transforms.Num() + Positions.Num());
	for (int32 Bone = 0; Bone < Positions.Num(); ++Bone)
	{
		AnimationData->Transforms.Emplace(Rotations[Bone], Positions[Bone], FVector::OneVector);
	}
}

int32 FPacketParser::ReadReflectedFields(const UStruct* Struct, void* Container, const uint8* Bytes, int32 Length, EFindName NameFindType)
{
	return WalkWireFields(Struct, Length, [Container, Bytes, NameFindType](const UProperty* Property, int32 Offset, int32 Width) {
		void* Value = Property->ContainerPtrToValuePtr<void>(Container);
		int32 ReadOffset = Offset;
		if (Width == 32)
		{
			*static_cast<FName*>(Value) = FName(*GetString(Bytes, ReadOffset, Width), NameFindType);
		}
		else if (Width == 4)
		{
			const uint32 Bits = GetUInt32(Bytes, ReadOffset);
			std::memcpy(Value, &Bits, sizeof(Bits));
		}
		else if (Width == 2)
		{
			const uint16 Bits = GetUInt16(Bytes, ReadOffset);
			std::memcpy(Value, &Bits, sizeof(Bits));
		}
		else
		{
			*static_cast<uint8*>(Value) = GetUInt8(Bytes, ReadOffset);
		}
		return true;
	});
}

bool FPacketParser::ReadHeaderFields(const FArrayReaderPtr& Data, EFindName NameFindType)
{
	return ReadReflectedFields(FMVPacketHeader::StaticStruct(), &Header, Data->GetData(), Data->Num(), NameFindType) ==
		MVPacketHeaderSize;
}

bool FPacketParser::ParseHeader(const FArrayReaderPtr& Data)
{
	const FArrayReader& Packet = *Data;
	if (Packet.Num() < MVPacketHeaderSize)
	{
		return false;
	}
	// The name is only looked up here: every datagram of 64 bytes or more gets this far, and a name once made is
	// never removed, so making the names of foreign or broken packets would grow the name table without end.
	if (!ReadHeaderFields(Data, FNAME_Find))
	{
		UE_LOG(OstrelLiveLink, Error, TEXT("Parse packet header failed."));
		return false;
	}
	if (Header.HeaderBegin != 0xDDFF || Header.HeaderEnd != 0xEEFF)
	{
		return false;
	}
	if (Packet.Num() != MVPacketHeaderSize + 4 * int32(Header.DataCount))
	{
		return false;
	}
	if (Header.AvatarName.IsNone())
	{
		// An accepted header with a name not made before (or an empty one): read it again, making the name.
		ReadHeaderFields(Data, FNAME_Add);
	}
	return true;
}

bool FPacketParser::ParsePacket(const FArrayReaderPtr& Data, TSharedPtr<FPoseHolder, ESPMode::ThreadSafe> PoseHolder, uint32& AvatarID,
	FName& AvatarName)
{
	if (!ParseHeader(Data))
	{
		return false;
	}
	// An accepted header may still announce fewer values than its layout needs; decoding it would read past the
	// body, so such a packet is refused like any other bad packet.
	if (int32(Header.DataCount) < GetLayoutValueCount(Header))
	{
		return false;
	}
	check(PoseHolder.IsValid());
	FPoseHolder& Pose = *PoseHolder;
	AvatarID = Header.AvatarID;
	AvatarName = Header.AvatarName;

	const uint8* Bytes = Data->GetData();
	int32 Offset = MVPacketHeaderSize + (Header.WithReference != 0 ? ReferenceValues * 4 : 0);
	Pose.Positions[0] = GetPosition(Bytes, Offset);
	Pose.Rotations[0] = GetQuaternion(Bytes, Offset);
	for (uint8 Bone = 1; Bone < OstrelBones::Count; ++Bone)
	{
		ParseBone(Bytes, Bone, Offset, Pose);
	}
	return true;
}

int32 GetPacketBodySize(const FArrayReaderPtr& Data)
{
	const uint8* Bytes = Data->GetData();
	int32 BodySize = 0;
	WalkWireFields(FMVPacketHeader::StaticStruct(), Data->Num(), [Bytes, &BodySize](const UProperty* Property, int32 Offset, int32 Width) {
		if (Width == 2 && Cast<UUInt16Property>(Property) && Property->GetFName() == DataCountField)
		{
			int32 ReadOffset = Offset;
			BodySize = 4 * int32(FMorvaneHelper::GetUInt16(Bytes, ReadOffset));
			return false;
		}
		return true;
	});
	return BodySize;
}
