/*
 * Turns command-line arguments into runner options and prints the help, both from one table of
 * rules. The parser splits each argument into a name and perhaps a value, finds the rule by name
 * and calls its function, which checks the value and stores it. An error text travels back as a
 * string, where empty means success, and the first error ends parsing. Options applied before an
 * error keep their new values.
 */
#include "RunnerOptions.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace OstrelEndToEnd
{
	namespace
	{
		/** One option: its name, the name of its value (null for a switch), its help and what it sets. */
		struct FOptionRule
		{
			const char* Name;
			const char* ValueName;
			const char* Help;
			/** Applies Value; returns an error message, empty on success. */
			std::string (*Apply)(FRunnerOptions& Options, const std::string& Value);
		};

		// An empty part between commas is kept, one after a final comma is not: "1,,4" gives "1",
		// "" and "4", while "1,4," gives "1" and "4". Empty text gives no parts.
		std::vector<std::string> SplitCommas(const std::string& Text)
		{
			std::vector<std::string> Parts;
			std::stringstream Stream(Text);
			std::string Part;
			while (std::getline(Stream, Part, ','))
			{
				Parts.push_back(Part);
			}
			return Parts;
		}

		/** A whole number from Min to Max, or false. */
		bool ParseCount(const std::string& Text, int Min, int Max, int& Out)
		{
			char* End = nullptr;
			// Empty text never reaches strtol, so End stays null; the test below checks for empty
			// text before it reads through End.
			const long Value = Text.empty() ? 0 : std::strtol(Text.c_str(), &End, 10);
			// End must have reached the terminator, so "5x" fails. A number too large for long
			// comes back as the largest or smallest long and fails the range test, which also
			// makes the cast to int lossless.
			if (Text.empty() || *End != '\0' || Value < Min || Value > Max)
			{
				return false;
			}
			Out = int(Value);
			return true;
		}

		std::string ApplyRepetitions(FRunnerOptions& Options, const std::string& Value)
		{
			return ParseCount(Value, 1, 1000, Options.Repetitions)
			           ? ""
			           : "--repetitions needs a whole number from 1 to 1000, not '" + Value + "'";
		}

		std::string ApplyPerformers(FRunnerOptions& Options, const std::string& Value)
		{
			// The list replaces the defaults instead of adding to them, and a repeated option
			// replaces the earlier list. Duplicates and order are kept: "4,4" measures 4 twice.
			Options.Performers.clear();
			for (const std::string& Part : SplitCommas(Value))
			{
				int Count = 0;
				if (!ParseCount(Part, 1, 256, Count))
				{
					return "--performers needs whole numbers from 1 to 256 separated by commas, not '" + Value + "'";
				}
				Options.Performers.push_back(Count);
			}
			return Options.Performers.empty() ? "--performers needs at least one number" : "";
		}

		std::string ApplyOnly(FRunnerOptions& Options, const std::string& Value)
		{
			for (const std::string& Part : SplitCommas(Value))
			{
				bool bKnown = false;
				for (const std::string& Group : MeasurementGroups())
				{
					bKnown = bKnown || Group == Part;
				}
				if (!bKnown)
				{
					return "--only does not know '" + Part + "' (see --help)";
				}
				// Groups add up over repeated options, so "--only cpu --only stop" selects both;
				// the set drops duplicates.
				Options.Only.insert(Part);
			}
			return "";
		}

		const std::vector<FOptionRule>& Rules()
		{
			// The table is built once and never changed, so the parser can keep a pointer to a
			// rule. Its order is the order of the help. The defaults and group names in the help
			// are plain text and must be kept in step with FRunnerOptions and MeasurementGroups.
			static const std::vector<FOptionRule> Table = {
			    {"--repetitions", "N", "runs of each measurement; figures are medians over them (default 3)",
			     ApplyRepetitions},
			    {"--performers", "LIST", "performer counts of the rate and CPU measurements (default 1,4,16,64)",
			     ApplyPerformers},
			    {"--only", "LIST",
			     "run only these groups, separated by commas: memory, udp-rate, tcp-rate, latency, stop, cpu",
			     ApplyOnly},
			    {"--output", "FILE", "write every run's figures as JSON to FILE, for scripts/benchmark_report.py",
			     [](FRunnerOptions& Options, const std::string& Value)
			     {
				     Options.OutputPath = Value;
				     return std::string();
			     }},
			    {"--samples-dir", "DIR",
			     "append every latency sample (microseconds, one a line) to DIR/latency_<transport>_<receiver>.txt",
			     [](FRunnerOptions& Options, const std::string& Value)
			     {
				     Options.SamplesDir = Value;
				     return std::string();
			     }},
			    {"--help", nullptr, "print this help and exit",
			     [](FRunnerOptions& Options, const std::string&)
			     {
				     Options.bHelp = true;
				     return std::string();
			     }},
			};
			return Table;
		}
	} // namespace

	const std::vector<std::string>& MeasurementGroups()
	{
		static const std::vector<std::string> Groups = {"memory", "udp-rate", "tcp-rate", "latency", "stop", "cpu"};
		return Groups;
	}

	bool ParseRunnerOptions(const std::vector<std::string>& Arguments, FRunnerOptions& OutOptions,
	                        std::string& OutError)
	{
		for (size_t Index = 0; Index < Arguments.size(); ++Index)
		{
			const std::string& Argument = Arguments[Index];
			const size_t Equals = Argument.find('=');
			// Without an equals sign, Equals is npos and substr returns the whole argument. Only
			// the first one splits, so "--output=a=b" has the value "a=b".
			const std::string Name = Argument.substr(0, Equals);
			const FOptionRule* Rule = nullptr;
			for (const FOptionRule& Candidate : Rules())
			{
				Rule = Name == Candidate.Name ? &Candidate : Rule;
			}
			if (Rule == nullptr)
			{
				OutError = "unknown option '" + Argument + "' (see --help)";
				return false;
			}
			std::string Value;
			if (Rule->ValueName != nullptr && Equals != std::string::npos)
			{
				Value = Argument.substr(Equals + 1);
			}
			else if (Rule->ValueName != nullptr && Index + 1 < Arguments.size())
			{
				// The next argument is consumed whatever it looks like, even when it begins with
				// dashes. "--output=" does not come here: its value is empty.
				Value = Arguments[++Index];
			}
			else if (Rule->ValueName != nullptr || Equals != std::string::npos)
			{
				// Two cases end here: an option with a value that is the last argument, and a
				// switch written with an equals sign, such as "--help=1". A plain switch passes
				// all three branches and is applied with an empty value.
				OutError = Rule->ValueName != nullptr ? Name + " needs a value (" + Rule->ValueName + ")"
				                                      : Name + " takes no value";
				return false;
			}
			OutError = Rule->Apply(OutOptions, Value);
			if (!OutError.empty())
			{
				return false;
			}
		}
		return true;
	}

	std::string RunnerUsage(const std::string& Program)
	{
		std::string Text =
		    "Usage: " + Program +
		    " [options]\n\n"
		    "Measures the plug-in end to end on loopback, each figure beside a bare socket loop on the same traffic:\n"
		    "memory per source and subject, sustained UDP and TCP rates, latency, stop time under a flood and CPU per\n"
		    "performer. Progress goes to standard error, a summary of medians to standard output.\n\nOptions:\n";
		for (const FOptionRule& Rule : Rules())
		{
			std::string Left =
			    std::string("  ") + Rule.Name + (Rule.ValueName != nullptr ? std::string(" ") + Rule.ValueName : "");
			// Pads the left column to 22 characters but leaves at least two spaces before the
			// help. "  --samples-dir DIR" has 19 characters and grows to 22; one of 30 would grow
			// to 32.
			Left.resize(std::max<size_t>(Left.size() + 2, 22), ' ');
			Text += Left + Rule.Help + "\n";
		}
		return Text;
	}
} // namespace OstrelEndToEnd
