/*
 * Checks FPacketParser from raw bytes to Live Link transforms: a builder lays out a packet,
 * MakePacket wraps it in an array reader, and FDecoder parses it into a pose holder and reads the
 * pose back as a frame. The tests cover which headers are accepted, when an avatar name may enter
 * the global name table, the body layouts, and what a refused or partial packet leaves in the
 * pose. Parser and pose carry state from one packet to the next, so tests that need a clean start
 * make a new FDecoder and those about persistence reuse one.
 */
#include "LogCapture.h"
#include "PacketBuilder.h"
#include "PacketParser.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "UObject/GeneratedCppIncludes.h"

#include <gtest/gtest.h>

#include <cstring>

using OstrelTest::FPacketBuilder;
using OstrelTest::FPacketMotion;

namespace
{
	const std::string ParseHeaderFailed = "Parse packet header failed.";

	FArrayReaderPtr MakePacket(const std::vector<uint8_t>& Bytes)
	{
		FArrayReaderPtr Packet = MakeShared<FArrayReader, ESPMode::ThreadSafe>(true);
		// Append copies the bytes, so a temporary such as the result of Build() can be passed in.
		Packet->Append(Bytes.data(), int32(Bytes.size()));
		return Packet;
	}

	/** Decodes with a fresh or given parser and pose holder and returns the frame's transforms (empty if refused). */
	struct FDecoder
	{
		FPacketParser Parser;
		// Kept between Decode calls, so a reused decoder sees what earlier packets left in the
		// pose.
		TSharedPtr<FPoseHolder, ESPMode::ThreadSafe> Pose = MakeShared<FPoseHolder, ESPMode::ThreadSafe>();
		uint32 AvatarID = 0;
		FName AvatarName;

		bool Decode(const std::vector<uint8_t>& Bytes, TArray<FTransform>& OutTransforms)
		{
			if (!Parser.ParsePacket(MakePacket(Bytes), Pose, AvatarID, AvatarName))
			{
				// The pose becomes a frame only after a successful parse, so on refusal
				// OutTransforms stays as the caller passed it.
				return false;
			}
			FLiveLinkFrameDataStruct Frame(FLiveLinkAnimationFrameData::StaticStruct());
			Pose->FillFrameData(Frame);
			OutTransforms = Frame.Cast<FLiveLinkAnimationFrameData>()->Transforms;
			return true;
		}
	};

	// The Y value changes sign between packet and pose: (10, 20, 30) becomes (10, -20, 30).
	FVector ExpectedPosition(const OstrelTest::FTriple& Triple)
	{
		return FVector(Triple[0], -Triple[1], Triple[2]);
	}

	// Uses the plugin's own conversion, so a comparison with it shows that the right values
	// reached the right bone, not that the formula is right. FirstPacketMatchesTheWorkedExample
	// checks the formula against literal numbers.
	FQuat ExpectedRotation(const OstrelTest::FTriple& Triple)
	{
		return FMorvaneHelper::GetQuaternion(Triple[0], Triple[1], Triple[2]);
	}

	// Compares bytes because == on floats takes 0 and -0 as equal and a NaN as unequal to itself;
	// either would hide or invent a difference between two decodes.
	bool SameBits(const FQuat& A, const FQuat& B)
	{
		return std::memcmp(&A.X, &B.X, sizeof(float)) == 0 && std::memcmp(&A.Y, &B.Y, sizeof(float)) == 0 &&
			std::memcmp(&A.Z, &B.Z, sizeof(float)) == 0 && std::memcmp(&A.W, &B.W, sizeof(float)) == 0;
	}

	// Without displacement a packet carries a position for bone 0 alone, and the others are
	// expected at zero. That holds only for a fresh pose holder, since a reused one keeps older
	// positions. The ASSERT leaves just this helper; the calling test goes on.
	void ExpectFrame(const TArray<FTransform>& Transforms, const FPacketMotion& Motion, bool bDisplaced)
	{
		ASSERT_EQ(Transforms.Num(), 59);
		for (int32 Bone = 0; Bone < 59; ++Bone)
		{
			const FTransform& Transform = Transforms[Bone];
			EXPECT_TRUE(SameBits(Transform.GetRotation(), ExpectedRotation(Motion.Rotations[Bone]))) << "bone " << Bone;
			const FVector Position = (Bone == 0 || bDisplaced) ? ExpectedPosition(Motion.Positions[Bone]) : FVector::ZeroVector;
			EXPECT_EQ(Transform.GetTranslation(), Position) << "bone " << Bone;
			EXPECT_EQ(Transform.GetScale3D(), FVector::OneVector);
		}
	}
}

TEST(PacketParser, ParseHeaderAcceptsOnlyWellFormedHeaders)
{
	struct FCase
	{
		const char* Name;
		FPacketBuilder Packet;
		int ExtraBytes;
		bool bAccepted;
		// Null skips the name check.
		const char* ExpectedName;
	};
	auto Header = [](auto Change) {
		FPacketBuilder Packet;
		Change(Packet);
		return Packet;
	};
	// A packet must be exactly 64 + 4 x DataCount bytes long. Three body floats make 76 bytes,
	// while a DataCount of 4 asks for 80 and one of 2 for 72, so both are refused. A lone header
	// with one extra byte is 65 bytes against 64 and fails the same way.
	const FCase Cases[] = {
		{"header alone, DataCount 0", Header([](FPacketBuilder&) {}), 0, true, nullptr},
		{"one byte more", Header([](FPacketBuilder&) {}), 1, false, "Actor"},
		{"begin marker swapped", Header([](FPacketBuilder& P) { P.HeaderBegin = 0xFFDD; }), 0, false, "Actor"},
		{"end marker swapped", Header([](FPacketBuilder& P) { P.HeaderEnd = 0xFFEE; }), 0, false, "Actor"},
		{"DataCount larger than the body", Header([](FPacketBuilder& P) { P.WithBodyFloats(3).DataCount = 4; }), 0, false, "Actor"},
		{"DataCount smaller than the body", Header([](FPacketBuilder& P) { P.WithBodyFloats(3).DataCount = 2; }), 0, false, "Actor"},
		{"matching body", Header([](FPacketBuilder& P) { P.WithBodyFloats(3); }), 0, true, "Actor"},
		{"32-letter name", Header([](FPacketBuilder& P) { P.WithBodyFloats(180).AvatarName = std::string(32, 'N'); }), 0, true,
			"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
		{"all-NUL name", Header([](FPacketBuilder& P) { P.WithBodyFloats(180).AvatarName = ""; }), 0, true, "None"},
		{"non-ASCII byte", Header([](FPacketBuilder& P) { P.WithBodyFloats(180).AvatarName = "Jos\xE9"; }), 0, true, "Jos?"},
		{"unchecked fields", Header([](FPacketBuilder& P) {
			 P.WithBodyFloats(180);
			 P.DataVersion = 0;
			 P.AvatarID = 0xFFFFFFFF;
			 P.Sequence = 7;
		 }),
			0, true, "Actor"},
	};
	// The refused cases read a name already made: a known name is read from any packet.
	const FName Actor(TEXT("Actor"));
	for (const FCase& Case : Cases)
	{
		FLogCapture Log;
		std::vector<uint8_t> Bytes = Case.Packet.Build();
		// The extra bytes are added after Build, so DataCount does not account for them.
		Bytes.resize(Bytes.size() + Case.ExtraBytes, 0);
		FPacketParser Parser;
		EXPECT_EQ(Parser.ParseHeader(MakePacket(Bytes)), Case.bAccepted) << Case.Name;
		if (Case.ExpectedName)
		{
			EXPECT_STREQ(*Parser.Header.AvatarName.ToString(), Case.ExpectedName) << Case.Name;
		}
		// ParseHeader stays silent even when it refuses a packet, so stray traffic does not fill
		// the log.
		EXPECT_TRUE(Log.Messages("OstrelLiveLink").empty()) << Case.Name;
	}

	FLogCapture Log;
	FPacketParser Parser;
	std::vector<uint8_t> Short = FPacketBuilder().Build();
	// Leaves 63 bytes, one less than a header.
	Short.pop_back();
	EXPECT_FALSE(Parser.ParseHeader(MakePacket(Short)));
	EXPECT_TRUE(Parser.Header.AvatarName.IsNone()) << "a 63-byte packet is refused before anything is read";
	EXPECT_TRUE(Log.Messages("OstrelLiveLink").empty());
}

TEST(PacketParser, NamesAreMadeOnlyForAcceptedHeaders)
{
	// Foreign or broken packets must not grow the name table, which never shrinks; a new performer's first good
	// packet makes its name.
	struct FCase
	{
		const char* Name;
		void (*Break)(FPacketBuilder&);
		int ExtraBytes;
	};
	const FCase Cases[] = {
		{"BeginMarkerWrong", [](FPacketBuilder& P) { P.HeaderBegin = 0x1234; }, 0},
		{"EndMarkerWrong", [](FPacketBuilder& P) { P.HeaderEnd = 0x1234; }, 0},
		{"DataCountTooLarge", [](FPacketBuilder& P) { P.WithBodyFloats(3).DataCount = 4; }, 0},
		{"OneByteMore", [](FPacketBuilder&) {}, 1},
	};
	// Whatever the parser makes once, on its first use, is not counted.
	EXPECT_TRUE(FPacketParser().ParseHeader(MakePacket(FPacketBuilder().WithBodyFloats(180).Build())));
	for (const FCase& Case : Cases)
	{
		// Each case has a name of its own. Names are never removed, so a shared one would be known
		// after the first good packet, and the later cases could no longer show that a refusal
		// makes none.
		const std::string Text = std::string("Unlisted") + Case.Name;
		FPacketBuilder Broken;
		Broken.AvatarName = Text;
		Case.Break(Broken);
		std::vector<uint8_t> Bytes = Broken.Build();
		Bytes.resize(Bytes.size() + Case.ExtraBytes, 0);
		// Taken after the packet is built and right before parsing, so the differences below
		// belong to the parser.
		const int32 NamesBefore = FName::GetNameTableSize();
		FPacketParser Parser;
		EXPECT_FALSE(Parser.ParseHeader(MakePacket(Bytes))) << Case.Name;
		EXPECT_TRUE(Parser.Header.AvatarName.IsNone()) << Case.Name;
		EXPECT_EQ(FName::GetNameTableSize(), NamesBefore) << Case.Name;
		// FNAME_Find looks a name up without adding it, so the check does not itself grow the
		// table whose size is compared further down.
		EXPECT_TRUE(FName(Text.c_str(), FNAME_Find).IsNone()) << Case.Name;

		FPacketBuilder Good;
		Good.AvatarName = Text;
		Good.WithBodyFloats(180);
		EXPECT_TRUE(Parser.ParseHeader(MakePacket(Good.Build()))) << Case.Name;
		EXPECT_EQ(Parser.Header.AvatarName.ToString(), FString(Text.c_str())) << Case.Name;
		// Exactly one new entry: the accepted header made the name, and neither the refused one
		// nor the lookup did.
		EXPECT_EQ(FName::GetNameTableSize(), NamesBefore + 1) << Case.Name;

		EXPECT_FALSE(Parser.ParseHeader(MakePacket(Bytes))) << Case.Name;
		EXPECT_EQ(Parser.Header.AvatarName, FName(Text.c_str())) << "a known name is read from any packet";
	}
}

TEST(PacketParser, NoNameIsMadeForABodyTooShortForItsLayout)
{
	// ParseHeader accepts these headers (their lengths match DataCount), but their bodies are refused when decoded.
	struct FCase
	{
		const char* Name;
		uint8 WithDisplacement;
		size_t BodyFloats;
	};
	// A plain body needs 3 root position values and 59 x 3 rotation values, 180 in all; a
	// displaced one needs 59 x 6 = 354. So 0 and 179 are too few for the first layout, and 180 is
	// too few for the second. The name may be made only after this check, not as soon as the
	// header passes.
	const FCase Cases[] = {{"HeaderOnly", 0, 0}, {"PlainBodyFlaggedDisplaced", 1, 180}, {"OneValueShort", 0, 179}};
	// Whatever a first decode makes once is not counted.
	TArray<FTransform> WarmUp;
	ASSERT_TRUE(FDecoder().Decode(FPacketBuilder().WithBodyFloats(180).Build(), WarmUp));
	for (const FCase& Case : Cases)
	{
		const std::string Text = std::string("UnlistedShortBody") + Case.Name;
		FPacketBuilder Packet;
		Packet.AvatarName = Text;
		Packet.WithDisplacement = Case.WithDisplacement;
		Packet.WithBodyFloats(Case.BodyFloats);
		FDecoder Decoder;
		const int32 NamesBefore = FName::GetNameTableSize();
		TArray<FTransform> Ignored;
		EXPECT_FALSE(Decoder.Decode(Packet.Build(), Ignored)) << Case.Name;
		EXPECT_EQ(FName::GetNameTableSize(), NamesBefore) << Case.Name;
		EXPECT_TRUE(FName(Text.c_str(), FNAME_Find).IsNone()) << Case.Name;
	}
}

TEST(PacketParser, HeaderFieldsFollowTheReflectedDeclaration)
{
	FPacketBuilder Packet;
	// Four different bytes, so a wrong byte order would show. The other fields set here also get
	// values that differ from one another, so two swapped fields would be noticed.
	Packet.DataVersion = 0x01020304;
	Packet.WithDisplacement = 1;
	Packet.WithReference = 2;
	Packet.AvatarID = 42;
	Packet.Sequence = 0xA1B2C3D4;
	Packet.Reserve = 5;
	Packet.Reserve1 = 6;
	Packet.Reserve2 = 7;
	FPacketParser Parser;
	EXPECT_TRUE(Parser.ParseHeader(MakePacket(Packet.Build())));
	const FMVPacketHeader& Header = Parser.Header;
	EXPECT_EQ(Header.HeaderBegin, 0xDDFF);
	EXPECT_EQ(Header.DataVersion, 0x01020304u);
	EXPECT_EQ(Header.DataCount, 0);
	EXPECT_EQ(Header.WithDisplacement, 1);
	EXPECT_EQ(Header.WithReference, 2);
	EXPECT_EQ(Header.AvatarID, 42u);
	EXPECT_EQ(Header.Sequence, 0xA1B2C3D4u);
	EXPECT_EQ(Header.Reserve, 5u);
	EXPECT_EQ(Header.Reserve1, 6u);
	EXPECT_EQ(Header.Reserve2, 7u);
	EXPECT_EQ(Header.HeaderEnd, 0xEEFF);

	// A header that no packet was read into has all bits of AvatarID set and no name.
	const FMVPacketHeader Defaults;
	EXPECT_EQ(Defaults.AvatarID, 0xFFFFFFFFu);
	EXPECT_TRUE(Defaults.AvatarName.IsNone());
}

namespace
{
	/** A header declaration whose fields do not add up to the wire's 64 bytes. */
	struct FShortHeader
	{
		uint32 First = 0;
		uint16 Second = 0;
		// Has no entry in the property list below, so the reflected walk neither fills it nor
		// counts its bytes.
		float Ignored = 0;
	};

	// Builds by hand the kind of reflection data that generated code supplies for a real struct: a
	// name, type and offset for each field. The result is kept in a static, so the struct is
	// constructed and registered only once.
	UScriptStruct* ShortHeaderStruct()
	{
		using namespace UECodeGen_Private;
		static const FPropertyParams First = {"First", EPropertyGenFlags::UInt32, CPF_None, int32(offsetof(FShortHeader, First)), 1,
			GetPropertyValueOps<uint32>(), "uint32", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
		static const FPropertyParams Second = {"Second", EPropertyGenFlags::UInt16, CPF_None, int32(offsetof(FShortHeader, Second)), 1,
			GetPropertyValueOps<uint16>(), "uint16", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
		// These two fields make 4 + 2 = 6 bytes on the wire. The 2 passed in Params is the length
		// of this array and has to change with it.
		static const FPropertyParams* const Properties[] = {&First, &Second};
		static const FStructParams Params = {"ShortHeaderFixture", "/Script/PacketParserTest", nullptr,
			[]() -> UScriptStruct::ICppStructOps* { return new UScriptStruct::TCppStructOps<FShortHeader>(); }, Properties, 2, nullptr, 0};
		static UScriptStruct* Struct = nullptr;
		if (!Struct)
		{
			ConstructUScriptStruct(Struct, Params);
		}
		return Struct;
	}
}

TEST(PacketParser, HeaderWalkMeasuresTheDeclarationAndNeverReadsPastTheBytes)
{
	// Little-endian input: 04 03 02 01 reads as 0x01020304 and BB AA as 0xAABB.
	const uint8 Bytes[6] = {0x04, 0x03, 0x02, 0x01, 0xBB, 0xAA};
	FShortHeader Header;
	EXPECT_EQ(FPacketParser::ReadReflectedFields(ShortHeaderStruct(), &Header, Bytes, 6), 6) << "6 bytes, not the wire's 64";
	EXPECT_EQ(Header.First, 0x01020304u);
	EXPECT_EQ(Header.Second, 0xAABB);

	FMVPacketHeader Full;
	const std::vector<uint8_t> Packet = FPacketBuilder().Build();
	// The buffer really holds 64 bytes but only 63 are offered, so the walk has to go by the size
	// it is told. It answers INDEX_NONE rather than the number of bytes it managed to read.
	EXPECT_EQ(FPacketParser::ReadReflectedFields(FMVPacketHeader::StaticStruct(), &Full, Packet.data(), 63), INDEX_NONE);
	EXPECT_EQ(FPacketParser::ReadReflectedFields(FMVPacketHeader::StaticStruct(), &Full, Packet.data(), 64), 64);
}

TEST(PacketParser, BodySizeComesFromTheDataCountField)
{
	std::vector<uint8_t> Bytes = FPacketBuilder().Build();
	// DataCount sits at offset 6, low byte first: 0x012A is 298 values, and 298 x 4 = 1192 bytes.
	// The packet has no body at all, so the size comes from the field and not from the bytes
	// present.
	Bytes[6] = 0x2A;
	Bytes[7] = 0x01;
	EXPECT_EQ(GetPacketBodySize(MakePacket(Bytes)), 1192);
	Bytes[0] = 0;
	EXPECT_EQ(GetPacketBodySize(MakePacket(Bytes)), 1192) << "markers are not checked";
}

TEST(PacketParser, DecodesEveryBodyLayout)
{
	struct FCase
	{
		uint8 WithDisplacement;
		uint8 WithReference;
		size_t PacketBytes;
	};
	// Sizes follow from 64 header bytes plus 180 floats (784) or 354 floats (1480), and 24 more
	// for a reference block of six floats. The flags 3 and 7 show that any value but zero switches
	// a part on, not just 1.
	const FCase Cases[] = {{0, 0, 784}, {0, 3, 808}, {1, 0, 1480}, {7, 1, 1504}};
	for (const FCase& Case : Cases)
	{
		const FPacketMotion Motion = OstrelTest::MakeTestMotion(3);
		FPacketBuilder Packet;
		Packet.WithDisplacement = Case.WithDisplacement;
		Packet.WithReference = Case.WithReference;
		Packet.AvatarID = 9;
		Packet.WithMotion(Motion);
		const std::vector<uint8_t> Bytes = Packet.Build();
		ASSERT_EQ(Bytes.size(), Case.PacketBytes);

		FDecoder Decoder;
		TArray<FTransform> Transforms;
		ASSERT_TRUE(Decoder.Decode(Bytes, Transforms)) << Case.PacketBytes;
		EXPECT_EQ(Decoder.AvatarID, 9u);
		EXPECT_EQ(Decoder.AvatarName, FName(TEXT("Actor")));
		// The decoder is new for each case, which is what lets a layout without displacement
		// expect zero positions beyond bone 0.
		ExpectFrame(Transforms, Motion, Case.WithDisplacement != 0);

		if (Case.WithReference)
		{
			// Only the reference block differs between the two packets. If its values were
			// applied, the poses would differ; if its 24 bytes were not stepped over, the bones
			// would be read from the wrong place.
			FPacketMotion OtherReference = Motion;
			OtherReference.ReferencePosition = {100.f, 200.f, 300.f};
			OtherReference.ReferenceRotation = {1.f, 2.f, 3.f};
			TArray<FTransform> Again;
			FDecoder Other;
			ASSERT_TRUE(Other.Decode(Packet.WithMotion(OtherReference).Build(), Again));
			ASSERT_EQ(Again.Num(), Transforms.Num());
			for (int32 Bone = 0; Bone < Again.Num(); ++Bone)
			{
				EXPECT_EQ(Again[Bone].GetRotation(), Transforms[Bone].GetRotation()) << "the reference block is skipped";
				EXPECT_EQ(Again[Bone].GetTranslation(), Transforms[Bone].GetTranslation()) << "the reference block is skipped";
			}
		}
	}
}

TEST(PacketParser, FirstPacketMatchesTheWorkedExample)
{
	FPacketMotion Motion{};
	Motion.Positions[0] = {10.f, 20.f, 30.f};
	// Worked by hand, independent of the conversion helper: a quaternion holds the half angle, so
	// 90 degrees gives sin 45 = cos 45 = 0.7071068. The second rotation value ends up in X with
	// its sign reversed.
	Motion.Rotations[0] = {0.f, 90.f, 0.f};
	FDecoder Decoder;
	TArray<FTransform> Transforms;
	ASSERT_TRUE(Decoder.Decode(FPacketBuilder().WithMotion(Motion).Build(), Transforms));
	ASSERT_EQ(Transforms.Num(), 59);
	EXPECT_EQ(Transforms[0].GetTranslation(), FVector(10.f, -20.f, 30.f));
	EXPECT_NEAR(Transforms[0].GetRotation().X, -0.7071068f, 1e-6f);
	EXPECT_NEAR(Transforms[0].GetRotation().W, 0.7071068f, 1e-6f);
	for (int32 Bone = 1; Bone < 59; ++Bone)
	{
		EXPECT_EQ(Transforms[Bone].GetTranslation(), FVector::ZeroVector);
	}
}

TEST(PacketParser, PositionsOfOtherBonesPersistAcrossPacketsWithoutDisplacement)
{
	FDecoder Decoder;
	const FPacketMotion Displaced = OstrelTest::MakeTestMotion(1);
	FPacketBuilder First;
	First.WithDisplacement = 1;
	TArray<FTransform> FirstFrame;
	ASSERT_TRUE(Decoder.Decode(First.WithMotion(Displaced).Build(), FirstFrame));

	const FPacketMotion Plain = OstrelTest::MakeTestMotion(2);
	TArray<FTransform> SecondFrame;
	// The same decoder is used on purpose. This packet brings a position for the root only, so the
	// other bones have to keep those of the first packet while all 59 rotations are replaced.
	// Clearing the pose for each packet would move those bones to zero.
	ASSERT_TRUE(Decoder.Decode(FPacketBuilder().WithMotion(Plain).Build(), SecondFrame));
	EXPECT_EQ(SecondFrame[0].GetTranslation(), ExpectedPosition(Plain.Positions[0]));
	for (int32 Bone = 1; Bone < 59; ++Bone)
	{
		EXPECT_EQ(SecondFrame[Bone].GetTranslation(), FirstFrame[Bone].GetTranslation()) << "bone " << Bone;
		EXPECT_EQ(SecondFrame[Bone].GetRotation(), ExpectedRotation(Plain.Rotations[Bone])) << "bone " << Bone;
	}
}

TEST(PacketParser, RefusedPacketsChangeNothing)
{
	FDecoder Decoder;
	const FPacketMotion Motion = OstrelTest::MakeTestMotion(4);
	TArray<FTransform> Good;
	ASSERT_TRUE(Decoder.Decode(FPacketBuilder().WithMotion(Motion).Build(), Good));

	FPacketBuilder TooFewValues;
	// Its header is well formed and its 180 values would fill a plain body, but the flag asks for
	// 354. The length therefore has to be checked before the first value is written; otherwise
	// part of the pose would turn into fives.
	TooFewValues.WithDisplacement = 1;
	TooFewValues.AvatarName = "Other";
	TooFewValues.WithBodyFloats(180, 5.f);
	std::vector<uint8_t> Bytes100(100, 0);
	const std::vector<std::vector<uint8_t>> Refused = {
		Bytes100,
		FPacketBuilder().Build(),
		TooFewValues.Build(),
	};
	for (const std::vector<uint8_t>& Bytes : Refused)
	{
		// Marker values that no packet here contains, so a write to either output on a refused
		// packet would show.
		Decoder.AvatarID = 77;
		Decoder.AvatarName = FName(TEXT("Unchanged"));
		TArray<FTransform> Ignored;
		EXPECT_FALSE(Decoder.Decode(Bytes, Ignored)) << Bytes.size() << " bytes";
		EXPECT_EQ(Decoder.AvatarID, 77u);
		EXPECT_EQ(Decoder.AvatarName, FName(TEXT("Unchanged")));
		for (int32 Bone = 0; Bone < 59; ++Bone)
		{
			// Read from the pose holder directly, because a refused Decode fills no transforms.
			EXPECT_EQ(Decoder.Pose->Rotations[Bone], Good[Bone].GetRotation());
			EXPECT_EQ(Decoder.Pose->Positions[Bone], Good[Bone].GetTranslation());
		}
	}
}

TEST(PacketParser, ValuesBeyondTheLayoutAreIgnored)
{
	const FPacketMotion Motion = OstrelTest::MakeTestMotion(5);
	FPacketBuilder Packet;
	Packet.WithMotion(Motion);
	// Adds 20 values to the 180 that the layout uses, giving 64 + 200 x 4 = 864 bytes. The filler
	// 99 would stand out if it were taken for a bone's data.
	Packet.Body.resize(200, 99.f);
	const std::vector<uint8_t> Bytes = Packet.Build();
	ASSERT_EQ(Bytes.size(), 864u);
	FDecoder Decoder;
	TArray<FTransform> Transforms;
	ASSERT_TRUE(Decoder.Decode(Bytes, Transforms));
	ExpectFrame(Transforms, Motion, false);
}

TEST(PacketParser, ParseBoneGivesTheBitsOfTheWholePacketDecode)
{
	// Bones are decoded four at a time; one bone decoded alone must come out the same, for ordinary angles, signed
	// zeros, turns beyond a full one and angles far outside any turn.
	const float Special[] = {0.f, -0.f, 540.f, -725.5f, 1e9f, -3e38f, 1e-40f, 89.999f};
	FPacketMotion Motion = OstrelTest::MakeTestMotion(6);
	for (int32 Bone = 0; Bone < 59; ++Bone)
	{
		// Only even bones get special angles, so a group of four decoded together mixes them with
		// ordinary ones.
		if (Bone % 2 == 0)
		{
			// The three indices advance at different speeds, which varies the combinations: bone 6
			// takes entries 6, 3 and 2, that is 1e-40, -725.5 and 540.
			Motion.Rotations[Bone] = {Special[Bone % 8], Special[(Bone / 2) % 8], Special[(Bone / 3) % 8]};
		}
	}
	FPacketBuilder Packet;
	Packet.WithDisplacement = 1;
	Packet.WithReference = 1;
	const std::vector<uint8_t> Bytes = Packet.WithMotion(Motion).Build();
	FDecoder Decoder;
	TArray<FTransform> Transforms;
	ASSERT_TRUE(Decoder.Decode(Bytes, Transforms));
	ExpectFrame(Transforms, Motion, true);

	// A separate pose holder, so values left by the whole-packet decode cannot hide a bone that
	// ParseBone fails to write.
	FPoseHolder Alone;
	// Skips the 64-byte header, the 24-byte reference block and the 24 bytes of bone 0, whose
	// position and rotation take six floats, to land on bone 1.
	int32 Offset = 64 + 24 + 24;
	for (uint8 Bone = 1; Bone < 59; ++Bone)
	{
		Decoder.Parser.ParseBone(Bytes.data(), Bone, Offset, Alone);
		EXPECT_TRUE(SameBits(Alone.Rotations[Bone], Transforms[Bone].GetRotation())) << "bone " << int32(Bone);
		EXPECT_EQ(Alone.Positions[Bone], Transforms[Bone].GetTranslation()) << "bone " << int32(Bone);
	}
	// ParseBone moves Offset on by what it read, 24 bytes a bone here: 112 + 58 x 24 = 1504, the
	// full packet. A wrong step for one bone would also misplace all that follow.
	EXPECT_EQ(Offset, int32(Bytes.size()));
}
