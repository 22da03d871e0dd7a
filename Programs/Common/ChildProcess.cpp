/*
 * Spawns a program with its standard streams on pipes and collects what it prints. Start creates
 * the pipes and the process; after that Pump is the one place that reads, appending to Out and
 * Err, and the waiting methods call it in a loop. ReadLines and WaitForLine share the cursor
 * NextLine into Out, so a line consumed by one is not offered by the other. Reap clears Pid once
 * the exit status is collected, which keeps later signals from reaching an unrelated process that
 * reuses the number.
 */
#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using FClock = std::chrono::steady_clock;

namespace
{
	// Setting the descriptor to -1 makes a repeated close harmless, and poll ignores negative
	// descriptors.
	void CloseFd(int& Fd)
	{
		if (Fd >= 0)
		{
			close(Fd);
			Fd = -1;
		}
	}

	void PauseBriefly()
	{
		// With no descriptors to watch, poll simply sleeps for its timeout of 10 ms.
		pollfd None{};
		poll(&None, 0, 10);
	}
}

FChildProcess::FChildProcess(const std::string& Program, const std::vector<std::string>& Arguments)
{
	std::string Error;
	if (!Start(Program, Arguments, Error))
	{
		Err = Error + "\n";
	}
}

FChildProcess::~FChildProcess()
{
	Stop();
	CloseInput();
	CloseFd(OutFd);
	CloseFd(ErrFd);
}

bool FChildProcess::Start(const std::string& Program, const std::vector<std::string>& Arguments, std::string& OutError,
	EChildErrors Errors)
{
	if (Pid > 0 || OutFd >= 0)
	{
		OutError = "a process was already started";
		return false;
	}
	int OutPipe[2];
	// With merged output these stay -1, which CloseFd skips.
	int ErrPipe[2] = {-1, -1};
	int InPipe[2];
	if (pipe2(OutPipe, O_CLOEXEC) != 0)
	{
		OutError = std::string("cannot make a pipe: ") + std::strerror(errno);
		return false;
	}
	if ((Errors == EChildErrors::Separate && pipe2(ErrPipe, O_CLOEXEC) != 0) || pipe2(InPipe, O_CLOEXEC) != 0)
	{
		OutError = std::string("cannot make a pipe: ") + std::strerror(errno);
		for (int Fd : {OutPipe[0], OutPipe[1], ErrPipe[0], ErrPipe[1]})
		{
			CloseFd(Fd);
		}
		return false;
	}
	// The pipes are close-on-exec, but the copies dup2 makes at 0, 1 and 2 are not, so the child
	// keeps just those. If it also inherited the write end of its own input, it would not see end
	// of file after CloseInput.
	posix_spawn_file_actions_t Actions;
	posix_spawn_file_actions_init(&Actions);
	posix_spawn_file_actions_adddup2(&Actions, InPipe[0], 0);
	posix_spawn_file_actions_adddup2(&Actions, OutPipe[1], 1);
	posix_spawn_file_actions_adddup2(&Actions, Errors == EChildErrors::Separate ? ErrPipe[1] : OutPipe[1], 2);
	std::vector<std::string> All = {Program};
	All.insert(All.end(), Arguments.begin(), Arguments.end());
	// These pointers refer to the strings in All, which must stay alive and unchanged until
	// posix_spawn returns.
	std::vector<char*> Argv;
	for (std::string& Argument : All)
	{
		Argv.push_back(&Argument[0]);
	}
	Argv.push_back(nullptr);
	// Program is used as a path, without a search of PATH. Failure comes back as the returned
	// error number, hence strerror(Result) below instead of errno.
	const int Result = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
	posix_spawn_file_actions_destroy(&Actions);
	// The parent must drop the child's ends: while it held a write end itself, reading would not
	// reach end of file when the child exits.
	CloseFd(OutPipe[1]);
	CloseFd(ErrPipe[1]);
	CloseFd(InPipe[0]);
	OutFd = OutPipe[0];
	ErrFd = ErrPipe[0];
	InFd = InPipe[1];
	if (Result != 0)
	{
		Pid = -1;
		CloseInput();
		CloseFd(OutFd);
		CloseFd(ErrFd);
		OutError = "cannot start '" + Program + "': " + std::strerror(Result);
		return false;
	}
	return true;
}

bool FChildProcess::Pump(FClock::time_point Deadline)
{
	if (OutFd < 0 && ErrFd < 0)
	{
		return false;
	}
	pollfd Descriptors[2] = {{OutFd, POLLIN, 0}, {ErrFd, POLLIN, 0}};
	const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - FClock::now()).count();
	// The wait is clamped to 0 to 100 ms: a passed deadline polls without waiting, and 30 s left
	// waits 100 ms. A timeout returns true as well, so true does not mean that anything was read.
	if (poll(Descriptors, 2, int(std::max<long long>(0, std::min<long long>(Left, 100)))) <= 0)
	{
		return true;
	}
	int* Fds[2] = {&OutFd, &ErrFd};
	std::string* Targets[2] = {&Out, &Err};
	for (int Index = 0; Index < 2; ++Index)
	{
		// A hang-up must lead to a read too: remaining bytes are still delivered, and then a count
		// of 0 closes the descriptor.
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
				CloseFd(*Fds[Index]);
			}
		}
	}
	return true;
}

std::vector<std::string> FChildProcess::ReadLines()
{
	// A deadline already passed makes each pump a non-blocking read; keep pumping while the pipes have more.
	for (;;)
	{
		const size_t Before = Out.size() + Err.size();
		if (!Pump(FClock::now()) || Out.size() + Err.size() == Before)
		{
			break;
		}
	}
	std::vector<std::string> Lines;
	// For "a\nb" this returns "a" and leaves NextLine at 2; "b" waits for its line end or for the
	// end of the output.
	for (size_t End = Out.find('\n', NextLine); End != std::string::npos; End = Out.find('\n', NextLine))
	{
		Lines.push_back(Out.substr(NextLine, End - NextLine));
		NextLine = End + 1;
	}
	if (OutFd < 0 && NextLine < Out.size())
	{
		Lines.push_back(Out.substr(NextLine));
		NextLine = Out.size();
	}
	return Lines;
}

bool FChildProcess::WaitForLine(const std::function<bool(const std::string&)>& Predicate, std::string& OutLine,
	FClock::duration Patience)
{
	const FClock::time_point Deadline = FClock::now() + Patience;
	for (;;)
	{
		for (size_t End = Out.find('\n', NextLine); End != std::string::npos; End = Out.find('\n', NextLine))
		{
			const std::string Line = Out.substr(NextLine, End - NextLine);
			// The cursor moves before the predicate is asked, so rejected lines are consumed and
			// the next wait starts behind a match.
			NextLine = End + 1;
			if (Predicate(Line))
			{
				OutLine = Line;
				return true;
			}
		}
		// Checked only after the buffered lines have been searched, so even a zero patience
		// examines what was already read.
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
			PauseBriefly();
		}
	}
	return true;
}

bool FChildProcess::WriteInput(const std::string& Text)
{
	return InFd >= 0 && write(InFd, Text.data(), Text.size()) == ssize_t(Text.size());
}

void FChildProcess::CloseInput()
{
	CloseFd(InFd);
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
	// Output is drained before waiting for the exit, because a child blocked on a full pipe could
	// not end.
	while (FClock::now() < Deadline && Pump(Deadline))
	{
	}
	while (Pid > 0 && FClock::now() < Deadline)
	{
		int Status = 0;
		if (waitpid(Pid, &Status, WNOHANG) == Pid)
		{
			Reap(Status);
			return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
		}
		PauseBriefly();
	}
	return -1;
}

void FChildProcess::Reap(int Status)
{
	Pid = -1;
	ExitDescription = WIFEXITED(Status) ? "exit status " + std::to_string(WEXITSTATUS(Status))
		: WIFSIGNALED(Status)           ? "killed by signal " + std::to_string(WTERMSIG(Status))
		                                : "ended";
}

bool FChildProcess::IsRunning()
{
	if (Pid <= 0)
	{
		return false;
	}
	int Status = 0;
	// Asking also collects the exit status, after which Pid is -1 and further calls return false
	// at once.
	if (waitpid(Pid, &Status, WNOHANG) == Pid)
	{
		Reap(Status);
		return false;
	}
	return true;
}

void FChildProcess::Stop(double TimeoutSeconds)
{
	if (!IsRunning())
	{
		return;
	}
	kill(Pid, SIGTERM);
	const FClock::time_point Deadline = FClock::now() + std::chrono::duration_cast<FClock::duration>(
		std::chrono::duration<double>(TimeoutSeconds));
	while (FClock::now() < Deadline)
	{
		if (!IsRunning())
		{
			return;
		}
		PauseBriefly();
	}
	// The child has not been reaped, so Pid still names it. SIGKILL cannot be caught or ignored,
	// which is why the wait below may block.
	kill(Pid, SIGKILL);
	int Status = 0;
	waitpid(Pid, &Status, 0);
	Reap(Status);
}

int FChildProcess::CountLines(const std::string& Text) const
{
	int Count = 0;
	size_t Start = 0;
	// Counting starts at the beginning of Out whatever NextLine is, and skips an unterminated last
	// line.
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
