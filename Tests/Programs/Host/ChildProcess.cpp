/*
 * Spawns a program with its three standard streams on pipes and lets a test wait for what it
 * prints or does. The waits read through Pump, which appends arriving bytes to Out and Err and
 * sets a descriptor to -1 once its stream has ended. WaitForLine keeps its place in Out with
 * NextLine, while CountLines scans Out from the start. Wait drains both streams before it asks for
 * the exit status, so a child with much output does not block on a full pipe.
 */
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using FClock = std::chrono::steady_clock;

FChildProcess::FChildProcess(const std::string& Program, const std::vector<std::string>& Arguments)
{
	int OutPipe[2];
	int ErrPipe[2];
	int InPipe[2];
	// O_CLOEXEC closes these descriptors in the child at exec, while the dup2 copies at 0, 1 and 2
	// stay open. Otherwise the child would hold a write end of its own input and never see it end.
	EXPECT_EQ(pipe2(OutPipe, O_CLOEXEC), 0);
	EXPECT_EQ(pipe2(ErrPipe, O_CLOEXEC), 0);
	EXPECT_EQ(pipe2(InPipe, O_CLOEXEC), 0);
	posix_spawn_file_actions_t Actions;
	posix_spawn_file_actions_init(&Actions);
	posix_spawn_file_actions_adddup2(&Actions, InPipe[0], 0);
	posix_spawn_file_actions_adddup2(&Actions, OutPipe[1], 1);
	posix_spawn_file_actions_adddup2(&Actions, ErrPipe[1], 2);
	std::vector<std::string> All = {Program};
	All.insert(All.end(), Arguments.begin(), Arguments.end());
	std::vector<char*> Argv;
	for (std::string& Argument : All)
	{
		Argv.push_back(&Argument[0]);
	}
	Argv.push_back(nullptr);
	EXPECT_EQ(posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ), 0) << Program;
	posix_spawn_file_actions_destroy(&Actions);
	// As long as the parent held a write end, read would not report the end of the stream and Pump
	// would not return false.
	close(OutPipe[1]);
	close(ErrPipe[1]);
	close(InPipe[0]);
	OutFd = OutPipe[0];
	ErrFd = ErrPipe[0];
	InFd = InPipe[1];
}

FChildProcess::~FChildProcess()
{
	// Wait sets Pid to -1 once it has reaped the child, so a number the system may have reused is
	// not signalled here.
	if (Pid > 0)
	{
		kill(Pid, SIGKILL);
		waitpid(Pid, nullptr, 0);
	}
	CloseInput();
	close(OutFd);
	close(ErrFd);
}

bool FChildProcess::Pump(FClock::time_point Deadline)
{
	// poll skips negative descriptors, so a stream that has ended can keep its slot.
	pollfd Descriptors[2] = {{OutFd, POLLIN, 0}, {ErrFd, POLLIN, 0}};
	if (OutFd < 0 && ErrFd < 0)
	{
		return false;
	}
	const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - FClock::now()).count();
	// A negative timeout would mean no limit, hence the clamp: 5000 ms left polls for 100, a
	// passed deadline for 0. A timeout returns true because the streams may still deliver.
	if (poll(Descriptors, 2, int(std::max<long long>(0, std::min<long long>(Left, 100)))) <= 0)
	{
		return true;
	}
	int* Fds[2] = {&OutFd, &ErrFd};
	std::string* Targets[2] = {&Out, &Err};
	for (int Index = 0; Index < 2; ++Index)
	{
		if (*Fds[Index] >= 0 && (Descriptors[Index].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
		{
			char Buffer[65536];
			const ssize_t Count = read(*Fds[Index], Buffer, sizeof(Buffer));
			if (Count > 0)
			{
				Targets[Index]->append(Buffer, size_t(Count));
			}
			else
			{
				close(*Fds[Index]);
				*Fds[Index] = -1;
			}
		}
	}
	return true;
}

bool FChildProcess::WaitForLine(const std::function<bool(const std::string&)>& Predicate, std::string& OutLine,
	FClock::duration Patience)
{
	const FClock::time_point Deadline = FClock::now() + Patience;
	for (;;)
	{
		// Buffered lines are tested before the deadline is. After "ab\ncd" the predicate sees "ab"
		// and NextLine becomes 3; "cd" waits for its newline.
		for (size_t End = Out.find('\n', NextLine); End != std::string::npos; End = Out.find('\n', NextLine))
		{
			const std::string Line = Out.substr(NextLine, End - NextLine);
			NextLine = End + 1;
			if (Predicate(Line))
			{
				OutLine = Line;
				return true;
			}
		}
		if (FClock::now() >= Deadline || !Pump(Deadline))
		{
			return false;
		}
	}
}

bool FChildProcess::WaitForText(const std::string& Text, FClock::duration Patience)
{
	std::string Line;
	return WaitForLine([&Text](const std::string& Candidate) { return Candidate.find(Text) != std::string::npos; }, Line, Patience);
}

bool FChildProcess::WaitUntil(const std::function<bool()>& Condition, FClock::duration Patience)
{
	const FClock::time_point Deadline = FClock::now() + Patience;
	while (!Condition())
	{
		if (FClock::now() >= Deadline)
		{
			return false;
		}
		if (!Pump(Deadline))
		{
			// Output has ended; the condition may still come true (a file written by the child, say).
			pollfd None{};
			poll(&None, 0, 10);
		}
	}
	return true;
}

void FChildProcess::WriteInput(const std::string& Text)
{
	ASSERT_GE(InFd, 0);
	ASSERT_EQ(write(InFd, Text.data(), Text.size()), ssize_t(Text.size()));
}

void FChildProcess::CloseInput()
{
	if (InFd >= 0)
	{
		close(InFd);
		InFd = -1;
	}
}

void FChildProcess::Signal(int Number)
{
	if (Pid > 0)
	{
		kill(Pid, Number);
	}
}

int FChildProcess::Wait(FClock::duration Patience)
{
	const FClock::time_point Deadline = FClock::now() + Patience;
	while (FClock::now() < Deadline && Pump(Deadline))
	{
	}
	// A child can close its outputs before it exits, so the exit is polled for separately, every
	// 10 ms.
	while (FClock::now() < Deadline)
	{
		int Status = 0;
		if (waitpid(Pid, &Status, WNOHANG) == Pid)
		{
			Pid = -1;
			return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
		}
		pollfd None{};
		poll(&None, 0, 10);
	}
	return -1;
}

int FChildProcess::CountLines(const std::string& Text) const
{
	int Count = 0;
	size_t Start = 0;
	for (size_t End = Out.find('\n'); End != std::string::npos; End = Out.find('\n', Start))
	{
		if (Out.substr(Start, End - Start).find(Text) != std::string::npos)
		{
			++Count;
		}
		Start = End + 1;
	}
	return Count;
}
