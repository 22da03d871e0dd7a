/*
 * Reads the command line, ends early for an error or for help, and otherwise runs the emulator,
 * whose result becomes the exit status. SIGINT and SIGTERM only raise a flag, which the emulator
 * receives by pointer.
 */
#include "Emulator.h"
#include "EmulatorOptions.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace
{
	volatile std::sig_atomic_t GStopRequested = 0;

	void HandleStopSignal(int)
	{
		GStopRequested = 1;
	}
}

int main(int ArgumentCount, char** Arguments)
{
	VelcastEmulator::FEmulatorOptions Options;
	std::string Error;
	if (!Options.Parse(std::vector<std::string>(Arguments + 1, Arguments + ArgumentCount), Error))
	{
		std::cerr << "VelcastEmulator: " << Error << "\nRun 'VelcastEmulator --help' for the options." << std::endl;
		return 2;
	}
	if (Options.bHelp)
	{
		std::cout << VelcastEmulator::FEmulatorOptions::GetHelpText();
		return 0;
	}

	// No SA_RESTART: the wait for the next tick returns at once on Ctrl-C.
	struct sigaction Action;
	std::memset(&Action, 0, sizeof(Action));
	Action.sa_handler = HandleStopSignal;
	sigemptyset(&Action.sa_mask);
	sigaction(SIGINT, &Action, nullptr);
	sigaction(SIGTERM, &Action, nullptr);
	// Otherwise writing to a connection the peer has closed would kill the process instead of
	// failing with EPIPE.
	std::signal(SIGPIPE, SIG_IGN);

	VelcastEmulator::FEmulator Emulator(Options);
	return Emulator.Run(std::cout, std::cerr, &GStopRequested);
}
