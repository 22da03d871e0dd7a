#pragma once

#include "FaultInjector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VelcastEmulator
{
	/** One performer played from a BVH file. */
	struct FBvhPerformerOption
	{
		std::string Path;
		/** Empty: the default name "Performer<N>". */
		std::string AvatarName;
	};

	/** Everything the command line sets. */
	struct FEmulatorOptions
	{
		/** "HOST:PORT" to send datagrams to; empty for none. */
		std::string UdpTarget;
		/** "HOST:PORT" to listen on for TCP clients; empty for none. */
		std::string TcpListen;
		std::vector<FBvhPerformerOption> BvhPerformers;
		int32_t SyntheticCount = 0;
		/** The slowest and fastest rates, in Hz, of --rate and of the files' frame times alike. */
		static constexpr double MinRate = 1e-9;
		static constexpr double MaxRate = 100000.0;

		/** Packets per second per performer, MinRate to MaxRate; 0: the files' highest frame rate, or 120 without files. */
		double Rate = 0.0;
		/** Play for this many seconds, looping takes as needed; 0: not set. */
		double Seconds = 0.0;
		/** Loop the takes until stopped. */
		bool bLoop = false;
		bool bDisplacement = false;
		bool bReference = false;
		double Scale = 1.0;
		/** Stop after this many packets per performer; 0: no limit. */
		uint64_t Count = 0;
		uint32_t AvatarIdBase = 0;
		FFaultRates FaultRates{};
		bool bSplitWrites = false;
		uint64_t Seed = 1;
		/** Wait for this many TCP clients before playing. */
		int32_t WaitClients = 0;
		bool bHelp = false;

		/**
		 * Reads the arguments after the program name. Returns false with a message in OutError for an unknown
		 * option, a missing or malformed value, or a combination that cannot work.
		 */
		bool Parse(const std::vector<std::string>& Arguments, std::string& OutError);

		/** Every option name the parser accepts, as --help lists them. */
		static std::vector<std::string> GetOptionNames();

		/** Number of performers: one per BVH file plus the synthetic ones. */
		int32_t GetPerformerCount() const { return static_cast<int32_t>(BvhPerformers.size()) + SyntheticCount; }

		/** The text --help prints. */
		static std::string GetHelpText();

	private:
		/** Checks that the options read together make a run. */
		bool Validate(std::string& OutError) const;
		bool ValidateFaults(std::string& OutError) const;
		bool ValidateCombinations(std::string& OutError) const;
	};
}
