#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

/**
 * A child process whose standard output and error are read line by line without blocking: the host's demo runs
 * the capture-server emulator this way. Its standard input is /dev/null. Game thread.
 */
class FEmulatorProcess
{
public:
	FEmulatorProcess() = default;
	/** Stops the process if it still runs. */
	~FEmulatorProcess();

	FEmulatorProcess(const FEmulatorProcess&) = delete;
	FEmulatorProcess& operator=(const FEmulatorProcess&) = delete;

	/** Starts Program with Arguments; false with the reason in OutError. */
	bool Start(const std::string& Program, const std::vector<std::string>& Arguments, std::string& OutError);

	/** The whole lines the process wrote since the last call, without their line ends. */
	std::vector<std::string> ReadLines();

	/** Whether the process still runs; once it has ended, GetExitDescription tells how. */
	bool IsRunning();

	/** "exit status N" or "killed by signal N"; empty while it runs. */
	const std::string& GetExitDescription() const { return ExitDescription; }

	/** Asks the process to end (SIGTERM), waits up to TimeoutSeconds, then kills it. */
	void Stop(double TimeoutSeconds = 3.0);

private:
	pid_t Pid = -1;
	int OutputFd = -1;
	std::string Pending;
	std::string ExitDescription;

	void Reap(int Status);
};
