#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

/** How long a wait on a child process lasts, by default, before it gives up. */
constexpr std::chrono::seconds ChildPatience{30};

/** Where a child process's standard error goes. */
enum class EChildErrors
{
	/** Read apart from standard output (GetErrors). */
	Separate,
	/** Into the same pipe as standard output, in the order the child writes them. */
	MergedWithOutput,
};

/**
 * A program run as a child process: its standard output and error read through pipes, its standard input a pipe the
 * caller may write to. The host's demo runs the capture-server emulator this way, and the tests run the programs.
 * Reading never blocks beyond the deadline a call is given. One thread at a time; stopped on destruction.
 */
class FChildProcess
{
public:
	FChildProcess() = default;
	/** Starts Program at once; a failure to start is reported in GetErrors, and Wait then returns -1. */
	FChildProcess(const std::string& Program, const std::vector<std::string>& Arguments);
	/** Stops the process if it still runs (see Stop). */
	~FChildProcess();

	FChildProcess(const FChildProcess&) = delete;
	FChildProcess& operator=(const FChildProcess&) = delete;

	/** Starts Program with Arguments; false with the reason in OutError. Only once per object. */
	bool Start(const std::string& Program, const std::vector<std::string>& Arguments, std::string& OutError,
		EChildErrors Errors = EChildErrors::Separate);

	/**
	 * Reads what the pipes hold without waiting and returns the whole lines of standard output not yet returned or
	 * looked at by a wait, without their line ends. Once the output has ended, a last unterminated line counts too.
	 */
	std::vector<std::string> ReadLines();

	/**
	 * Reads output until a whole line of standard output satisfies Predicate (true, the line in OutLine) or the
	 * deadline passes or the output ends (false). Lines already seen by an earlier wait are not looked at again.
	 */
	bool WaitForLine(const std::function<bool(const std::string&)>& Predicate, std::string& OutLine,
		std::chrono::steady_clock::duration Patience = ChildPatience);
	/** WaitForLine for a line that contains Text. */
	bool WaitForText(const std::string& Text, std::chrono::steady_clock::duration Patience = ChildPatience);

	/** Reads output while Condition is false, up to the deadline; returns Condition's last answer. */
	bool WaitUntil(const std::function<bool()>& Condition, std::chrono::steady_clock::duration Patience = ChildPatience);

	/** Writes Text to the child's standard input; false if it is closed or the write fails. */
	bool WriteInput(const std::string& Text);
	void CloseInput();
	void Signal(int Number);

	/** Reads both outputs to their end and waits for the exit: the exit status, or -1 on a deadline or a signal. */
	int Wait(std::chrono::steady_clock::duration Patience = ChildPatience);

	/** Whether the process still runs; once it has ended, GetExitDescription tells how. */
	bool IsRunning();

	/** "exit status N" or "killed by signal N"; empty while it runs or before it starts. */
	const std::string& GetExitDescription() const { return ExitDescription; }

	/** Asks the process to end (SIGTERM), waits up to TimeoutSeconds, then kills it (SIGKILL). */
	void Stop(double TimeoutSeconds = 3.0);

	/** Everything read so far from standard output and standard error. */
	const std::string& GetOutput() const { return Out; }
	const std::string& GetErrors() const { return Err; }
	/** Lines of standard output that contain Text. */
	int CountLines(const std::string& Text) const;

private:
	/** Reads what the pipes hold, waiting until Deadline for something; false when both have ended. */
	bool Pump(std::chrono::steady_clock::time_point Deadline);
	/** Records how the process ended from its wait status. */
	void Reap(int Status);

	pid_t Pid = -1;
	int OutFd = -1;
	int ErrFd = -1;
	int InFd = -1;
	std::string Out;
	std::string Err;
	size_t NextLine = 0;
	std::string ExitDescription;
};
