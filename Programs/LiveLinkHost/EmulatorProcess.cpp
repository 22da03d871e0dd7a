/*
 * Runs a child program and hands its merged output and errors to the caller as whole lines, polled
 * rather than waited for. Start makes the pipe and spawns, ReadLines drains the pipe through
 * Pending, and IsRunning and Stop collect the exit status through Reap. Output and exit are
 * tracked apart: OutputFd stays open after the process ends, so its last lines can still be read.
 */
#include "EmulatorProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

FEmulatorProcess::~FEmulatorProcess()
{
	// Stopping comes first, so the child can still write to the pipe while it shuts down.
	Stop();
	if (OutputFd >= 0)
	{
		close(OutputFd);
	}
}

bool FEmulatorProcess::Start(const std::string& Program, const std::vector<std::string>& Arguments, std::string& OutError)
{
	if (access(Program.c_str(), X_OK) != 0)
	{
		OutError = "cannot run '" + Program + "': " + std::strerror(errno);
		return false;
	}
	int Pipe[2];
	// Close-on-exec keeps both pipe ends out of the child; the copies dup2 makes on 1 and 2 do not
	// inherit the flag and survive.
	if (pipe2(Pipe, O_CLOEXEC) != 0)
	{
		OutError = std::string("cannot make a pipe: ") + std::strerror(errno);
		return false;
	}
	posix_spawn_file_actions_t Actions;
	posix_spawn_file_actions_init(&Actions);
	posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
	posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 2);
	std::vector<std::string> All = {Program};
	All.insert(All.end(), Arguments.begin(), Arguments.end());
	std::vector<char*> Argv;
	// All is complete by now, so the pointers into its strings stay valid until the spawn.
	for (std::string& Argument : All)
	{
		Argv.push_back(&Argument[0]);
	}
	Argv.push_back(nullptr);
	const int Result = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
	posix_spawn_file_actions_destroy(&Actions);
	// With the parent's write end left open, read would never report the end of the output.
	close(Pipe[1]);
	if (Result != 0)
	{
		close(Pipe[0]);
		Pid = -1;
		// posix_spawn returns the error number itself, so errno is not used here.
		OutError = "cannot start '" + Program + "': " + std::strerror(Result);
		return false;
	}
	OutputFd = Pipe[0];
	fcntl(OutputFd, F_SETFL, fcntl(OutputFd, F_GETFL) | O_NONBLOCK);
	return true;
}

std::vector<std::string> FEmulatorProcess::ReadLines()
{
	std::vector<std::string> Lines;
	if (OutputFd < 0)
	{
		return Lines;
	}
	char Buffer[4096];
	for (;;)
	{
		const ssize_t Count = read(OutputFd, Buffer, sizeof(Buffer));
		if (Count > 0)
		{
			Pending.append(Buffer, size_t(Count));
			continue;
		}
		if (Count == 0)
		{
			// The process closed its output: whatever is left is its last line.
			close(OutputFd);
			OutputFd = -1;
			if (!Pending.empty())
			{
				Pending += '\n';
			}
		}
		break;
	}
	size_t Start = 0;
	for (size_t End = Pending.find('\n'); End != std::string::npos; End = Pending.find('\n', Start))
	{
		Lines.push_back(Pending.substr(Start, End - Start));
		Start = End + 1;
	}
	// An unfinished line waits for the next call: "ab\ncd" returns "ab" and keeps "cd", and a
	// later "ef\n" completes "cdef".
	Pending.erase(0, Start);
	return Lines;
}

void FEmulatorProcess::Reap(int Status)
{
	// Once waited for, the number may be reused by the system, so it must not be signalled again.
	Pid = -1;
	ExitDescription = WIFEXITED(Status) ? "exit status " + std::to_string(WEXITSTATUS(Status))
		: WIFSIGNALED(Status)           ? "killed by signal " + std::to_string(WTERMSIG(Status))
		                                : "ended";
}

bool FEmulatorProcess::IsRunning()
{
	if (Pid <= 0)
	{
		return false;
	}
	int Status = 0;
	if (waitpid(Pid, &Status, WNOHANG) == Pid)
	{
		Reap(Status);
		return false;
	}
	return true;
}

void FEmulatorProcess::Stop(double TimeoutSeconds)
{
	if (!IsRunning())
	{
		return;
	}
	kill(Pid, SIGTERM);
	const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
	while (std::chrono::steady_clock::now() < Deadline)
	{
		if (!IsRunning())
		{
			return;
		}
		poll(nullptr, 0, 10);
	}
	kill(Pid, SIGKILL);
	int Status = 0;
	// SIGKILL cannot be caught, so this wait blocks only until the system has ended the process.
	waitpid(Pid, &Status, 0);
	Reap(Status);
}
