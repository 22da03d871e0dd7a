#include "PacketParser.h"
#include "BoneLists.h"
#include "OstrelLiveLinkModule.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "UObject/UnrealType.h"

namespace
{
	const FName AvatarNameField(TEXT("AvatarName"));
	const FName DataCountField(TEXT("DataCount"));

	/** Floats in the reference block, the root's position and rotation, and each further bone's triples. */
	constexpr int32 ReferenceValues = 6;
	constexpr int32 RootValues = 6;

	/** The kinds of header field the wire carries; the width of each on the wire is GetWireWidth of it. */
	enum class EWireField : uint8
	{
		None,
		Byte,
		Int16,
		UInt16,
		Int32,
		UInt32,
		Float,
		Name,
	};

	constexpr int32 NameFieldBytes = 32;

	int32 GetWireWidth(EWireField Field)
	{
		static const int32 Widths[] = {0, 1, 2, 2, 4, 4, 4, NameFieldBytes};
		return Widths[int32(Field)];
	}

	/** The property classes the header walk tests against, looked up once: they live as long as the process. */
	struct FWirePropertyClasses
	{
		const UClass* Classes[7] = {UByteProperty::StaticClass(), UInt16Property::StaticClass(),
			UUInt16Property::StaticClass(), UIntProperty::StaticClass(), UUInt32Property::StaticClass(),
			UFloatProperty::StaticClass(), UNameProperty::StaticClass()};
		const EWireField Fields[7] = {EWireField::Byte, EWireField::Int16, EWireField::UInt16, EWireField::Int32,
			EWireField::UInt32, EWireField::Float, EWireField::Name};
	};

	/** What a header field is on the wire, from its property class (tested in the order above) and, for a name, its name. */
	EWireField GetWireField(const UProperty* Property)
	{
		static const FWirePropertyClasses Wire;
		const UClass* Class = Property->GetClass();
		EWireField Field = EWireField::None;
		// None of the tested classes derives from another, so a class that is exactly one of them is that one: the
		// header's own fields are told apart by pointer comparisons alone, without walking up the class chain.
		for (int32 Index = 0; Index < 7; ++Index)
		{
			if (Class == Wire.Classes[Index])
			{
				Field = Wire.Fields[Index];
				break;
			}
		}
		for (int32 Index = 0; Field == EWireField::None && Index < 7; ++Index)
		{
			if (Class->IsChildOf(Wire.Classes[Index]))
			{
				Field = Wire.Fields[Index];
			}
		}
		if (Field == EWireField::Name && Property->GetFName() != AvatarNameField)
		{
			return EWireField::None;
		}
		return Field;
	}

	/**
	 * The name a 32-byte name field gives, read as the string reader reads it (up to the first NUL, bytes from 0x80
	 * shown as '?'), made or only looked up as FindType says. The text goes through a buffer on the stack: reading a
	 * header builds no string.
	 */
	FName MakeNameOfField(const uint8* Bytes, int32 Offset, EFindName FindType)
	{
		TCHAR Text[NameFieldBytes + 1];
		int32 Length = 0;
		for (; Length < NameFieldBytes && Bytes[Offset + Length] != 0; ++Length)
		{
			const uint8 Byte = Bytes[Offset + Length];
			Text[Length] = Byte < 0x80 ? TCHAR(Byte) : TCHAR('?');
		}
		Text[Length] = 0;
		return Length == 0 ? FName() : FName(Text, FindType);
	}

	/**
	 * Visits each wire field of Struct in declaration order with its kind and offset. Stops, returning INDEX_NONE,
	 * before a field that would end beyond Length; Visit may end the walk by returning false (the offset reached
	 * is returned). Otherwise returns the total width.
	 */
	template <typename FVisitField>
	int32 WalkWireFields(const UStruct* Struct, int32 Length, FVisitField&& Visit)
	{
		int32 Offset = 0;
		for (TFieldIterator<UProperty> It(Struct, EFieldIteratorFlags::ExcludeSuper); It; ++It)
		{
			const EWireField Field = GetWireField(*It);
			const int32 Width = GetWireWidth(Field);
			if (Width == 0)
			{
				continue;
			}
			if (Offset + Width > Length)
			{
				return INDEX_NONE;
			}
			if (!Visit(*It, Field, Offset))
			{
				return Offset;
			}
			Offset += Width;
		}
		return Offset;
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
	TArray<FTransform>& Transforms = AnimationData->Transforms;
	const int32 Count = Positions.Num();
	const FQuat* Rotation = Rotations.GetData();
	const FVector* Position = Positions.GetData();
	Transforms.Reserve(Transforms.Num() + Count);
	for (int32 Bone = 0; Bone < Count; ++Bone)
	{
		Transforms.Emplace(Rotation[Bone], Position[Bone], FVector::OneVector);
	}
}

int32 FPacketParser::ReadReflectedFields(const UStruct* Struct, void* Container, const uint8* Bytes, int32 Length, EFindName NameFindType)
{
	return WalkWireFields(Struct, Length, [Container, Bytes, NameFindType](const UProperty* Property, EWireField Field, int32 Offset) {
		void* Value = Property->ContainerPtrToValuePtr<void>(Container);
		int32 ReadOffset = Offset;
		switch (Field)
		{
			case EWireField::Name:
				*static_cast<FName*>(Value) = MakeNameOfField(Bytes, Offset, NameFindType);
				break;
			case EWireField::Int32:
			case EWireField::UInt32:
			case EWireField::Float:
			{
				const uint32 Bits = GetUInt32(Bytes, ReadOffset);
				FMemory::Memcpy(Value, &Bits, sizeof(Bits));
				break;
			}
			case EWireField::Int16:
			case EWireField::UInt16:
			{
				const uint16 Bits = GetUInt16(Bytes, ReadOffset);
				FMemory::Memcpy(Value, &Bits, sizeof(Bits));
				break;
			}
			default:
				*static_cast<uint8*>(Value) = GetUInt8(Bytes, ReadOffset);
				break;
		}
		return true;
	});
}

bool FPacketParser::ReadHeaderFields(const FArrayReaderPtr& Data, EFindName NameFindType)
{
	return ReadReflectedFields(FMVPacketHeader::StaticStruct(), &Header, Data->GetData(), Data->Num(), NameFindType) ==
		MVPacketHeaderSize;
}

bool FPacketParser::HasCompleteBody() const
{
	const int32 ValuesPerBone = Header.WithDisplacement != 0 ? 6 : 3;
	const int32 LayoutValues =
		(Header.WithReference != 0 ? ReferenceValues : 0) + RootValues + (OstrelBones::Count - 1) * ValuesPerBone;
	return int32(Header.DataCount) >= LayoutValues;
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
	if (Header.AvatarName.IsNone() && HasCompleteBody())
	{
		// A header that will be decoded, with a name not made before (or an empty one): read it again, making the
		// name. A body too short for its layout is refused by the decoding, so its name is never made.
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
	if (!HasCompleteBody())
	{
		return false;
	}
	check(PoseHolder.IsValid());
	FPoseHolder& Pose = *PoseHolder;
	AvatarID = Header.AvatarID;
	AvatarName = Header.AvatarName;
	DecodeBody(Data->GetData(), Pose);
	return true;
}

void FPacketParser::DecodeBody(const uint8* Data, FPoseHolder& PoseHolder) const
{
	const bool bDisplaced = Header.WithDisplacement != 0;
	FVector* Positions = PoseHolder.Positions.GetData();
	FQuat* Rotations = PoseHolder.Rotations.GetData();
	int32 Offset = MVPacketHeaderSize + (Header.WithReference != 0 ? ReferenceValues * 4 : 0);
	// First the values in wire order: positions straight into the pose, the angles of each rotation triple into
	// three arrays, one per angle, padded to whole groups of four. Then the rotations, four bones at a time.
	constexpr int32 PaddedBones = (OstrelBones::Count + 3) / 4 * 4;
	alignas(16) float A[PaddedBones];
	alignas(16) float B[PaddedBones];
	alignas(16) float C[PaddedBones];
	for (int32 Bone = 0; Bone < OstrelBones::Count; ++Bone)
	{
		if (Bone == 0 || bDisplaced)
		{
			Positions[Bone] = GetPosition(Data, Offset);
		}
		A[Bone] = GetFloat(Data, Offset);
		B[Bone] = GetFloat(Data, Offset);
		C[Bone] = GetFloat(Data, Offset);
	}
	for (int32 Bone = OstrelBones::Count; Bone < PaddedBones; ++Bone)
	{
		A[Bone] = B[Bone] = C[Bone] = 0.f;
	}
	constexpr int32 WholeGroupBones = OstrelBones::Count / 4 * 4;
	for (int32 FirstBone = 0; FirstBone < WholeGroupBones; FirstBone += 4)
	{
		GetQuaternions(VectorLoad(&A[FirstBone]), VectorLoad(&B[FirstBone]), VectorLoad(&C[FirstBone]),
			&Rotations[FirstBone]);
	}
	FQuat Last[4];
	GetQuaternions(VectorLoad(&A[WholeGroupBones]), VectorLoad(&B[WholeGroupBones]),
		VectorLoad(&C[WholeGroupBones]), Last);
	for (int32 Bone = WholeGroupBones; Bone < OstrelBones::Count; ++Bone)
	{
		Rotations[Bone] = Last[Bone - WholeGroupBones];
	}
}

int32 GetPacketBodySize(const FArrayReaderPtr& Data)
{
	const uint8* Bytes = Data->GetData();
	int32 BodySize = 0;
	WalkWireFields(FMVPacketHeader::StaticStruct(), Data->Num(), [Bytes, &BodySize](const UProperty* Property, EWireField Field, int32 Offset) {
		if (Field == EWireField::UInt16 && Property->GetFName() == DataCountField)
		{
			int32 ReadOffset = Offset;
			BodySize = 4 * int32(FMorvaneHelper::GetUInt16(Bytes, ReadOffset));
			return false;
		}
		return true;
	});
	return BodySize;
}
