// The host end to end: emulator packets through the loaded plug-in into the host's Live Link client and files.
#include "ChildProcess.h"
#include "ExpectedStream.h"
#include "HostTestSupport.h"

#include "BoneTable.h"
#include "JsonValue.h"
#include "PacketWriter.h"
#include "SyntheticMotion.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>

using namespace VelcastEmulator;

namespace
{
	const char* const RefusedLine = "OstrelLiveLink: Error: Parse received data failed. Please check the server version.";

	/** Per subject, the frames the host must record, in order. */
	using FExpectedFrames = std::map<std::string, std::vector<std::vector<FTransformValues>>>;

	/**
	 * The frames the packets must become: each accepted packet decoded in arrival order through one pose holder, as
	 * one network object receives them. Faults other than a foreign datagram sent ahead destroy the packet.
	 */
	FExpectedFrames ExpectFrames(const std::vector<FEmulatedPacket>& Packets)
	{
		FExpectedFrames Expected;
		std::array<std::array<float, 3>, 59> Positions{};
		for (const FEmulatedPacket& Packet : Packets)
		{
			if (Packet.Fault == -1 || Packet.Fault == int32_t(EFaultKind::Foreign))
			{
				Expected[Packet.Subject].push_back(DecodeExpected(Packet.Bytes, Positions));
			}
		}
		return Expected;
	}

	size_t CountFrames(const FExpectedFrames& Expected)
	{
		size_t Count = 0;
		for (const auto& Subject : Expected)
		{
			Count += Subject.second.size();
		}
		return Count;
	}

	/** Checks the recorded frames against the expected ones, subject by subject in arrival order. */
	void ExpectRecordedFrames(const std::string& FramesPath, const FExpectedFrames& Expected)
	{
		std::vector<FRecordedFrame> Frames;
		std::string Error;
		ASSERT_TRUE(ReadFramesFile(FramesPath, Frames, Error)) << Error;
		ASSERT_EQ(Frames.size(), CountFrames(Expected));
		std::map<std::string, size_t> NextIndex;
		int Mismatches = 0;
		double PreviousTime = 0.0;
		for (const FRecordedFrame& Frame : Frames)
		{
			EXPECT_EQ(Frame.Source, Frames.front().Source) << "every frame comes from the one source";
			EXPECT_GE(Frame.Time, PreviousTime) << "frames are written in arrival order";
			PreviousTime = Frame.Time;
			const auto Found = Expected.find(Frame.Subject);
			ASSERT_NE(Found, Expected.end()) << "unexpected subject " << Frame.Subject;
			const size_t Index = NextIndex[Frame.Subject]++;
			ASSERT_LT(Index, Found->second.size()) << Frame.Subject;
			const std::vector<FTransformValues>& Want = Found->second[Index];
			ASSERT_EQ(Frame.Transforms.size(), Want.size());
			for (size_t Bone = 0; Bone < Want.size() && Mismatches < 10; ++Bone)
			{
				for (int32_t Value = 0; Value < 10; ++Value)
				{
					if (!ValuesMatch(Frame.Transforms[Bone][size_t(Value)], Want[Bone][size_t(Value)], Value))
					{
						++Mismatches;
						ADD_FAILURE() << Frame.Subject << " frame " << Index << " bone " << Bone << " value " << Value << ": "
									  << Frame.Transforms[Bone][size_t(Value)] << " instead of " << Want[Bone][size_t(Value)];
					}
				}
			}
		}
	}

	std::vector<std::string> Concat(std::vector<std::string> First, const std::vector<std::string>& Second)
	{
		First.insert(First.end(), Second.begin(), Second.end());
		return First;
	}

	/** A host run on one UDP source with a frame file, and the emulator playing Stream to it. */
	struct FUdpRun
	{
		int Port = FindFreeUdpPort();
		std::string FramesPath;
		std::unique_ptr<FChildProcess> Host;

		FUdpRun(const std::string& InFramesPath, const std::vector<std::string>& ExtraHostArguments = {}) : FramesPath(InFramesPath)
		{
			const std::string Endpoint = "127.0.0.1:" + std::to_string(Port);
			Host = std::make_unique<FChildProcess>(LIVELINKHOST_PROGRAM,
				Concat({"--source", Endpoint + ", 1, 127.0.0.1:7001", "--frames-out", FramesPath, "--seconds", "120"}, ExtraHostArguments));
			EXPECT_TRUE(Host->WaitForText("OstrelLiveLink: Log: Bound to Local " + Endpoint + " success.")) << Host->GetOutput()
																										<< Host->GetErrors();
		}

		void Play(const FSyntheticStream& Stream)
		{
			FChildProcess Emulator(
				VELCAST_EMULATOR_PROGRAM, Concat({"--udp", "127.0.0.1:" + std::to_string(Port)}, Stream.GetEmulatorArguments()));
			EXPECT_EQ(Emulator.Wait(), 0) << Emulator.GetOutput() << Emulator.GetErrors();
		}

		/** Waits until the frame file holds Frames lines, then ends the host with Ctrl-C. */
		void Finish(size_t Frames)
		{
			EXPECT_TRUE(Host->WaitUntil([&]() { return CountFileLines(FramesPath) >= int(Frames); }))
				<< CountFileLines(FramesPath) << " of " << Frames << " frames\n"
				<< Host->GetOutput();
			Host->Signal(SIGINT);
			EXPECT_EQ(Host->Wait(), 0) << Host->GetErrors();
		}
	};

	struct FTransportCase
	{
		const char* Name;
		bool bTcp;
		bool bDisplacement;
		bool bReference;
	};
}

TEST(HostStream, FramesCarryTheDecodedValuesOverUdpAndTcp)
{
	const FTransportCase Cases[] = {
		{"UDP, root position only", false, false, false},
		{"UDP, displacement and reference", false, true, true},
		{"TCP with split writes, root position only", true, false, false},
		{"TCP with split writes, displacement and reference", true, true, true},
	};
	for (const FTransportCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSyntheticStream Stream;
		Stream.Count = 40;
		Stream.bDisplacement = Case.bDisplacement;
		Stream.bReference = Case.bReference;
		const FExpectedFrames Expected = ExpectFrames(ReproduceStream(Stream));
		const std::string FramesPath = MakeTempPath(std::string(Case.bTcp ? "tcp" : "udp") + (Case.bDisplacement ? "_full" : "_root") + ".jsonl");

		std::unique_ptr<FChildProcess> Host;
		if (!Case.bTcp)
		{
			FUdpRun Run(FramesPath);
			Run.Play(Stream);
			Run.Finish(CountFrames(Expected));
			Host = std::move(Run.Host);
		}
		else
		{
			FChildProcess Emulator(VELCAST_EMULATOR_PROGRAM,
				Concat({"--tcp-listen", "127.0.0.1:0", "--wait-clients", "1", "--split-writes"}, Stream.GetEmulatorArguments()));
			std::string Listening;
			ASSERT_TRUE(Emulator.WaitForLine([](const std::string& Line) { return Line.rfind("Listening on ", 0) == 0; }, Listening));
			const std::string Endpoint = Listening.substr(13, Listening.find(' ', 13) - 13);
			Host = std::make_unique<FChildProcess>(LIVELINKHOST_PROGRAM,
				std::vector<std::string>{"--source", "0.0.0.0:7002, 0, " + Endpoint, "--frames-out", FramesPath, "--seconds", "120"});
			EXPECT_TRUE(Host->WaitForText("OstrelLiveLink: Log: Bound to Remote " + Endpoint + " success.")) << Host->GetOutput();
			EXPECT_EQ(Emulator.Wait(), 0) << Emulator.GetOutput() << Emulator.GetErrors();
			EXPECT_TRUE(Host->WaitUntil([&]() { return CountFileLines(FramesPath) >= int(CountFrames(Expected)); }));
			// The emulator has closed the connection: the source says so.
			EXPECT_TRUE(Host->WaitForText("; source Velcast Live " + Endpoint + " Running not valid (not connected)")) << Host->GetOutput();
			Host->Signal(SIGINT);
			EXPECT_EQ(Host->Wait(), 0) << Host->GetErrors();
		}

		ExpectRecordedFrames(FramesPath, Expected);
		EXPECT_EQ(Host->CountLines("Parse received data failed"), 0);
		// The summary counts what the client accepted for each subject.
		for (const auto& Subject : Expected)
		{
			EXPECT_EQ(Host->CountLines("  Subject " + Subject.first + " (source "), 1) << Host->GetOutput();
			EXPECT_EQ(Host->CountLines("): " + std::to_string(Subject.second.size()) + " frames, mean rate"), int(Expected.size()))
				<< Host->GetOutput();
		}
		// Removed at shutdown, the source is no longer valid; the TCP one had lost its connection before.
		EXPECT_EQ(Host->CountLines("): removed at shutdown"), 1) << Host->GetOutput();
		EXPECT_EQ(Host->CountLines("): removed at shutdown; it was not valid (not connected)"), Case.bTcp ? 1 : 0) << Host->GetOutput();
		std::remove(FramesPath.c_str());
	}
}

TEST(HostStream, EachRefusedPacketLogsOneLineAndNoGoodFrameIsLost)
{
	FSyntheticStream Stream;
	// Slow enough for the socket's buffer to ride out a busy machine: a lost datagram would be a false failure.
	Stream.Count = 100;
	Stream.Rate = 100.0;
	Stream.FaultRates = {0.06, 0.06, 0.06, 0.06, 0.06};
	Stream.Seed = 7;
	const std::vector<FEmulatedPacket> Packets = ReproduceStream(Stream);
	std::map<int32_t, int> FaultCounts;
	for (const FEmulatedPacket& Packet : Packets)
	{
		++FaultCounts[Packet.Fault];
	}
	// Every fault sends exactly one datagram that is no packet: the damaged packet, or the foreign one before it.
	const int Refused = int(Packets.size()) - FaultCounts[-1];
	for (int32_t Kind = 0; Kind < FaultKindCount; ++Kind)
	{
		ASSERT_GT(FaultCounts[Kind], 0) << "the seed must exercise " << FFaultInjector::GetName(EFaultKind(Kind));
	}

	// A DataCount beyond the layout, with a length that matches it, is a packet like any other.
	FPacketHeader Header;
	Header.AvatarName = "Oversized";
	FStreamPose Pose;
	FSyntheticMotion(5).Sample(1.5, Pose);
	std::vector<uint8_t> Oversized = FPacketWriter::Write(Header, Pose);
	Oversized.resize(Oversized.size() + 80, 0x3F);
	Oversized[FPacketWriter::DataCountOffset] = 200;
	Oversized[FPacketWriter::DataCountOffset + 1] = 0;
	ASSERT_EQ(Oversized.size(), 64u + 4u * 200u);

	std::vector<FEmulatedPacket> Accepted = Packets;
	Accepted.push_back(FEmulatedPacket{"Oversized", Oversized, -1});
	const FExpectedFrames Expected = ExpectFrames(Accepted);

	// The plug-in's lines reach the log file one each; the host's output counts repeats instead of showing them.
	const std::string FramesPath = MakeTempPath("faults.jsonl");
	const std::string LogPath = MakeTempPath("faults.log");
	FUdpRun Run(FramesPath, {"--log-out", LogPath});
	Run.Play(Stream);
	FBoundSocket Sender(false);
	ASSERT_TRUE(Sender.SendTo(Run.Port, Oversized.data(), Oversized.size()));
	const auto CountRefusedInLog = [&LogPath]()
	{
		std::ifstream Log(LogPath);
		int Count = 0;
		for (std::string Line; std::getline(Log, Line);)
		{
			Count += Line == RefusedLine ? 1 : 0;
		}
		return Count;
	};
	EXPECT_TRUE(Run.Host->WaitUntil([&]() { return CountRefusedInLog() >= Refused; })) << Run.Host->GetOutput();
	Run.Finish(CountFrames(Expected));

	EXPECT_EQ(CountRefusedInLog(), Refused);
	EXPECT_LE(Run.Host->CountLines(RefusedLine), Refused);
	EXPECT_GE(Run.Host->CountLines(RefusedLine) + Run.Host->CountLines("\xE2\x80\xA6 repeated "), 1);
	EXPECT_EQ(Run.Host->CountLines("Parse packet header failed."), 0);
	ExpectRecordedFrames(FramesPath, Expected);
	std::remove(FramesPath.c_str());
	std::remove(LogPath.c_str());
}

TEST(HostStream, OutputFileThatCannotBeWrittenEndsTheRunWithStatus1)
{
	const std::string Target = std::string(HOST_TEST_SOURCE_DIR) + "/Tests/Data/idle.glb";
	const std::string FramesPath = MakeTempPath("full_frames.jsonl");
	struct FCase
	{
		std::string FramesPath;
		std::vector<std::string> Arguments;
	};
	const FCase Cases[] = {
		{"/dev/full", {}},
		{FramesPath, {"--target", Target, "--bone-prefix", "Avatar_", "--pose-out", "/dev/full"}},
		{FramesPath, {"--log-out", "/dev/full"}},
	};
	FSyntheticStream Stream;
	Stream.Count = 5;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Arguments.empty() ? "--frames-out" : Case.Arguments.back());
		FUdpRun Run(Case.FramesPath, Case.Arguments);
		Run.Play(Stream);
		// The host ends by itself, at once, and says which file failed and why.
		EXPECT_EQ(Run.Host->Wait(), 1) << Run.Host->GetOutput();
		EXPECT_NE(Run.Host->GetErrors().find("LiveLinkHost: cannot write '/dev/full': No space left on device"), std::string::npos)
			<< Run.Host->GetErrors();
		std::remove(FramesPath.c_str());
	}
}

TEST(HostStream, NetworkTextIsEscapedAndOddStreamsAreMarked)
{
	const int Port = FindFreeUdpPort();
	const std::string Endpoint = "127.0.0.1:" + std::to_string(Port);
	FChildProcess Host(LIVELINKHOST_PROGRAM, {"--panel", "--seconds", "120"});
	Host.WriteInput("local " + Endpoint + "\nok\n");
	ASSERT_TRUE(Host.WaitForText("OstrelLiveLink: Log: Bound to Local " + Endpoint + " success.")) << Host.GetOutput() << Host.GetErrors();

	// One packet whose name would clear the screen, paint in red and break lines, and whose values are not finite.
	FPacketHeader Header;
	Header.AvatarName = "\x1b[2J\x1b[31mEvil\nName\t";
	FStreamPose Pose;
	Pose.Rotations[3] = {std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
	const std::vector<uint8_t> Packet = FPacketWriter::Write(Header, Pose);
	FBoundSocket Sender(false);
	ASSERT_TRUE(Sender.SendTo(Port, Packet.data(), Packet.size()));

	const std::string Shown = "\\e[2J\\e[31mEvil\\nName\\t";
	Host.WriteInput("status\n");
	EXPECT_TRUE(Host.WaitUntil([&]() {
		if (Host.CountLines("Subject " + Shown + " (source #1 " + Endpoint + "): 1 frame") == 0)
		{
			Host.WriteInput("status\n");
			return false;
		}
		return true;
	})) << Host.GetOutput();
	Host.WriteInput("done\n");
	// No frame came after the first one while the source stays valid: the subject is stalled; one frame gives no rate.
	EXPECT_TRUE(Host.WaitForText("; subject " + Shown + " (source #1) 1 frame \xE2\x80\x93 age ")) << Host.GetOutput();
	EXPECT_TRUE(Host.WaitForText(" stalled dropped 0 non-finite 1 hips ")) << Host.GetOutput();
	Host.Signal(SIGINT);
	EXPECT_EQ(Host.Wait(), 0) << Host.GetErrors();
	EXPECT_EQ(Host.CountLines("  Subject " + Shown + " (source #1 " + Endpoint + ", "), 1) << Host.GetOutput();
	EXPECT_EQ(Host.CountLines("): 1 frame, mean rate \xE2\x80\x93, 0 dropped, 1 with non-finite values"), 1) << Host.GetOutput();
	EXPECT_EQ(Host.GetOutput().find('\x1b'), std::string::npos) << "no escape character reaches the terminal";
	EXPECT_EQ(Host.GetOutput().find('\t'), std::string::npos);
}

TEST(HostStream, RetargetsEverySubjectOntoTheTargetSkeleton)
{
	FSyntheticStream Stream;
	Stream.Count = 30;
	const FExpectedFrames Expected = ExpectFrames(ReproduceStream(Stream));
	const std::string Target = std::string(HOST_TEST_SOURCE_DIR) + "/Tests/Data/idle.glb";

	// The same mapping twice: as a prefix (GetBonePrefix overridden) and as a full map (GetRemappedBoneName).
	const std::string MapPath = MakeTempPath("bones.json");
	{
		std::ofstream Map(MapPath);
		Map << "{";
		for (size_t Bone = 0; Bone < FBoneTable::Names.size(); ++Bone)
		{
			Map << (Bone == 0 ? "" : ", ") << FJsonValue::Quote(FBoneTable::Names[Bone]) << ": "
				<< FJsonValue::Quote(std::string("Avatar_") + FBoneTable::Names[Bone]);
		}
		Map << "}";
	}
	const std::vector<std::vector<std::string>> Rules = {{"--bone-prefix", "Avatar_"}, {"--bone-map", MapPath}};

	std::vector<std::map<std::string, FJsonValue>> LastPoses;
	for (const std::vector<std::string>& Rule : Rules)
	{
		SCOPED_TRACE(Rule[0]);
		const std::string FramesPath = MakeTempPath("retarget_frames.jsonl");
		const std::string PosePath = MakeTempPath("retarget_poses.jsonl");
		FUdpRun Run(FramesPath, Concat({"--target", Target, "--pose-out", PosePath}, Rule));
		Run.Play(Stream);
		Run.Finish(CountFrames(Expected));

		std::vector<FRecordedFrame> Frames;
		std::string Error;
		ASSERT_TRUE(ReadFramesFile(FramesPath, Frames, Error)) << Error;
		std::map<std::string, FTransformValues> LastHips;
		for (const FRecordedFrame& Frame : Frames)
		{
			LastHips[Frame.Subject] = Frame.Transforms[0];
		}

		std::ifstream Poses(PosePath);
		std::string Line;
		std::map<std::string, FJsonValue> Last;
		size_t BoneCount = 0;
		while (std::getline(Poses, Line))
		{
			FJsonValue Pose;
			ASSERT_TRUE(FJsonValue::Parse(Line, Pose, Error)) << Error;
			const FJsonValue* Subject = Pose.Find("subject");
			const FJsonValue* Bones = Pose.Find("bones");
			ASSERT_TRUE(Subject != nullptr && Bones != nullptr && Pose.Find("time") != nullptr);
			// Every bone of the target, always the same list.
			BoneCount = BoneCount == 0 ? Bones->Array.size() : BoneCount;
			ASSERT_EQ(Bones->Array.size(), BoneCount);
			Last[Subject->String] = *Bones;
		}
		ASSERT_EQ(Last.size(), Expected.size());
		for (const auto& Subject : Last)
		{
			std::set<std::string> Names;
			const FJsonValue* Hips = nullptr;
			for (const FJsonValue& Bone : Subject.second.Array)
			{
				Names.insert(Bone.Find("name")->String);
				ASSERT_EQ(Bone.Find("transform")->Array.size(), 7u);
				if (Bone.Find("name")->String == "Avatar_Hips")
				{
					Hips = Bone.Find("transform");
				}
			}
			EXPECT_EQ(Names.size(), BoneCount) << "bone names are unique";
			EXPECT_TRUE(Names.count("Avatar_LeftHandPinky4") == 1 && Names.count("Armature") == 1);
			ASSERT_NE(Hips, nullptr);
			// The hips stand at the streamed position (x, y, z) taken as (x, z, -y) in the target's component space.
			const FTransformValues& Stream = LastHips[Subject.first];
			EXPECT_NEAR(Hips->Array[4].Number, Stream[4], 1e-3) << Subject.first;
			EXPECT_NEAR(Hips->Array[5].Number, Stream[6], 1e-3) << Subject.first;
			EXPECT_NEAR(Hips->Array[6].Number, -Stream[5], 1e-3) << Subject.first;
		}
		LastPoses.push_back(Last);
		std::remove(FramesPath.c_str());
		std::remove(PosePath.c_str());
	}

	// Both Blueprints map the same names, so the final poses of the same stream agree value for value.
	ASSERT_EQ(LastPoses.size(), 2u);
	for (const auto& Subject : LastPoses[0])
	{
		const FJsonValue& Other = LastPoses[1][Subject.first];
		ASSERT_EQ(Other.Array.size(), Subject.second.Array.size());
		for (size_t Bone = 0; Bone < Other.Array.size(); ++Bone)
		{
			EXPECT_EQ(Other.Array[Bone].Find("name")->String, Subject.second.Array[Bone].Find("name")->String);
			for (size_t Value = 0; Value < 7; ++Value)
			{
				EXPECT_EQ(Other.Array[Bone].Find("transform")->Array[Value].Number, Subject.second.Array[Bone].Find("transform")->Array[Value].Number)
					<< Subject.first << " bone " << Bone;
			}
		}
	}
	std::remove(MapPath.c_str());
}

TEST(HostDemo, StreamsTwoRetargetedPerformersUntilInterrupted)
{
	// The demo's web view goes on a port the system picks, so that a demo already running on its usual port
	// does not stop this one.
	FChildProcess Host(LIVELINKHOST_PROGRAM, {"--web", "127.0.0.1:0"});
	std::string Status;
	// Line mode: one status line per second; both performers streaming and retargeted.
	EXPECT_TRUE(Host.WaitForLine(
		[](const std::string& Line)
		{
			return Line.find("subject Performer1 ") != std::string::npos && Line.find("subject Performer2 ") != std::string::npos
				&& Line.find(" 0 frames") == std::string::npos && Line.find("target hips (") != std::string::npos
				&& Line.find("Running valid") != std::string::npos;
		},
		Status))
		<< Host.GetOutput() << Host.GetErrors();
	Host.Signal(SIGINT);
	EXPECT_EQ(Host.Wait(), 0) << Host.GetErrors();
	EXPECT_EQ(Host.CountLines("Summary after"), 1) << Host.GetOutput();
	EXPECT_EQ(Host.CountLines("  Subject Performer1 (source "), 1);
	EXPECT_EQ(Host.CountLines("  Subject Performer2 (source "), 1);
	EXPECT_EQ(Host.CountLines("OstrelLiveLink: Log: RequestSourceShutdown"), 1);
	EXPECT_EQ(Host.GetErrors(), "");
}
