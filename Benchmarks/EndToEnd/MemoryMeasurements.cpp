#include "Measurements.h"

#include "PacketParser.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace OstrelEndToEnd
{
	namespace
	{
		constexpr int32 MemorySources = 32;
		constexpr int32 MemorySubjects = 256;

		/** Resident memory of the process in bytes, after the C library has handed its free pages back. */
		int64 ResidentBytes()
		{
			malloc_trim(0);
			std::ifstream Statm("/proc/self/statm");
			int64 Pages = 0;
			int64 Resident = 0;
			Statm >> Pages >> Resident;
			return Resident * int64(sysconf(_SC_PAGESIZE));
		}

		/** Threads of this process other than the caller that are not blocked in the kernel right now. */
		int32 CountRunnableOtherThreads()
		{
			const std::string Self = std::to_string(long(syscall(SYS_gettid)));
			int32 Runnable = 0;
			DIR* Tasks = opendir("/proc/self/task");
			if (Tasks == nullptr)
			{
				return 0;
			}
			while (const dirent* Entry = readdir(Tasks))
			{
				const std::string Name = Entry->d_name;
				if (Name == "." || Name == ".." || Name == Self)
				{
					continue;
				}
				std::ifstream Stat("/proc/self/task/" + Name + "/stat");
				std::string Line;
				std::getline(Stat, Line);
				// The state follows the parenthesised thread name, which may itself contain spaces.
				const size_t Close = Line.rfind(')');
				if (Close != std::string::npos && Close + 2 < Line.size() && Line[Close + 2] == 'R')
				{
					++Runnable;
				}
			}
			closedir(Tasks);
			return Runnable;
		}

		/** Waits until every other thread has reached a blocking wait, or TimeoutSeconds have passed. */
		void WaitForOtherThreadsToBlock(double TimeoutSeconds)
		{
			const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
			while (CountRunnableOtherThreads() > 0 && std::chrono::steady_clock::now() < Deadline)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
		}

		/**
		 * Runs Measure in a child process and gives back the number it returns, or false when the child failed. Memory
		 * is measured there because this process keeps what earlier runs freed for reuse (thread stacks that the C
		 * library caches, heap pages), which would hide the memory a new source takes. The runner has started no
		 * thread of its own when the memory measurements run, so the child inherits no lock held by another thread.
		 */
		template <typename FMeasure>
		bool MeasureInChild(FMeasure&& Measure, double& OutValue)
		{
			int Pipe[2];
			if (pipe(Pipe) != 0)
			{
				return false;
			}
			const pid_t Child = fork();
			if (Child == 0)
			{
				close(Pipe[0]);
				const double Value = Measure();
				const bool bWritten = write(Pipe[1], &Value, sizeof(Value)) == ssize_t(sizeof(Value));
				// No destructors and no stdio flush: the parent owns every buffer that the child inherited.
				_exit(bWritten ? 0 : 1);
			}
			close(Pipe[1]);
			bool bRead = false;
			if (Child > 0)
			{
				bRead = read(Pipe[0], &OutValue, sizeof(OutValue)) == ssize_t(sizeof(OutValue));
				int Status = 0;
				waitpid(Child, &Status, 0);
				bRead = bRead && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
			}
			close(Pipe[0]);
			return bRead;
		}

		double BytesPerStartedSource()
		{
			FLiveLinkClient Client;
			const int64 Before = ResidentBytes();
			std::vector<TSharedPtr<FOstrelLiveLinkSource>> Started;
			for (int32 Index = 0; Index < MemorySources; ++Index)
			{
				const FIPv4Endpoint AnyLoopbackPort(FIPv4Address::InternalLoopback, 0);
				Started.push_back(MakeShared<FOstrelLiveLinkSource>(AnyLoopbackPort, true, AnyLoopbackPort));
				Client.AddSource(Started.back());
			}
			// A receive thread's stack counts once the thread has reached its first wait.
			WaitForOtherThreadsToBlock(2.0);
			return double(ResidentBytes() - Before) / MemorySources;
		}

		double BytesPerFullSubject()
		{
			FLiveLinkClient Client;
			const FIPv4Endpoint AnyLoopbackPort(FIPv4Address::InternalLoopback, 0);
			TSharedPtr<FOstrelLiveLinkSource> Source =
			    MakeShared<FOstrelLiveLinkSource>(AnyLoopbackPort, true, AnyLoopbackPort);
			Client.AddSource(Source);
			std::vector<FName> Names;
			for (int32 Index = 0; Index < MemorySubjects; ++Index)
			{
				Names.push_back(PerformerName(Index));
			}
			const FPoseHolder Pose;
			const int64 Before = ResidentBytes();
			for (const FName& Name : Names)
			{
				for (int32 Frame = 0; Frame <= Client.GetFrameBufferCapacity(); ++Frame)
				{
					FLiveLinkFrameDataStruct FrameData(FLiveLinkAnimationFrameData::StaticStruct());
					Pose.FillFrameData(FrameData);
					Source->PushFrameData(Name, FrameData);
				}
			}
			return double(ResidentBytes() - Before) / MemorySubjects;
		}
	} // namespace

	FOutcome MeasureMemoryPerSource()
	{
		double Bytes = 0.0;
		if (!MeasureInChild(BytesPerStartedSource, Bytes))
		{
			return FOutcome::Failure("the measuring process failed");
		}
		FOutcome Outcome;
		Outcome.Figures["bytes_per_source"] = Bytes;
		return Outcome;
	}

	FOutcome MeasureMemoryPerSubject()
	{
		double Bytes = 0.0;
		if (!MeasureInChild(BytesPerFullSubject, Bytes))
		{
			return FOutcome::Failure("the measuring process failed");
		}
		FOutcome Outcome;
		Outcome.Figures["bytes_per_subject"] = Bytes;
		Outcome.Figures["frames_buffered"] = FLiveLinkClient::DefaultFrameBufferCapacity;
		return Outcome;
	}
} // namespace OstrelEndToEnd
