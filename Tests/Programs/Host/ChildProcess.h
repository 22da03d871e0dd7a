#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

/** How long a test waits for a child process to say or do something before it gives up. */
constexpr std::chrono::seconds ChildPatience{30};

/**
 * A program run as a child process, its standard output and error read through pipes, its standard input a pipe
 * (closed at once unless the test writes to it). Killed on destruction if it still runs.
 */
class FChildProcess
{
public:
	FChildProcess(const std::string& Program, const std::vector<std::string>& Arguments);
	~FChildProcess();

	FChildProcess(const FChildProcess&) = delete;
	FChildProcess& operator=(const FChildProcess&) = delete;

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

	void WriteInput(const std::string& Text);
	void CloseInput();
	void Signal(int Number);

	/** Reads both outputs to their end and waits for the exit: the exit status, or -1 on a deadline or a signal. */
	int Wait(std::chrono::steady_clock::duration Patience = ChildPatience);

	/** Everything read so far from standard output and standard error. */
	const std::string& GetOutput() const { return Out; }
	const std::string& GetErrors() const { return Err; }
	/** Lines of standard output that contain Text. */
	int CountLines(const std::string& Text) const;

private:
	/** Reads what the pipes hold, waiting until Deadline for something; false when both have ended. */
	bool Pump(std::chrono::steady_clock::time_point Deadline);

	pid_t Pid = -1;
	int OutFd = -1;
	int ErrFd = -1;
	int InFd = -1;
	std::string Out;
	std::string Err;
	size_t NextLine = 0;
};
