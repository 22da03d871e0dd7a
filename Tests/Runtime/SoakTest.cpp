// Soak run: 16 performers at 240 Hz over UDP and 16 over TCP at once, each stream played by a capture-server
// emulator child process that injects faults, into the real Live Link client for OSTREL_SOAK_SECONDS (default
// 600). It reports resident memory, frames against packets sent, and refusal lines against faults injected.
// Disabled in the regular suite; run it by hand:
//   OSTREL_SOAK_SECONDS=120 build/bin/RuntimeSoakTest --gtest_also_run_disabled_tests
// OSTREL_SOAK_EMULATOR names another emulator program: a sanitized build's own emulator is too slow to keep the rate,
// so there it should point at a plain build's.
#include "ConnectionString.h"
#include "LiveLinkClient.h"
#include "LoopbackPeer.h"
#include "Misc/OutputDeviceRedirector.h"
#include "OstrelLiveLinkSource.h"
#include "Roles/LiveLinkAnimationRole.h"
#include "TrafficPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
	constexpr bool bSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
	constexpr bool bSanitized = true;
#else
	constexpr bool bSanitized = false;
#endif
#else
	constexpr bool bSanitized = false;
#endif

	const char* EmulatorProgram()
	{
		const char* Setting = std::getenv("OSTREL_SOAK_EMULATOR");
		return Setting != nullptr ? Setting : OSTREL_BINARY_DIR "/bin/VelcastEmulator";
	}
	constexpr int32 Performers = 16;
	const char* const Rate = "240";

	/** Counts the plug-in's lines by message, from any thread, without keeping them. */
	class FLineCounter : public FOutputDevice
	{
	public:
		FLineCounter() : bPreviousEcho(GLog->IsConsoleEchoOn())
		{
			GLog->SetConsoleEcho(false);
			GLog->AddOutputDevice(this);
		}
		~FLineCounter() override
		{
			GLog->RemoveOutputDevice(this);
			GLog->SetConsoleEcho(bPreviousEcho);
		}
		void Serialize(const TCHAR* Message, ELogVerbosity::Type Verbosity, const FName& Category) override
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			++Counts[Message];
		}
		int64 Count(const std::string& Message) const
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			const auto Found = Counts.find(Message);
			return Found == Counts.end() ? 0 : Found->second;
		}
		std::map<std::string, int64> All() const
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return Counts;
		}

	private:
		mutable std::mutex Mutex;
		std::map<std::string, int64> Counts;
		bool bPreviousEcho;
	};

	/** An emulator child process whose output is collected on a thread of its own. */
	class FEmulatorProcess
	{
	public:
		explicit FEmulatorProcess(const std::vector<std::string>& Arguments)
		{
			int Pipe[2];
			if (pipe2(Pipe, O_CLOEXEC) != 0)
			{
				return;
			}
			posix_spawn_file_actions_t Actions;
			posix_spawn_file_actions_init(&Actions);
			posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
			posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 2);
			std::vector<std::string> Storage = Arguments;
			Storage.insert(Storage.begin(), EmulatorProgram());
			std::vector<char*> Argv;
			for (std::string& Argument : Storage)
			{
				Argv.push_back(&Argument[0]);
			}
			Argv.push_back(nullptr);
			if (posix_spawn(&Pid, EmulatorProgram(), &Actions, nullptr, Argv.data(), environ) != 0)
			{
				Pid = -1;
			}
			posix_spawn_file_actions_destroy(&Actions);
			::close(Pipe[1]);
			Reader = std::thread([this, Descriptor = Pipe[0]]() {
				char Buffer[4096];
				ssize_t Got;
				while ((Got = ::read(Descriptor, Buffer, sizeof(Buffer))) > 0)
				{
					std::lock_guard<std::mutex> Lock(Mutex);
					Output.append(Buffer, size_t(Got));
				}
				::close(Descriptor);
			});
		}

		~FEmulatorProcess()
		{
			if (Pid > 0 && !bExited)
			{
				kill(Pid, SIGTERM);
				int Status;
				waitpid(Pid, &Status, 0);
			}
			if (Reader.joinable())
			{
				Reader.join();
			}
		}

		bool IsRunning() const { return Pid > 0; }

		std::string GetOutput() const
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return Output;
		}

		/** Whether the process has ended; its exit status goes to OutStatus. Does not block. */
		bool HasExited(int& OutStatus)
		{
			if (!bExited && Pid > 0)
			{
				int Status;
				if (waitpid(Pid, &Status, WNOHANG) == Pid)
				{
					bExited = true;
					ExitStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
				}
			}
			OutStatus = ExitStatus;
			return bExited;
		}

		/**
		 * The number that the first group of Pattern captures, or -1: in the summary once the emulator has printed
		 * it, in the output so far before that.
		 */
		int64 Find(const std::string& Pattern) const
		{
			std::string Text = GetOutput();
			const size_t Summary = Text.rfind("Summary (");
			if (Summary != std::string::npos)
			{
				Text.erase(0, Summary);
			}
			std::smatch Match;
			return std::regex_search(Text, Match, std::regex(Pattern)) ? std::stoll(Match[1].str()) : -1;
		}

	private:
		pid_t Pid = -1;
		bool bExited = false;
		int ExitStatus = -1;
		std::thread Reader;
		mutable std::mutex Mutex;
		std::string Output;
	};

	int64 ResidentBytes()
	{
		std::ifstream File("/proc/self/statm");
		int64 Pages = 0;
		int64 Resident = 0;
		File >> Pages >> Resident;
		return Resident * sysconf(_SC_PAGESIZE);
	}

	/** Bytes the allocator has handed out and not yet taken back, over all its arenas. */
	int64 HeapInUseBytes()
	{
		const struct mallinfo2 Info = mallinfo2();
		return int64(Info.uordblks + Info.hblkhd);
	}

	double Megabytes(int64 Bytes)
	{
		return double(Bytes) / (1024.0 * 1024.0);
	}

	/** Frames the client accepted for Performer1..16 of one source. */
	int64 FramesOf(const FLiveLinkClient& Client, const FGuid& Guid)
	{
		int64 Frames = 0;
		for (int32 Index = 1; Index <= Performers; ++Index)
		{
			FLiveLinkSubjectStatistics Statistics;
			if (Client.GetSubjectStatistics(FLiveLinkSubjectKey(Guid, FName(*FString::Printf(TEXT("Performer%d"), Index))), Statistics))
			{
				Frames += Statistics.FramesReceived;
			}
		}
		return Frames;
	}

	int64 FaultCount(const FEmulatorProcess& Emulator, const char* Kind)
	{
		return std::max<int64>(0, Emulator.Find(std::string("faults: [^\\n]*") + Kind + " ([0-9]+)"));
	}
}

TEST(OstrelLiveLinkSoak, DISABLED_SixteenPerformersAt240HzOverBothTransports)
{
	const char* SecondsSetting = std::getenv("OSTREL_SOAK_SECONDS");
	const int32 Seconds = SecondsSetting != nullptr ? std::max(10, std::atoi(SecondsSetting)) : 600;
	const std::string SecondsText = std::to_string(Seconds);
	const std::string ParseFailed = "Parse received data failed. Please check the server version.";

	FLineCounter Lines;
	FLiveLinkClient Client;
	const int64 ResidentAtStart = ResidentBytes();
	const int64 HeapAtStart = HeapInUseBytes();
	const int32 NamesAtStart = FName::GetNameTableSize();

	FEmulatorProcess TcpEmulator({"--tcp-listen", "127.0.0.1:0", "--wait-clients", "1", "--synthetic", std::to_string(Performers), "--rate", Rate,
		"--seconds", SecondsText, "--displacement", "--reference", "--split-writes", "--fault-marker", "0.002", "--seed", "12"});
	ASSERT_TRUE(TcpEmulator.IsRunning());
	ASSERT_TRUE(OstrelTest::WaitForCondition([&]() { return TcpEmulator.Find("Listening on [0-9.]+:([0-9]+)") > 0; }, 10.0));
	const int64 TcpPort = TcpEmulator.Find("Listening on [0-9.]+:([0-9]+)");
	const uint16_t UdpPort = OstrelTest::FindFreeUdpPort();

	const TSharedPtr<FOstrelLiveLinkSource> UdpSource =
		ParseConnectionString(FString::Printf(TEXT("127.0.0.1:%d, 1, 127.0.0.1:%d"), int32(UdpPort), int32(TcpPort)));
	const TSharedPtr<FOstrelLiveLinkSource> TcpSource =
		ParseConnectionString(FString::Printf(TEXT("127.0.0.1:%d, 0, 127.0.0.1:%d"), int32(UdpPort), int32(TcpPort)));
	const FGuid UdpGuid = Client.AddSource(UdpSource);
	const FGuid TcpGuid = Client.AddSource(TcpSource);
	ASSERT_TRUE(UdpSource->IsSourceStillValid());

	FEmulatorProcess UdpEmulator({"--udp", "127.0.0.1:" + std::to_string(UdpPort), "--synthetic", std::to_string(Performers), "--rate", Rate,
		"--seconds", SecondsText, "--fault-truncate", "0.0005", "--fault-oversize", "0.0005", "--fault-foreign", "0.0005", "--fault-datacount",
		"0.0005", "--fault-marker", "0.0005", "--seed", "11"});
	ASSERT_TRUE(UdpEmulator.IsRunning());

	// The game thread: ticks the client and evaluates a subject as an animated mesh would, and samples memory.
	const auto Start = std::chrono::steady_clock::now();
	const double WarmUpSeconds = std::min(10.0, Seconds * 0.1);
	int64 ResidentAfterWarmUp = 0;
	int64 HeapAfterWarmUp = 0;
	int64 ResidentPeak = 0;
	auto NextSample = Start;
	int UdpStatus = -1;
	int TcpStatus = -1;
	int64 Evaluations = 0;
	while (!(UdpEmulator.HasExited(UdpStatus) && TcpEmulator.HasExited(TcpStatus)))
	{
		const auto Now = std::chrono::steady_clock::now();
		const double Elapsed = std::chrono::duration<double>(Now - Start).count();
		ASSERT_LT(Elapsed, Seconds * 1.5 + 60.0) << "the emulators did not end:\n" << UdpEmulator.GetOutput() << TcpEmulator.GetOutput();
		Client.Tick();
		FLiveLinkSubjectFrameData Frame;
		Evaluations += Client.EvaluateFrame_AnyThread(FName(TEXT("Performer1")), ULiveLinkAnimationRole::StaticClass(), Frame) ? 1 : 0;
		if (Now >= NextSample)
		{
			const int64 Resident = ResidentBytes();
			ResidentPeak = std::max(ResidentPeak, Resident);
			if (ResidentAfterWarmUp == 0 && Elapsed >= WarmUpSeconds)
			{
				ResidentAfterWarmUp = Resident;
				HeapAfterWarmUp = HeapInUseBytes();
			}
			NextSample += std::chrono::seconds(1);
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	EXPECT_EQ(UdpStatus, 0) << UdpEmulator.GetOutput();
	EXPECT_EQ(TcpStatus, 0) << TcpEmulator.GetOutput();
	const int64 UdpSent = UdpEmulator.Find("packets: ([0-9]+)");
	const int64 TcpSent = TcpEmulator.Find("packets: ([0-9]+)");
	const int64 TcpSkipped = std::max<int64>(0, TcpEmulator.Find("([0-9]+) packet sends skipped"));
	const int64 UdpFaults = std::max<int64>(0, UdpEmulator.Find("faults: [^\\n]*\\(total ([0-9]+)\\)"));
	const int64 UdpForeign = FaultCount(UdpEmulator, "foreign");
	const int64 TcpMarkers = FaultCount(TcpEmulator, "marker");
	ASSERT_GT(UdpSent, 0);
	ASSERT_GT(TcpSent, 0);

	// Every datagram (a foreign one comes on top of its packet) and every packet the TCP server did not skip became
	// a frame or a refusal line, or was dropped by the UDP source's socket; once the receive threads have caught up.
	const int64 Delivered = UdpSent + UdpForeign + TcpSent - TcpSkipped;
	int64 UdpFrames = 0;
	int64 TcpFrames = 0;
	int64 Refusals = 0;
	int64 SocketDrops = 0;
	const bool bAccounted = OstrelTest::WaitForCondition(
		[&]() {
			UdpFrames = FramesOf(Client, UdpGuid);
			TcpFrames = FramesOf(Client, TcpGuid);
			Refusals = Lines.Count(ParseFailed);
			SocketDrops = OstrelTest::FUdpKernelCounters::ReadSocketDrops(UdpPort);
			return UdpFrames + TcpFrames + Refusals + SocketDrops == Delivered;
		},
		10.0);
	const int64 ResidentAtEnd = ResidentBytes();
	const int64 HeapAtEnd = HeapInUseBytes();
	const int32 NamesAtEnd = FName::GetNameTableSize();
	ResidentPeak = std::max(ResidentPeak, ResidentAtEnd);
	const int64 UdpGood = UdpSent - (UdpFaults - UdpForeign);

	std::printf("soak: %d s, %d performers at %s Hz per transport\n", Seconds, Performers, Rate);
	std::printf("  resident memory: %.1f MiB at start, %.1f MiB after %.0f s, %.1f MiB at the end, peak %.1f MiB\n", Megabytes(ResidentAtStart),
		Megabytes(ResidentAfterWarmUp), WarmUpSeconds, Megabytes(ResidentAtEnd), Megabytes(ResidentPeak));
	std::printf("  heap in use: %.2f MiB at start, %.2f MiB after %.0f s, %.2f MiB at the end\n", Megabytes(HeapAtStart),
		Megabytes(HeapAfterWarmUp), WarmUpSeconds, Megabytes(HeapAtEnd));
	// Names are never removed, so the table must not grow with refused packets: only accepted headers make names.
	std::printf("  name table: %d names at start, %d at the end\n", NamesAtStart, NamesAtEnd);
	std::printf("  udp: %lld packets sent, %lld faults injected (%lld foreign datagrams), %lld good packets, %lld frames, %lld datagrams "
				"dropped by the socket\n",
		(long long)UdpSent, (long long)UdpFaults, (long long)UdpForeign, (long long)UdpGood, (long long)UdpFrames, (long long)SocketDrops);
	std::printf("  tcp: %lld packets sent, %lld skipped for a full send buffer, %lld marker faults, %lld frames\n", (long long)TcpSent,
		(long long)TcpSkipped, (long long)TcpMarkers, (long long)TcpFrames);
	std::printf("  refusal lines: %lld, faults injected on both: %lld; client drops: %lld; evaluations: %lld\n", (long long)Refusals,
		(long long)(UdpFaults + TcpMarkers), (long long)Client.GetDroppedFrameCount(), (long long)Evaluations);
	for (const auto& Entry : Lines.All())
	{
		std::printf("  log: %lld x \"%s\"\n", (long long)Entry.second, Entry.first.c_str());
	}

	EXPECT_TRUE(bAccounted) << "delivered " << Delivered << ", accounted for " << UdpFrames + TcpFrames + Refusals + SocketDrops;
	EXPECT_LE(UdpFrames, UdpGood);
	EXPECT_LE(TcpFrames, TcpSent - TcpMarkers);
	EXPECT_GE(TcpFrames, TcpSent - TcpMarkers - TcpSkipped) << "the stream loses nothing but what the server skipped";
	EXPECT_LE(Refusals, UdpFaults + TcpMarkers);
	EXPECT_EQ(Client.GetDroppedFrameCount(), 0);
	EXPECT_TRUE(UdpSource->IsSourceStillValid());
	// The frame buffers are bounded (32 subjects of 10 frames); what is left of growth is allocator noise and the
	// names that refused packets leave in the name table. A sanitizer's own bookkeeping grows on its own, so there
	// the figures are only reported.
	if (!bSanitized)
	{
		EXPECT_LT(ResidentAtEnd - ResidentAfterWarmUp, int64(32) * 1024 * 1024);
	}

	Client.RemoveSource(UdpGuid);
	Client.RemoveSource(TcpGuid);
}
