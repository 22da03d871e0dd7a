// The emulator's run loop in this process: rates and time limits, takes with odd frame times and many joints.
#include "Emulator.h"
#include "LoopbackUdpReceiver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>

using namespace VelcastEmulator;

namespace
{
	struct FRunResult
	{
		int ExitCode = -1;
		std::string Out;
		std::string Err;
		double Seconds = 0.0;
	};

	/** Parses Arguments and runs the emulator on them to its end. */
	FRunResult RunEmulator(const std::vector<std::string>& Arguments)
	{
		FEmulatorOptions Options;
		std::string Error;
		EXPECT_TRUE(Options.Parse(Arguments, Error)) << Error;
		std::ostringstream Out;
		std::ostringstream Err;
		const auto Start = std::chrono::steady_clock::now();
		FRunResult Result;
		Result.ExitCode = FEmulator(Options).Run(Out, Err, nullptr);
		Result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		Result.Out = Out.str();
		Result.Err = Err.str();
		return Result;
	}

	/** Writes Text to a file in the test's temporary directory and returns its path. */
	std::string WriteTake(const std::string& Name, const std::string& Text)
	{
		const std::string Path = testing::TempDir() + "/" + Name;
		FILE* File = std::fopen(Path.c_str(), "w");
		EXPECT_NE(File, nullptr);
		std::fwrite(Text.data(), 1, Text.size(), File);
		std::fclose(File);
		return Path;
	}

	/** A take of one root joint with its three positions, Frames frames of Frame Time FrameTime. */
	std::string MakeTake(const std::string& FrameTime, int Frames = 2)
	{
		std::string Text =
		    "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 3 Xposition Yposition Zposition\n}\nMOTION\nFrames: " +
		    std::to_string(Frames) + "\nFrame Time: " + FrameTime + "\n";
		for (int Frame = 0; Frame < Frames; ++Frame)
		{
			Text += "0 1 2\n";
		}
		return Text;
	}

	/** The number after Label in Text, or -1. */
	long long NumberAfter(const std::string& Text, const std::string& Label)
	{
		const size_t Found = Text.find(Label);
		return Found == std::string::npos ? -1 : std::stoll(Text.substr(Found + Label.size()));
	}
} // namespace

TEST(Emulator, SecondsEndsTheRunOnTimeAtExtremeRates)
{
	FLoopbackUdpReceiver Sink;
	const char* const Rates[] = {"1e-7", "1e-6", "100000"};
	for (const char* const Rate : Rates)
	{
		SCOPED_TRACE(Rate);
		const FRunResult Result =
		    RunEmulator({"--udp", Sink.Endpoint, "--synthetic", "1", "--rate", Rate, "--seconds", "1.5"});
		EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
		EXPECT_NE(Result.Out.find("Summary (--seconds reached)"), std::string::npos) << Result.Out;
		// The whole time is played, even when the only packet went out at once, and the end is kept: the run does
		// not go on to send every tick of a rate the machine cannot hold.
		EXPECT_GE(Result.Seconds, 1.5);
		EXPECT_LT(Result.Seconds, 3.0) << Result.Out << Result.Err;
		EXPECT_GE(NumberAfter(Result.Out, "  packets: "), 1);
	}
}

TEST(Emulator, TakesWhoseFrameRateIsOutsideTheRateLimitsAreRefused)
{
	FLoopbackUdpReceiver Sink;
	const std::pair<const char*, const char*> Cases[] = {
	    {"1e-300", "'Frame Time: 1e-300' means 1e+300 frames per second; rates must be from 1e-09 to 100000 Hz"},
	    {"1e300", "'Frame Time: 1e+300' means 1e-300 frames per second"},
	    {"0.000005", "means 200000 frames per second"},
	};
	for (const auto& [FrameTime, Message] : Cases)
	{
		SCOPED_TRACE(FrameTime);
		const std::string Path = WriteTake("frame-time.bvh", MakeTake(FrameTime));
		// An explicit --rate does not make the take's own timing usable.
		const FRunResult Result =
		    RunEmulator({"--udp", Sink.Endpoint, "--bvh", Path, "--rate", "60", "--seconds", "1"});
		EXPECT_EQ(Result.ExitCode, 2);
		EXPECT_NE(Result.Err.find(Message), std::string::npos) << Result.Err;
		EXPECT_EQ(Result.Out.find("Summary"), std::string::npos);
		std::remove(Path.c_str());
	}
}

TEST(Emulator, SummaryGivesTheMeasuredRateOnlyWhenThereIsOne)
{
	FLoopbackUdpReceiver Sink;
	const FRunResult Single =
	    RunEmulator({"--udp", Sink.Endpoint, "--synthetic", "1", "--rate", "0.001", "--count", "1"});
	EXPECT_EQ(Single.ExitCode, 0);
	EXPECT_NE(Single.Out.find("  packets: 1 for 1 performer(s) in "), std::string::npos) << Single.Out;
	EXPECT_NE(Single.Out.find("(too few packets to measure a rate per performer, asked 0.001 Hz)"), std::string::npos)
	    << Single.Out;

	const FRunResult Several =
	    RunEmulator({"--udp", Sink.Endpoint, "--synthetic", "2", "--rate", "200", "--count", "20"});
	EXPECT_EQ(Several.ExitCode, 0);
	EXPECT_NE(Several.Out.find("  packets: 40 for 2 performer(s) in "), std::string::npos) << Several.Out;
	EXPECT_NE(Several.Out.find(" Hz per performer, asked 200 Hz)"), std::string::npos) << Several.Out;
	EXPECT_NE(Several.Out.find("(measured "), std::string::npos) << Several.Out;
}

TEST(Emulator, TakeWithManyJointsLoadsAndListsUnknownJointsOnce)
{
	// A chain of 100,000 joints of no known name below the hips: each one unknown, listed in a few lines.
	constexpr int JointCount = 100000;
	std::string Text = "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 3 Xposition Yposition Zposition\n";
	for (int Joint = 0; Joint < JointCount; ++Joint)
	{
		Text += "JOINT Part" + std::to_string(Joint) + "\n{\nOFFSET 0 1 0\nCHANNELS 0\n";
	}
	Text += "End Site\n{\nOFFSET 0 1 0\n}\n";
	for (int Joint = 0; Joint <= JointCount; ++Joint)
	{
		Text += "}\n";
	}
	Text += "MOTION\nFrames: 1\nFrame Time: 0.01\n0 0 0\n";
	const std::string Path = WriteTake("many-joints.bvh", Text);

	FLoopbackUdpReceiver Sink;
	const FRunResult Result = RunEmulator({"--udp", Sink.Endpoint, "--bvh", Path, "--count", "1"});
	EXPECT_EQ(Result.ExitCode, 0) << Result.Err.substr(0, 1000);
	size_t Listed = 0;
	for (size_t Found = Result.Err.find("unknown joint name '"); Found != std::string::npos;
	     Found = Result.Err.find("unknown joint name '", Found + 1))
	{
		++Listed;
	}
	EXPECT_EQ(Listed, FEmulator::ListedUnknownJoints);
	EXPECT_NE(Result.Err.find(": " + std::to_string(JointCount - FEmulator::ListedUnknownJoints) +
	                          " more unknown joint names, not sent"),
	          std::string::npos)
	    << Result.Err.substr(0, 1000);
	EXPECT_NE(Result.Out.find("(100001 joints, 1 frames"), std::string::npos) << Result.Out;
	std::remove(Path.c_str());
}
