/*
 * Turns the command line into options, hooks the stop signals and hands control to the host, whose
 * result becomes the exit status. The signal handler and Run share one flag: the handler sets it,
 * and Run takes a non-zero value as the request to stop.
 */
#include "HostOptions.h"
#include "LiveLinkHost.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
	volatile std::sig_atomic_t GStopRequested = 0;

	void HandleStopSignal(int)
	{
		GStopRequested = 1;
	}

	/** The directory of the running executable, from /proc; "." when it cannot be read. */
	std::string GetExecutableDirectory()
	{
		char Path[PATH_MAX];
		const ssize_t Length = readlink("/proc/self/exe", Path, sizeof(Path) - 1);
		if (Length <= 0)
		{
			return ".";
		}
		// readlink writes no terminating zero, so the string is built from the returned length.
		const std::string Executable(Path, size_t(Length));
		const size_t Slash = Executable.rfind('/');
		return Slash == std::string::npos ? std::string(".") : Executable.substr(0, Slash);
	}
}

int main(int ArgumentCount, char** Arguments)
{
	FHostOptions Options;
	std::string Error;
	if (!Options.Parse(std::vector<std::string>(Arguments + 1, Arguments + ArgumentCount), Error))
	{
		std::cerr << "LiveLinkHost: " << Error << "\nRun 'LiveLinkHost --help' for the options." << std::endl;
		return FLiveLinkHost::ExitBadInput;
	}
	if (Options.bHelp)
	{
		std::cout << FHostOptions::GetHelpText();
		return FLiveLinkHost::ExitSuccess;
	}

	// No SA_RESTART: the wait for the next tick returns at once on Ctrl-C.
	struct sigaction Action;
	std::memset(&Action, 0, sizeof(Action));
	Action.sa_handler = HandleStopSignal;
	sigemptyset(&Action.sa_mask);
	sigaction(SIGINT, &Action, nullptr);
	sigaction(SIGTERM, &Action, nullptr);
	// With SIGPIPE ignored, writing to a closed pipe or socket fails with EPIPE, which the caller
	// can report, instead of ending the process.
	std::signal(SIGPIPE, SIG_IGN);

	FLiveLinkHost Host(Options, GetExecutableDirectory());
	return Host.Run(&GStopRequested);
}
