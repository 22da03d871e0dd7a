// The end-to-end runner's command line: one table of options that both parses the arguments and prints --help.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace OstrelEndToEnd
{
	struct FRunnerOptions
	{
		/** Runs of each measurement; every figure reported is the median over them. */
		int Repetitions = 3;
		/** Performer counts of the rate and CPU measurements. */
		std::vector<int> Performers = {1, 4, 16, 64};
		/** The measurement groups to run ("memory", "udp-rate", ...); all when empty. */
		std::set<std::string> Only;
		/** Where the figures are written as JSON; nowhere when empty. */
		std::string OutputPath;
		/** Where latency samples are appended, one file per transport and receiver; nowhere when empty. */
		std::string SamplesDir;
		bool bHelp = false;

		bool Runs(const std::string& Group) const { return Only.empty() || Only.count(Group) != 0; }
	};

	/** The measurement groups --only accepts, in the order they run. */
	const std::vector<std::string>& MeasurementGroups();

	/** Parses Arguments (without the program name); on failure returns false with the reason in OutError. */
	bool ParseRunnerOptions(const std::vector<std::string>& Arguments, FRunnerOptions& OutOptions,
	                        std::string& OutError);

	/** The --help text, from the same table the parser reads. */
	std::string RunnerUsage(const std::string& Program);
} // namespace OstrelEndToEnd
