/*
 * Checks the emulator from its command line inwards. The option tests call the parser directly
 * with accepted and refused argument lists. The program tests start the real executable as a child
 * process, receive its packets over loopback sockets, and read its printed summary and exit
 * status. Each of them first waits for a line, a datagram or the exit, because the child runs on
 * its own clock.
 */
#include "ChildProcess.h"
#include "EmulatorOptions.h"
#include "LoopbackUdpReceiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace VelcastEmulator;

namespace
{
	using FClock = std::chrono::steady_clock;

	// Limits each wait on the child process; waits end early once they are satisfied.
	constexpr std::chrono::seconds Patience{20};

	uint32_t ReadLittleEndian(const std::vector<uint8_t>& Bytes, size_t Offset, int Width)
	{
		uint32_t Value = 0;
		for (int Index = 0; Index < Width; ++Index)
		{
			// Least significant byte first, so a marker sent as FF DD reads as 0xDDFF.
			Value |= static_cast<uint32_t>(Bytes[Offset + Index]) << (8 * Index);
		}
		return Value;
	}
}

TEST(EmulatorOptions, ReadsOptionsAndRefusesCombinationsThatCannotWork)
{
	struct FCase
	{
		std::vector<std::string> Arguments;
		/** Empty: accepted. */
		const char* Error;
	};
	// The first entry is parsed again below for its resulting values, so it has to stay first.
	const FCase Cases[] = {
		{{"--udp", "127.0.0.1:7002", "--bvh", "a.bvh", "--avatar", "Alice", "--bvh=b.bvh", "--synthetic", "2", "--rate", "60"}, ""},
		{{"--tcp-listen", "127.0.0.1:0", "--synthetic", "1", "--fault-marker", "0.5", "--split-writes", "--seed", "7"}, ""},
		{{"--udp", "h:1", "--synthetic", "1", "--fault-truncate", "0.2", "--fault-oversize", "0.2", "--fault-foreign", "0.2",
			 "--fault-datacount", "0.2", "--fault-marker", "0.2"},
			""},
		{{"--tcp-listen", "127.0.0.1:0", "--synthetic", "1", "--fault-truncate", "0.1"}, "--fault-truncate cannot be used with --tcp-listen"},
		{{"--tcp-listen", "127.0.0.1:0", "--synthetic", "1", "--fault-oversize", "0.1"}, "--fault-oversize cannot"},
		{{"--tcp-listen", "127.0.0.1:0", "--synthetic", "1", "--fault-foreign", "0.1"}, "--fault-foreign cannot"},
		{{"--tcp-listen", "127.0.0.1:0", "--synthetic", "1", "--fault-datacount", "0.1"}, "--fault-datacount cannot"},
		{{"--udp", "h:1", "--synthetic", "1", "--fault-marker", "0.6", "--fault-truncate", "0.6"}, "more than 1"},
		{{"--udp", "h:1", "--synthetic", "1", "--fault-marker", "1.5"}, "probability"},
		{{"--udp", "h:1", "--synthetic", "1", "--split-writes"}, "needs --tcp-listen"},
		{{"--udp", "h:1", "--avatar", "Bob", "--bvh", "a.bvh"}, "must directly follow"},
		{{"--udp", "h:1", "--bvh", "a.bvh", "--avatar", std::string(33, 'x')}, "1 to 32 bytes"},
		{{"--udp", "h:1", "--synthetic", "0"}, "count from 1"},
		{{"--udp", "h:1", "--synthetic", "1", "--rate", "fast"}, "--rate: 'fast'"},
		{{"--udp", "h:1", "--synthetic", "1", "--rate", "1e-10"}, "from 1e-9 to 100000"},
		{{"--udp", "h:1", "--synthetic", "1", "--rate", "100001"}, "from 1e-9 to 100000"},
		{{"--udp", "h:1", "--synthetic", "1", "--seconds", "3", "--loop"}, "exclude each other"},
		{{"--udp", "h:1", "--synthetic", "1", "--count"}, "needs a value"},
		{{"--udp", "h:1", "--synthetic", "1", "--loop=yes"}, "takes no value"},
		{{"--synthetic", "1"}, "nowhere to send"},
		{{"--udp", "h:1"}, "nothing to play"},
		{{"--udp", "h:1", "--synthetic", "1", "--frobnicate"}, "unknown option '--frobnicate'"},
		{{"--udp", "h:1", "--synthetic", "1", "stray"}, "unexpected argument 'stray'"},
		{{"--udp", "h:1", "--synthetic", "1", "--fault-marker=0.25", "--synthetic", "2"}, "--synthetic given twice"},
	};
	for (const FCase& Case : Cases)
	{
		FEmulatorOptions Options;
		std::string Error;
		const bool bAccepted = Options.Parse(Case.Arguments, Error);
		SCOPED_TRACE(Case.Arguments[0] + " ... " + Case.Arguments.back());
		// An empty expected text stands for acceptance, anything else for refusal.
		EXPECT_EQ(bAccepted, *Case.Error == '\0') << Error;
		// Searching for an empty text succeeds at position 0, so this line only constrains the
		// refused cases.
		EXPECT_NE(Error.find(Case.Error), std::string::npos) << Error;
	}

	FEmulatorOptions Options;
	std::string Error;
	ASSERT_TRUE(Options.Parse(Cases[0].Arguments, Error));
	ASSERT_EQ(Options.BvhPerformers.size(), 2u);
	EXPECT_EQ(Options.BvhPerformers[0].AvatarName, "Alice");
	EXPECT_EQ(Options.BvhPerformers[1].Path, "b.bvh");
	// --avatar applies to the --bvh directly before it, so the second file has no name of its own.
	EXPECT_EQ(Options.BvhPerformers[1].AvatarName, "");
	// Two BVH files plus two synthetic performers.
	EXPECT_EQ(Options.GetPerformerCount(), 4);
	EXPECT_EQ(Options.Rate, 60.0);
}

TEST(EmulatorOptions, HelpDescribesEveryOptionTheParserTakes)
{
	const std::string Help = FEmulatorOptions::GetHelpText();
	const std::vector<std::string> Names = FEmulatorOptions::GetOptionNames();
	// Keeps the loop below from passing on an empty or badly shortened list.
	ASSERT_GE(Names.size(), 20u);
	for (const std::string& Name : Names)
	{
		// The space in front keeps a match from starting in the middle of a longer word.
		EXPECT_NE(Help.find(" " + Name), std::string::npos) << Name;
	}
	for (int32_t Kind = 0; Kind < FaultKindCount; ++Kind)
	{
		// The injector's names double as option suffixes, so a new fault kind needs a matching
		// --fault- option.
		const std::string Name = std::string("--fault-") + FFaultInjector::GetName(static_cast<EFaultKind>(Kind));
		EXPECT_NE(std::find(Names.begin(), Names.end(), Name), Names.end()) << Name;
	}
}

TEST(EmulatorProgram, TcpPortZeroPrintsTheEndpointFirstAndStreamsCountPacketsPerPerformer)
{
	// --wait-clients 1 matters because the stream is checked from sequence 0: packets sent before
	// the test connects would be missing.
	FChildProcess Process(VELCAST_EMULATOR_PROGRAM, {"--tcp-listen", "127.0.0.1:0", "--synthetic", "2", "--count", "5", "--wait-clients", "1",
		"--displacement", "--reference", "--split-writes", "--rate", "1000"});
	std::string Line;
	// Accepts whatever line comes first, so that the next check proves the endpoint is printed
	// before anything else.
	ASSERT_TRUE(Process.WaitForLine([](const std::string&) { return true; }, Line, Patience)) << Process.GetErrors();
	const std::string Prefix = "Listening on 127.0.0.1:";
	// rfind from position 0 can only match at the very start, which makes this a test for the
	// prefix.
	ASSERT_EQ(Line.rfind(Prefix, 0), 0u) << Line;
	const int Port = std::stoi(Line.substr(Prefix.size()));
	ASSERT_GT(Port, 0);

	const int Socket = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in Address{};
	Address.sin_family = AF_INET;
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	Address.sin_port = htons(static_cast<uint16_t>(Port));
	ASSERT_EQ(connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)), 0);
	std::vector<uint8_t> Stream;
	const FClock::time_point Deadline = FClock::now() + Patience;
	for (;;)
	{
		pollfd Descriptor = {Socket, POLLIN, 0};
		// The timeout is what remains until one common deadline, so many small reads do not extend
		// the total wait.
		ASSERT_EQ(poll(&Descriptor, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - FClock::now()).count())), 1)
			<< "the stream did not end";
		uint8_t Buffer[65536];
		const ssize_t Count = recv(Socket, Buffer, sizeof(Buffer), 0);
		// The program closes the connection when it is done, and recv then returns 0; that marks
		// the end of the stream.
		if (Count <= 0)
		{
			break;
		}
		Stream.insert(Stream.end(), Buffer, Buffer + Count);
	}
	close(Socket);
	EXPECT_EQ(Process.Wait(Patience), 0) << Process.GetErrors();

	// Two performers times five packets, since --count applies to each performer. With
	// displacement and reference a packet is 1504 bytes.
	ASSERT_EQ(Stream.size(), 10u * 1504u);
	std::map<std::string, std::vector<uint32_t>> Sequences;
	for (size_t Offset = 0; Offset < Stream.size(); Offset += 1504)
	{
		EXPECT_EQ(ReadLittleEndian(Stream, Offset, 2), 0xDDFFu);
		EXPECT_EQ(ReadLittleEndian(Stream, Offset + 6, 2), 360u);
		EXPECT_EQ(ReadLittleEndian(Stream, Offset + 62, 2), 0xEEFFu);
		// Reads up to the first zero byte, which works because these names are shorter than the
		// 32-byte field.
		const std::string Name(reinterpret_cast<const char*>(&Stream[Offset + 14]));
		// Grouped by name, so the check does not depend on how the performers' packets are
		// interleaved.
		Sequences[Name].push_back(ReadLittleEndian(Stream, Offset + 46, 4));
	}
	const std::vector<uint32_t> Expected = {0, 1, 2, 3, 4};
	EXPECT_EQ(Sequences["Performer1"], Expected);
	EXPECT_EQ(Sequences["Performer2"], Expected);
	EXPECT_NE(Process.GetOutput().find("Summary (--count reached)"), std::string::npos) << Process.GetOutput();
	EXPECT_NE(Process.GetOutput().find("faults: truncate 0, oversize 0, foreign 0, marker 0, datacount 0"), std::string::npos);
}

TEST(EmulatorProgram, EndsCleanlyOnSigintAndCountsFaults)
{
	FLoopbackUdpReceiver Receiver;
	ASSERT_TRUE(Receiver.bBound);
	FChildProcess Process(VELCAST_EMULATOR_PROGRAM, {"--udp", Receiver.Endpoint, "--synthetic", "1", "--loop", "--fault-marker", "1"});
	pollfd Descriptor = {Receiver.Socket, POLLIN, 0};
	// A datagram proves the program has reached its sending loop. A SIGINT arriving before a
	// handler is installed would kill the process instead of ending it with a summary.
	ASSERT_EQ(poll(&Descriptor, 1, static_cast<int>(std::chrono::milliseconds(Patience).count())), 1) << "no datagram arrived";
	Process.Signal(SIGINT);
	EXPECT_EQ(Process.Wait(Patience), 0) << Process.GetErrors();
	EXPECT_NE(Process.GetOutput().find("Summary (stopped by a signal)"), std::string::npos) << Process.GetOutput();
	const size_t Packets = Process.GetOutput().find("  packets: ");
	// Searches from the faults line onwards, so an earlier ", marker " in the output cannot match.
	const size_t Marker = Process.GetOutput().find(", marker ", Process.GetOutput().find("  faults: "));
	ASSERT_NE(Packets, std::string::npos);
	ASSERT_NE(Marker, std::string::npos);
	// 11 and 9 are the lengths of the two search texts, which puts each substring at its number;
	// stoul stops at the first character that is not a digit. At rate 1 both counts must agree.
	EXPECT_EQ(std::stoul(Process.GetOutput().substr(Packets + 11)), std::stoul(Process.GetOutput().substr(Marker + 9))) << "every packet was damaged";
}

TEST(EmulatorProgram, AfterAStallGoesOnFromThePresentWithoutABurst)
{
	FLoopbackUdpReceiver Receiver;
	ASSERT_TRUE(Receiver.bBound);
	// The run ends by itself: no signal but the stop and the continuation reaches it.
	FChildProcess Process(VELCAST_EMULATOR_PROGRAM, {"--udp", Receiver.Endpoint, "--synthetic", "1", "--seconds", "2", "--rate", "200"});
	pollfd Descriptor = {Receiver.Socket, POLLIN, 0};
	// Makes sure the run is under way before it is stopped, so that the pause falls into its
	// sending time.
	ASSERT_EQ(poll(&Descriptor, 1, static_cast<int>(std::chrono::milliseconds(Patience).count())), 1) << "no datagram arrived";
	// Stopped for half a second: a hundred ticks go by.
	Process.Signal(SIGSTOP);
	const FClock::time_point Resume = FClock::now() + std::chrono::milliseconds(500);
	while (FClock::now() < Resume)
	{
		// With no descriptors poll is a plain sleep. The cast drops fractions of a millisecond, so
		// the added 1 keeps the last part of the wait from spinning with a timeout of 0. The loop
		// covers a poll that returns early.
		poll(nullptr, 0, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Resume - FClock::now()).count()) + 1);
	}
	Process.Signal(SIGCONT);
	EXPECT_TRUE(Process.WaitUntil([&Process] { return Process.GetErrors().find("going on at that rate from the present, without sending the late packets in a burst") != std::string::npos; }, Patience))
		<< Process.GetErrors();
	EXPECT_EQ(Process.Wait(Patience), 0) << Process.GetErrors();
	EXPECT_NE(Process.GetOutput().find("Summary (--seconds reached)"), std::string::npos) << Process.GetOutput();
	const size_t Stalls = Process.GetOutput().find("  fell behind: ");
	ASSERT_NE(Stalls, std::string::npos) << Process.GetOutput();
	const size_t Total = Process.GetOutput().find(" time(s), ", Stalls);
	ASSERT_NE(Total, std::string::npos) << Process.GetOutput();
	// 10 is the length of " time(s), ", so the conversion starts at the seconds lost.
	const double Stalled = std::stod(Process.GetOutput().substr(Total + 10));
	// Somewhat below the half second of the stop, to leave room for timing differences.
	EXPECT_GE(Stalled, 0.4) << "the stall is counted" << Process.GetOutput();
	// No burst: the packets sent fit the time the run was not stalled, at 200 per second.
	const size_t Packets = Process.GetOutput().find("  packets: ");
	const size_t In = Process.GetOutput().find(" in ", Packets);
	ASSERT_TRUE(Packets != std::string::npos && In != std::string::npos) << Process.GetOutput();
	const double Elapsed = std::stod(Process.GetOutput().substr(In + 4));
	// For 2.0 seconds elapsed and 0.5 stalled the limit is 1.5 * 200 + 5 = 305 packets. Catching
	// up in a burst would bring the count to about 400.
	EXPECT_LE(std::stod(Process.GetOutput().substr(Packets + 11)), (Elapsed - Stalled) * 200.0 + 5.0) << Process.GetOutput();
}

TEST(EmulatorProgram, BadOptionsAndUnreadableFilesExitWithStatus2)
{
	const std::string Missing = testing::TempDir() + "/no-such-take.bvh";
	const std::string Malformed = testing::TempDir() + "/malformed-take.bvh";
	{
		FILE* File = std::fopen(Malformed.c_str(), "w");
		ASSERT_NE(File, nullptr);
		std::fputs("HIERARCHY\nROOT Hips\n{\nOFFSET 0 0\n}\n", File);
		// Closed before any child starts, so that the buffered text is really in the file.
		std::fclose(File);
	}
	const std::vector<std::pair<std::vector<std::string>, const char*>> Cases = {
		{{"--bogus"}, "unknown option '--bogus'"},
		{{"--udp", "127.0.0.1:7002", "--bvh", Missing}, "cannot open"},
		{{"--udp", "127.0.0.1:7002", "--bvh", Malformed}, "line 4"},
		{{"--tcp-listen", "127.0.0.1:0", "--synthetic", "1", "--fault-foreign", "0.1"}, "cannot be used with --tcp-listen"},
		{{"--udp", "127.0.0.1", "--synthetic", "1"}, "HOST:PORT"},
	};
	for (const auto& [Arguments, Message] : Cases)
	{
		FChildProcess Process(VELCAST_EMULATOR_PROGRAM, Arguments);
		// EXPECT rather than ASSERT, so a failing case neither hides the later ones nor skips the
		// removal of the temporary file.
		EXPECT_EQ(Process.Wait(Patience), 2) << Message;
		EXPECT_NE(Process.GetErrors().find(Message), std::string::npos) << Process.GetErrors();
	}
	std::remove(Malformed.c_str());
}
