// The end-to-end runner: measures the plug-in on loopback beside a bare socket loop and writes the figures that
// scripts/benchmark_report.py turns into BENCHMARKS.md. See --help.
#include "Measurements.h"
#include "RunnerOptions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
	using namespace OstrelEndToEnd;

	/** One measurement with its parameters, named "Base/key:value/..." as the report looks it up. */
	struct FPlannedMeasurement
	{
		// Base first, then the parameters in the order given, for example
		// "UdpLosslessRate/receiver:<name>/performers:4". It is the lookup key in the JSON output.
		std::string Name;
		std::function<FOutcome()> Measure;
		/** The figures of every successful run, and the reasons of the failed ones. */
		std::vector<FOutcome> Runs;
	};

	// Appends the parameters in vector order, so Base "Rate" with {"performers", "4"} gives
	// "Rate/performers:4", and swapping two parameters would give a different name.
	std::string Named(const std::string& Base, const std::vector<std::pair<std::string, std::string>>& Parameters)
	{
		std::string Name = Base;
		for (const auto& Parameter : Parameters)
		{
			Name += "/" + Parameter.first + ":" + Parameter.second;
		}
		return Name;
	}

	// The signature shared by the UDP rate, TCP rate and CPU measurements, so that one planning
	// function serves all three.
	typedef FOutcome (*FPerformerMeasure)(EReceiver Receiver, int32 Performers);

	/** One measurement per receiver and performer count. */
	void PlanPerformerCounts(std::vector<FPlannedMeasurement>& Planned, const FRunnerOptions& Options,
	                         const std::string& Base, FPerformerMeasure Measure)
	{
		for (const EReceiver Receiver : {EReceiver::Bare, EReceiver::Plugin})
		{
			for (const int Performers : Options.Performers)
			{
				// Nothing is measured yet: the lambda runs later, from RunAll, when the loop
				// variables are gone, so it has to capture them by value.
				Planned.push_back(
				    {Named(Base, {{"receiver", ReceiverName(Receiver)}, {"performers", std::to_string(Performers)}}),
				     [Measure, Receiver, Performers] { return Measure(Receiver, Performers); },
				     {}});
			}
		}
	}

	/** Every measurement the options ask for, memory first: those fork, which is only safe before any thread starts. */
	std::vector<FPlannedMeasurement> Plan(const FRunnerOptions& Options)
	{
		std::vector<FPlannedMeasurement> Planned;
		if (Options.Runs("memory"))
		{
			Planned.push_back({"MemoryPerSource", [] { return MeasureMemoryPerSource(); }, {}});
			Planned.push_back({"MemoryPerSubject", [] { return MeasureMemoryPerSubject(); }, {}});
		}
		if (Options.Runs("udp-rate"))
		{
			PlanPerformerCounts(Planned, Options, "UdpLosslessRate", MeasureUdpLosslessRate);
		}
		if (Options.Runs("tcp-rate"))
		{
			PlanPerformerCounts(Planned, Options, "TcpSaturatedRate", MeasureTcpSaturatedRate);
		}
		for (const ETransport Transport : {ETransport::Udp, ETransport::Tcp})
		{
			for (const EReceiver Receiver : {EReceiver::Bare, EReceiver::Plugin})
			{
				if (Options.Runs("latency"))
				{
					// A local copy for the lambda to capture, so the planned measurement owns its
					// string and holds no reference to Options.
					const std::string SamplesDir = Options.SamplesDir;
					Planned.push_back(
					    {Named("Latency",
					           {{"transport", TransportName(Transport)}, {"receiver", ReceiverName(Receiver)}}),
					     [Transport, Receiver, SamplesDir] { return MeasureLatency(Transport, Receiver, SamplesDir); },
					     {}});
				}
			}
		}
		for (const ETransport Transport : {ETransport::Udp, ETransport::Tcp})
		{
			if (Options.Runs("stop"))
			{
				Planned.push_back({Named("StopUnderFlood", {{"transport", TransportName(Transport)}}),
				                   [Transport] { return MeasureStopUnderFlood(Transport); },
				                   {}});
			}
		}
		if (Options.Runs("cpu"))
		{
			PlanPerformerCounts(Planned, Options, "CpuPerPerformerAt120Hz", MeasureCpuPerPerformer);
		}
		return Planned;
	}

	// Six significant digits for the console, so 1234567 prints as 1.23457e+06. The JSON file goes
	// through JsonNumber instead and keeps full precision.
	std::string FormatNumber(double Value)
	{
		char Buffer[64];
		std::snprintf(Buffer, sizeof(Buffer), "%.6g", Value);
		return Buffer;
	}

	// The map iterates by key, so figures are printed alphabetically: lost = 0 and performers = 4
	// give "lost 0, performers 4". An empty map gives an empty string.
	std::string FormatFigures(const std::map<std::string, double>& Figures)
	{
		std::string Text;
		for (const auto& Figure : Figures)
		{
			Text += (Text.empty() ? "" : ", ") + Figure.first + " " + FormatNumber(Figure.second);
		}
		return Text;
	}

	// Takes a copy because it sorts. An odd count gives the middle value, an even count the mean
	// of the middle two: {4, 1, 3, 2} gives 2.5. Values must not be empty; Medians keeps to this
	// by creating an entry only when it has a value to add.
	double Median(std::vector<double> Values)
	{
		std::sort(Values.begin(), Values.end());
		const size_t Middle = Values.size() / 2;
		return Values.size() % 2 == 1 ? Values[Middle] : 0.5 * (Values[Middle - 1] + Values[Middle]);
	}

	/** The median of each figure over the successful runs. */
	std::map<std::string, double> Medians(const FPlannedMeasurement& Measurement)
	{
		std::map<std::string, std::vector<double>> Values;
		for (const FOutcome& Run : Measurement.Runs)
		{
			// A run built by FOutcome::Failure has no figures and so adds nothing here. If all
			// runs failed that way, the result is empty and main prints the name alone.
			for (const auto& Figure : Run.Figures)
			{
				Values[Figure.first].push_back(Figure.second);
			}
		}
		std::map<std::string, double> Result;
		for (const auto& Entry : Values)
		{
			Result[Entry.first] = Median(Entry.second);
		}
		return Result;
	}

	// Escapes quotes and backslashes and replaces control characters with spaces, so a line break
	// in an error text cannot break the JSON string.
	std::string JsonString(const std::string& Text)
	{
		std::string Quoted = "\"";
		for (const char C : Text)
		{
			if (C == '"' || C == '\\')
			{
				Quoted += '\\';
			}
			// Without the cast, a platform with signed char would see the bytes of non-ASCII UTF-8
			// text as negative, hence below 0x20, and blank them.
			Quoted += (unsigned char)C < 0x20 ? ' ' : C;
		}
		return Quoted + "\"";
	}

	std::string JsonNumber(double Value)
	{
		// JSON has no literal for NaN or infinity, so such a figure is written as null.
		if (!std::isfinite(Value))
		{
			return "null";
		}
		char Buffer[64];
		// 17 significant digits are enough to read back exactly the same double.
		std::snprintf(Buffer, sizeof(Buffer), "%.17g", Value);
		return Buffer;
	}

	std::string UtcNow()
	{
		const std::time_t Now = std::time(nullptr);
		std::tm Parts{};
		// Converts to UTC, which the literal Z in the format below promises.
		gmtime_r(&Now, &Parts);
		char Buffer[32];
		std::strftime(Buffer, sizeof(Buffer), "%Y-%m-%dT%H:%M:%SZ", &Parts);
		return Buffer;
	}

	/** {"date", "repetitions", "measurements": [{"name", "runs": [{figure: value}], "errors": [text]}]}. */
	bool WriteJson(const std::string& Path, const FRunnerOptions& Options,
	               const std::vector<FPlannedMeasurement>& Planned)
	{
		std::ostringstream Out;
		Out << "{\n  \"date\": " << JsonString(UtcNow()) << ",\n  \"repetitions\": " << Options.Repetitions
		    << ",\n  \"measurements\": [";
		for (size_t Index = 0; Index < Planned.size(); ++Index)
		{
			std::string Runs;
			std::string Errors;
			for (const FOutcome& Run : Planned[Index].Runs)
			{
				// A failed run goes to "errors" only, so "runs" can hold fewer entries than
				// "repetitions" says.
				if (!Run.bSucceeded)
				{
					Errors += (Errors.empty() ? "" : ", ") + JsonString(Run.Error);
					continue;
				}
				std::string Figures;
				for (const auto& Figure : Run.Figures)
				{
					Figures +=
					    (Figures.empty() ? "" : ", ") + JsonString(Figure.first) + ": " + JsonNumber(Figure.second);
				}
				Runs += std::string(Runs.empty() ? "" : ",") + "\n        {" + Figures + "}";
			}
			// The comma goes before each entry but the first, since JSON allows none after the
			// last.
			Out << (Index == 0 ? "" : ",") << "\n    {\"name\": " << JsonString(Planned[Index].Name) << ", \"runs\": ["
			    << Runs << (Runs.empty() ? "" : "\n      ") << "], \"errors\": [" << Errors << "]}";
		}
		Out << "\n  ]\n}\n";
		std::ofstream File(Path);
		File << Out.str();
		// A file that could not be opened leaves the stream in a failed state, which becomes false
		// here.
		return bool(File);
	}

	/** Runs every planned measurement Repetitions times, showing each run on standard error; false if any failed. */
	bool RunAll(std::vector<FPlannedMeasurement>& Planned, int Repetitions)
	{
		const size_t Total = Planned.size() * size_t(Repetitions);
		size_t Done = 0;
		bool bAllSucceeded = true;
		// All repetitions of one measurement finish before the next begins. With the loops
		// swapped, the second round of memory measurements would fork after other measurements had
		// started threads.
		for (FPlannedMeasurement& Measurement : Planned)
		{
			for (int Repetition = 1; Repetition <= Repetitions; ++Repetition)
			{
				// Progress goes to standard error, which leaves standard output to the medians.
				// Done is raised before printing, so the count starts at 1.
				std::fprintf(stderr, "[%zu/%zu] %s, run %d of %d\n", ++Done, Total, Measurement.Name.c_str(),
				             Repetition, Repetitions);
				const auto Start = std::chrono::steady_clock::now();
				FOutcome Outcome = Measurement.Measure();
				const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
				const std::string Result =
				    Outcome.bSucceeded ? FormatFigures(Outcome.Figures) : "FAILED: " + Outcome.Error;
				std::fprintf(stderr, "        %s (%.1f s)\n", Result.c_str(), Seconds);
				// A failure is remembered but does not end the loop, so the remaining measurements
				// still run.
				bAllSucceeded = bAllSucceeded && Outcome.bSucceeded;
				// The move comes last because it may empty Outcome, whose figures, error and
				// success flag are read above.
				Measurement.Runs.push_back(std::move(Outcome));
			}
		}
		return bAllSucceeded;
	}
} // namespace

// Exits with 2 for bad options, 1 when a run failed or the output could not be written, and 0
// otherwise, including for help.
int main(int ArgumentCount, char** Arguments)
{
	const std::string Program = ArgumentCount > 0 ? Arguments[0] : "EndToEndRunner";
	FRunnerOptions Options;
	std::string Error;
	if (!ParseRunnerOptions(std::vector<std::string>(Arguments + 1, Arguments + ArgumentCount), Options, Error))
	{
		std::cerr << Program << ": " << Error << "\n";
		return 2;
	}
	if (Options.bHelp)
	{
		std::cout << RunnerUsage(Program);
		return 0;
	}

	std::vector<FPlannedMeasurement> Planned = Plan(Options);
	const bool bAllSucceeded = RunAll(Planned, Options.Repetitions);
	std::cout << "\nMedians over " << Options.Repetitions << " run(s):\n";
	for (const FPlannedMeasurement& Measurement : Planned)
	{
		std::cout << "  " << Measurement.Name << ": " << FormatFigures(Medians(Measurement)) << "\n";
	}
	// Written before the check for failed runs, so their errors reach the file too. An empty path
	// means no file is wanted.
	if (!Options.OutputPath.empty() && !WriteJson(Options.OutputPath, Options, Planned))
	{
		std::cerr << Program << ": cannot write " << Options.OutputPath << "\n";
		return 1;
	}
	if (!bAllSucceeded)
	{
		std::cerr << Program << ": some runs failed (marked FAILED above)\n";
		return 1;
	}
	return 0;
}
