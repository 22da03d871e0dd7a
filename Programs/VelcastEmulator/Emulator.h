#pragma once

#include "EmulatorOptions.h"

#include <csignal>
#include <ostream>

namespace VelcastEmulator
{
	/**
	 * Plays the capture server for a set of options: loads the takes, opens the sockets, sends one packet per
	 * performer per tick at the chosen rate, and reports. Single-threaded.
	 */
	class FEmulator
	{
	public:
		explicit FEmulator(const FEmulatorOptions& Options);

		/**
		 * Runs until the takes, --seconds or --count end, or until *StopRequested becomes non-zero (set it from a
		 * signal handler). Progress goes to Out, one line per event and per second, then a summary; warnings and
		 * errors go to Err. Returns the exit status: 0 done, 1 network failure, 2 unreadable or malformed input.
		 */
		int Run(std::ostream& Out, std::ostream& Err, const volatile std::sig_atomic_t* StopRequested);

	private:
		FEmulatorOptions Options;
	};
}
