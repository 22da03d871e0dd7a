/*
 * Checks how BVH motion files are read and how their joints are turned into the fixed set of bones
 * that a stream pose carries. Text goes through FBvhFile, which yields joints, channels and frames
 * or an error, and FBvhConverter then picks a joint for a bone and computes rotations relative to
 * the bone's chain parent. Most cases edit one small take embedded here, whose angles are chosen
 * so that results can be added up by hand. The SampleTake fixture repeats the checks on a recorded
 * file, loaded once and shared by its tests.
 */
#include "BoneTable.h"
#include "BvhConverter.h"
#include "BvhFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>

using namespace VelcastEmulator;

namespace
{
	/** A small take shaped like the sample take (hip joints, a three-joint spine, two neck joints), two frames. */
	const char* const SmallTake = R"(HIERARCHY
ROOT Hips
{
	OFFSET 0 0 0
	CHANNELS 6 Xposition Yposition Zposition Zrotation Yrotation Xrotation
	JOINT LHipJoint
	{
		OFFSET 0 0 0
		CHANNELS 3 Zrotation Yrotation Xrotation
		JOINT LeftUpLeg
		{
			OFFSET 1 -2 0
			CHANNELS 3 Zrotation Yrotation Xrotation
			End Site
			{
				OFFSET 0 -7 0
			}
		}
	}
	JOINT LowerBack
	{
		OFFSET 0 0 0
		CHANNELS 3 Zrotation Yrotation Xrotation
		JOINT Spine
		{
			OFFSET 0 2 0
			CHANNELS 3 Zrotation Yrotation Xrotation
			JOINT Spine1
			{
				OFFSET 0 2 0
				CHANNELS 3 Zrotation Yrotation Xrotation
				JOINT Neck
				{
					OFFSET 0 0 0
					CHANNELS 3 Zrotation Yrotation Xrotation
					JOINT Neck1
					{
						OFFSET 0 1 0
						CHANNELS 3 Zrotation Yrotation Xrotation
						JOINT Head
						{
							OFFSET 0 1 0
							CHANNELS 3 Zrotation Yrotation Xrotation
							End Site
							{
								OFFSET 0 1 0
							}
						}
					}
				}
				JOINT LeftShoulder
				{
					OFFSET 0 0 0
					CHANNELS 3 Zrotation Yrotation Xrotation
					JOINT LeftArm
					{
						OFFSET 3 1 0
						CHANNELS 3 Xrotation Yrotation Zrotation
						End Site
						{
							OFFSET 5 0 0
						}
					}
				}
			}
		}
	}
	JOINT Tail
	{
		OFFSET 0 0 -1
		CHANNELS 3 Yrotation Xrotation Zrotation
		JOINT Tail
		{
			OFFSET 0 0 -1
			CHANNELS 3 Yrotation Xrotation Zrotation
			End Site
			{
				OFFSET 0 0 -1
			}
		}
	}
}
MOTION
Frames: 2
Frame Time: 0.04
1 2 3 0 30 0  0 0 15  0 0 20  0 0 10  0 0 20  0 0 5  0 0 0  0 0 0  0 0 0  0 0 10  10 20 30  0 0 0  0 0 0
4 5 6 0 0 0  0 0 0  0 0 0  0 0 0  0 0 0  0 0 0  0 0 0  0 0 0  0 0 0  0 0 0  0 0 0  0 0 0  0 0 0
)";

	// Puts a carriage return before each line feed. Text must not contain CRLF already, or its
	// line ends would get a second carriage return.
	std::string WithCrlf(const std::string& Text)
	{
		std::string Result;
		for (const char Character : Text)
		{
			if (Character == '\n')
			{
				Result += '\r';
			}
			Result += Character;
		}
		return Result;
	}

	// Changes the first occurrence and leaves later ones alone. From has to occur in Text:
	// otherwise find gives npos and std::string::replace throws, which ends the test instead of
	// running it on an unedited take.
	std::string Replace(std::string Text, const std::string& From, const std::string& To)
	{
		Text.replace(Text.find(From), From.size(), To);
		return Text;
	}

	// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed parse
	// is therefore recorded while the caller carries on with whatever File holds, so tests that
	// index into the result should assert its size first.
	FBvhFile ParseOrFail(const std::string& Text, std::vector<std::string>* OutWarnings = nullptr)
	{
		FBvhFile File;
		std::string Error;
		std::vector<std::string> Warnings;
		EXPECT_TRUE(File.Parse(Text, Error, Warnings)) << Error;
		if (OutWarnings != nullptr)
		{
			*OutWarnings = Warnings;
		}
		return File;
	}

	void ExpectTriple(const FTriple& Actual, const FTriple& Expected, const char* What)
	{
		for (int Axis = 0; Axis < 3; ++Axis)
		{
			EXPECT_NEAR(Actual[Axis], Expected[Axis], 1e-9) << What << " axis " << Axis;
		}
	}

	// An unknown name records a failure but still returns the negative index, so Name must be a
	// bone of the table wherever the result is used as a subscript.
	int32_t Bone(const char* Name)
	{
		const int32_t Index = FBoneTable::FindBone(Name);
		EXPECT_GE(Index, 0) << Name;
		return Index;
	}
}

TEST(BvhFile, ReadsLfAndCrlfAlike)
{
	for (const std::string& Text : {std::string(SmallTake), WithCrlf(SmallTake)})
	{
		std::vector<std::string> Warnings;
		const FBvhFile File = ParseOrFail(Text, &Warnings);
		EXPECT_TRUE(Warnings.empty());
		ASSERT_EQ(File.GetJoints().size(), 13u);
		EXPECT_EQ(File.GetJoints()[0].Name, "Hips");
		EXPECT_EQ(File.GetJoints()[2].Name, "LeftUpLeg");
		EXPECT_EQ(File.GetJoints()[2].Parent, 1);
		EXPECT_EQ(File.GetJoints()[2].Offset, (FTriple{1.0, -2.0, 0.0}));
		EXPECT_EQ(File.GetJoints()[10].Channels,
			(std::vector<EBvhChannel>{EBvhChannel::XRotation, EBvhChannel::YRotation, EBvhChannel::ZRotation}));
		// The root has 6 channels and the other 12 joints have 3 each: 6 + 12 * 3 = 42. End sites
		// add neither joints nor channels.
		EXPECT_EQ(File.GetChannelCount(), 42);
		EXPECT_EQ(File.GetFrameCount(), 2);
		// The rate is the inverse of the frame time: 1 / 0.04 = 25.
		EXPECT_DOUBLE_EQ(File.GetFrameRate(), 25.0);
		EXPECT_EQ(File.GetFrame(1)[2], 6.0);
	}
}

// A small disagreement in either direction is only a warning. The frames present in the data
// decide the frame count, and the declared number stays available separately.
TEST(BvhFile, ReportsAFrameCountThatDisagreesAndPlaysTheData)
{
	struct FCase
	{
		const char* Declared;
		int32_t DeclaredCount;
	};
	for (const FCase& Case : {FCase{"Frames: 5", 5}, FCase{"Frames: 1", 1}})
	{
		std::vector<std::string> Warnings;
		const FBvhFile File = ParseOrFail(Replace(SmallTake, "Frames: 2", Case.Declared), &Warnings);
		EXPECT_EQ(File.GetFrameCount(), 2);
		EXPECT_EQ(File.GetDeclaredFrameCount(), Case.DeclaredCount);
		ASSERT_EQ(Warnings.size(), 1u);
		EXPECT_NE(Warnings[0].find("holds 2 frames"), std::string::npos) << Warnings[0];
	}
}

TEST(BvhFile, RefusesFrameCountsFarFromTheDataWithoutReservingForThem)
{
	// Counts that once reserved gigabytes (or overflowed) before a single frame was read.
	const std::pair<const char*, const char*> Cases[] = {
		{"Frames: 100000000", "'Frames:' says 100000000 but the file holds 2 frames"},
		{"Frames: 30", "'Frames:' says 30 but the file holds 2 frames"},
		{"Frames: 4000000000", "whole number from 0 to 2147483647"},
		{"Frames: 1e300", "whole number"},
		{"Frames: -1", "whole number"},
		{"Frames: 2.5", "whole number"},
	};
	// Against 2 real frames a declared 30 is an error, whereas the 5 of the previous test passes
	// with a warning. 4000000000 does not fit a signed 32-bit count and has to be refused as a
	// number, before it is compared with the data.
	for (const auto& [Declared, Message] : Cases)
	{
		FBvhFile File;
		std::string Error;
		std::vector<std::string> Warnings;
		EXPECT_FALSE(File.Parse(Replace(SmallTake, "Frames: 2", Declared), Error, Warnings)) << Declared;
		EXPECT_NE(Error.find(Message), std::string::npos) << Error;
	}
}

TEST(BvhFile, StopsLoadingWhenAskedTo)
{
	// The flag is already set when Parse begins, so a text that is otherwise valid must fail.
	// volatile sig_atomic_t is the type a signal handler may write, which lets the same pointer
	// serve an interrupt.
	const volatile std::sig_atomic_t Stop = 1;
	FBvhFile File;
	std::string Error;
	std::vector<std::string> Warnings;
	EXPECT_FALSE(File.Parse(SmallTake, Error, Warnings, &Stop));
	EXPECT_EQ(Error, FBvhFile::StoppedMessage);
}

TEST(BvhFile, RefusesMalformedFilesNamingTheLine)
{
	struct FCase
	{
		std::string Text;
		const char* Message;
	};
	const FCase Cases[] = {
		{"MOTION\nFrames: 0\n", "HIERARCHY"},
		{Replace(SmallTake, "Zrotation Yrotation Xrotation\n\tJOINT LHipJoint", "Zrotation Yrotation Wrotation\n\tJOINT LHipJoint"), "line 5"},
		{Replace(SmallTake, "OFFSET 1 -2 0", "OFFSET 1 -2"), "line 12"},
		{Replace(SmallTake, "Frame Time: 0.04", "Frame Time: 0"), "positive"},
		{Replace(SmallTake, "4 5 6", "4 x 6"), "'x' is not a number"},
		{Replace(SmallTake, "MOTION", "}\nMOTION"), "unbalanced"},
		{Replace(SmallTake, "MOTION", "ROOT Other\n{\nOFFSET 0 0 0\n}\nMOTION"), "second ROOT"},
		{Replace(SmallTake, "CHANNELS 6", "CHANNELS 5"), "CHANNELS"},
		{std::string(SmallTake).substr(0, std::string(SmallTake).find("MOTION")), "no MOTION"},
	};
	for (const FCase& Case : Cases)
	{
		FBvhFile File;
		std::string Error;
		std::vector<std::string> Warnings;
		EXPECT_FALSE(File.Parse(Case.Text, Error, Warnings)) << Case.Message;
		EXPECT_NE(Error.find(Case.Message), std::string::npos) << Error;
	}
}

TEST(BvhConverter, ConvertsEachJointInItsOwnChannelOrderRelativeToTheHumanoidChain)
{
	const FBvhFile File = ParseOrFail(SmallTake);
	const FBvhConverter Converter(File);
	FStreamPose Pose;
	// Frame 0 is converted at scale 2, so the hips go from 1 2 3 to 2 4 6. Rotation triples hold
	// the Y, X and Z angles in that order, which is why a turn about X shows up in the middle
	// element.
	Converter.Convert(0, 2.0, Pose);

	ExpectTriple(Pose.Positions[0], {2.0, 4.0, 6.0}, "hips position, scaled");
	ExpectTriple(Pose.Rotations[Bone("Hips")], {30.0, 0.0, 0.0}, "Hips: Yrotation 30");
	// LHipJoint has no bone of its own, so its 15 degrees about X must be carried by the next bone
	// down: 15 + 20 = 35. Dropping it would turn the whole leg wrongly.
	ExpectTriple(Pose.Rotations[Bone("LeftUpLeg")], {0.0, 35.0, 0.0}, "LeftUpLeg: LHipJoint folded in");
	ExpectTriple(Pose.Rotations[Bone("Spine")], {0.0, 10.0, 0.0}, "Spine from LowerBack");
	ExpectTriple(Pose.Rotations[Bone("Spine1")], {0.0, 20.0, 0.0}, "Spine1 from Spine");
	ExpectTriple(Pose.Rotations[Bone("Spine2")], {0.0, 5.0, 0.0}, "Spine2 from Spine1");
	ExpectTriple(Pose.Rotations[Bone("Spine3")], {0.0, 0.0, 0.0}, "Spine3 identity");
	ExpectTriple(Pose.Rotations[Bone("LeftShoulder")], {0.0, 10.0, 0.0}, "LeftShoulder relative to Spine2");
	ExpectTriple(Pose.Rotations[Bone("RightShoulder")], {0.0, 0.0, 0.0}, "no joint");
	// The expected matrix follows the order in which LeftArm lists its channels, X then Y then Z.
	// Matrices are compared instead of angles because the pose stores the same rotation as Y, X, Z
	// angles, whose values differ from 10, 20 and 30.
	const FRotationMatrix Arm = FRotationMatrix::AboutAxis(0, 10.0) * FRotationMatrix::AboutAxis(1, 20.0) * FRotationMatrix::AboutAxis(2, 30.0);
	EXPECT_LE(FRotationMatrix::FromYXZ(Pose.Rotations[Bone("LeftArm")]).MaxDifference(Arm), 1e-12)
		<< "LeftArm: channels X Y Z compose as Rx Ry Rz";

	// Frame 1: rest pose, so every bone's position is its joint's offsets summed up from the hips.
	Converter.Convert(1, 1.0, Pose);
	ExpectTriple(Pose.Positions[0], {4.0, 5.0, 6.0}, "hips");
	ExpectTriple(Pose.Positions[Bone("LeftUpLeg")], {1.0, -2.0, 0.0}, "LeftUpLeg");
	// Two joints form the neck, at heights 4 and 5. The bone sits at the upper one in the
	// hierarchy, so 4 is expected.
	ExpectTriple(Pose.Positions[Bone("Neck")], {0.0, 4.0, 0.0}, "Neck at its topmost joint");
	ExpectTriple(Pose.Positions[Bone("Head")], {0.0, 6.0, 0.0}, "Head");
	ExpectTriple(Pose.Positions[Bone("Spine3")], {0.0, 4.0, 0.0}, "Spine3 where Spine2 is");
	// Offsets from the hips add up along Spine, Spine1, LeftShoulder and LeftArm: (0,2,0) +
	// (0,2,0) + (0,0,0) + (3,1,0) = (3,5,0). The hips' own position of 4 5 6 is not included.
	ExpectTriple(Pose.Positions[Bone("LeftArm")], {3.0, 5.0, 0.0}, "LeftArm");
	// The reference stays at frame 0 although frame 1 was converted, so it does not move as the
	// take plays.
	ExpectTriple(Pose.ReferencePosition, {1.0, 2.0, 3.0}, "reference: hips of frame 0");
	ExpectTriple(Pose.ReferenceRotation, {30.0, 0.0, 0.0}, "reference rotation");
}

TEST(BvhConverter, MapsCommonJointNamesAndReportsUnknownOnesOnce)
{
	// Bone "" means the name is known and sends nothing.
	const std::vector<std::pair<const char*, const char*>> Names = {
		{"rig:LeftForeArm", "LeftForeArm"},
		{"lCollar", "LeftShoulder"},
		{"lShldr", "LeftArm"},
		{"RightHip", "RightUpLeg"},
		{"RightKnee", "RightLeg"},
		{"thigh_l", "LeftUpLeg"},
		{"Bip01 L Calf", "LeftLeg"},
		{"RightAnkle", "RightFoot"},
		{"RightWrist", "RightHand"},
		{"LeftHandIndex2", "LeftHandIndex2"},
		{"LeftInHandMiddle", ""},
		{"RThumb", "RightHandThumb1"},
		{"RightHandPinky4", ""},
		{"thumb_02_r", "RightHandThumb2"},
		{"RightToeBase", ""},
		{"RHipJoint", ""},
		{"LeftFoot_End", ""},
		{"Tail", nullptr},
		{"Prop", nullptr},
	};
	std::string Text = "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 3 Xposition Yposition Zposition\n";
	for (const auto& Entry : Names)
	{
		Text += std::string("JOINT ") + Entry.first + "\n{\nOFFSET 0 0 0\nCHANNELS 3 Zrotation Yrotation Xrotation\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\n";
	}
	// This second Tail exists to show that a repeated unknown name is reported once. It has no
	// channels, so the frame below needs 3 values for the root and 3 for each entry of Names: 3 +
	// 3 * 19 = 60.
	Text += "JOINT Tail\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\n}\nMOTION\nFrames: 1\nFrame Time: 0.01\n";
	for (size_t Index = 0; Index < 3 + 3 * Names.size(); ++Index)
	{
		Text += "0 ";
	}
	const FBvhFile File = ParseOrFail(Text);
	const FBvhConverter Converter(File);

	// Records which joint drives each bone. Expected pairs are erased as they are confirmed, so
	// anything left over at the end is a mapping nobody asked for.
	std::map<int32_t, int32_t> JointOfBone;
	for (int32_t Index = 0; Index < BoneCount; ++Index)
	{
		if (Converter.GetRotationJoint(Index) >= 0)
		{
			JointOfBone[Index] = Converter.GetRotationJoint(Index);
		}
	}
	for (const auto& Entry : Names)
	{
		// A null name means the joint is unknown, an empty one that it is known but drives no
		// bone. Neither gets a lookup here; a wrongly mapped one shows up as a leftover below.
		if (Entry.second != nullptr && *Entry.second != '\0')
		{
			ASSERT_TRUE(JointOfBone.count(Bone(Entry.second))) << Entry.first;
			EXPECT_EQ(File.GetJoints()[JointOfBone[Bone(Entry.second)]].Name, Entry.first);
			JointOfBone.erase(Bone(Entry.second));
		}
	}
	// Bone 0 is the hips, driven by the root, which is not listed in Names.
	JointOfBone.erase(0);
	// The streamed text is evaluated only if the check fails, so begin() is not dereferenced on an
	// empty map.
	EXPECT_TRUE(JointOfBone.empty()) << "a bone driven by an unexpected joint: " << FBoneTable::Names[JointOfBone.begin()->first];
	// Comparing the whole list also proves that the names with an empty bone are not reported, and
	// that the order is that of first appearance.
	EXPECT_EQ(Converter.GetUnknownJoints(), (std::vector<std::string>{"Tail", "Prop"}));
}

// Loads the recorded take once for the whole suite, since parsing thousands of frames per test
// would be wasteful. The tests share Take and Warnings and must leave them unchanged, or the
// outcome would depend on the order in which they run.
class SampleTake : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		Take = new FBvhFile();
		std::string Error;
		ASSERT_TRUE(Take->Load(std::string(VELCAST_EMULATOR_DATA_DIR) + "/01_01.bvh", Error, Warnings)) << Error;
	}

	static void TearDownTestSuite()
	{
		delete Take;
		Take = nullptr;
	}

	static FBvhFile* Take;
	static std::vector<std::string> Warnings;
};

FBvhFile* SampleTake::Take = nullptr;
std::vector<std::string> SampleTake::Warnings;

TEST_F(SampleTake, LoadsWith31Joints2752FramesAt120Fps)
{
	EXPECT_TRUE(Warnings.empty());
	EXPECT_EQ(Take->GetJoints().size(), 31u);
	EXPECT_EQ(Take->GetFrameCount(), 2752);
	EXPECT_EQ(Take->GetDeclaredFrameCount(), 2752);
	// 1/120 second has no finite decimal form, so a rate computed from the written frame time can
	// only come close to 120.
	EXPECT_NEAR(Take->GetFrameRate(), 120.0, 0.01);
	EXPECT_EQ(Take->GetChannelCount(), 6 + 30 * 3);
	EXPECT_TRUE(FBvhConverter(*Take).GetUnknownJoints().empty());
}

TEST_F(SampleTake, DrivesTheExpectedBonesFromItsJoints)
{
	const FBvhConverter Converter(*Take);
	// Pairs of bone and joint. One joint may drive several bones, as LFingers does for the index
	// and the pinky finger, and a joint may feed a bone of another name, as LowerBack does for
	// Spine.
	const std::vector<std::pair<const char*, const char*>> Expected = {
		{"Hips", "Hips"}, {"Spine", "LowerBack"}, {"Spine1", "Spine"}, {"Spine2", "Spine1"}, {"Neck", "Neck1"}, {"Head", "Head"},
		{"LeftUpLeg", "LeftUpLeg"}, {"LeftLeg", "LeftLeg"}, {"LeftFoot", "LeftFoot"}, {"LeftShoulder", "LeftShoulder"},
		{"LeftArm", "LeftArm"}, {"LeftForeArm", "LeftForeArm"}, {"LeftHand", "LeftFingerBase"}, {"LeftHandThumb1", "LThumb"},
		{"LeftHandIndex1", "LFingers"}, {"LeftHandPinky1", "LFingers"}, {"RightHand", "RightFingerBase"},
		{"RightHandMiddle1", "RFingers"}};
	for (const auto& [BoneName, JointName] : Expected)
	{
		const int32_t Joint = Converter.GetRotationJoint(Bone(BoneName));
		ASSERT_GE(Joint, 0) << BoneName;
		EXPECT_EQ(Take->GetJoints()[Joint].Name, JointName) << BoneName;
	}
	// The neck takes its rotation from Neck1, the last joint of the pair, but its position from
	// Neck, the first. The two lookups must therefore stay separate.
	EXPECT_EQ(Take->GetJoints()[Converter.GetPositionJoint(Bone("Neck"))].Name, "Neck");
	for (const char* Identity : {"Spine3", "LeftInHandIndex", "RightInHandPinky", "LeftHandIndex2", "LeftHandThumb3"})
	{
		// -1 marks a bone without a joint of its own, so callers must test the index before using
		// it on the joint list.
		EXPECT_EQ(Converter.GetRotationJoint(Bone(Identity)), -1) << Identity;
	}
}

TEST_F(SampleTake, RotationsComposedDownTheChainGiveEachJointsWorldRotation)
{
	const FBvhConverter Converter(*Take);
	std::vector<FRotationMatrix> World;
	std::vector<FTriple> WorldPositions;
	FStreamPose Pose;
	// The first frame, one from the middle and the last of the 2752.
	for (const int32_t Frame : {0, 1000, 2751})
	{
		SCOPED_TRACE(testing::Message() << "frame " << Frame);
		Converter.Convert(Frame, 1.0, Pose);
		Converter.ComputeWorld(Frame, World, WorldPositions);
		std::array<FRotationMatrix, BoneCount> Composed;
		for (int32_t Index = 0; Index < BoneCount; ++Index)
		{
			const int32_t Parent = FBoneTable::ChainParents[Index];
			const FRotationMatrix Local = FRotationMatrix::FromYXZ(Pose.Rotations[Index]);
			// Relies on the bone table listing a parent before its children, so that
			// Composed[Parent] is already filled for this frame. Bones without a joint are
			// composed too, because their children build on them.
			Composed[Index] = Parent < 0 ? Local : Composed[Parent] * Local;
			const int32_t Joint = Converter.GetRotationJoint(Index);
			if (Joint >= 0)
			{
				EXPECT_LE(Composed[Index].MaxDifference(World[Joint]), 1e-9) << FBoneTable::Names[Index];
			}
			const int32_t PositionJoint = Converter.GetPositionJoint(Index);
			// Bone 0 is left out because the hips carry a world position, checked after the loop,
			// while the other bones are measured from the hips along world axes.
			if (Index > 0 && PositionJoint >= 0)
			{
				for (int32_t Axis = 0; Axis < 3; ++Axis)
				{
					EXPECT_NEAR(Pose.Positions[Index][Axis], WorldPositions[PositionJoint][Axis] - WorldPositions[0][Axis], 1e-9);
				}
			}
		}
		ExpectTriple(Pose.Rotations[Bone("Spine3")], {0.0, 0.0, 0.0}, "Spine3");
		ExpectTriple(Pose.Positions[0], WorldPositions[0], "root position unchanged");
	}
}
