/*
 * Turns command-line arguments into an FEmulatorOptions and checks that they make sense together.
 * One FOptionTable pairs the help text of an option with a closure that parses and stores its
 * value, so parsing, the help text and the list of names come from the same entries. The closures
 * write into the options object given to MakeTable, which must therefore outlive the table. Single
 * values are refused by their closures while the table is applied; rules between options wait for
 * Validate, which runs once everything has been read.
 */
#include "EmulatorOptions.h"

#include "OptionTable.h"
#include "PacketWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace VelcastEmulator
{
	namespace
	{
		const char* const Usage =
			"Usage: VelcastEmulator (--udp HOST:PORT | --tcp-listen HOST:PORT)... (--bvh FILE [--avatar NAME])... [--synthetic N] "
			"[options]";
		const char* const Intro = "Plays the capture server: sends motion-capture packets (a 64-byte header and\n"
								  "the bone values of 59 bones) for one or more performers.";

		/** Help of each --fault-<kind> option, indexed by EFaultKind. */
		const char* const FaultHelp[FaultKindCount] = {
			"Send the packet cut short. (UDP only)",
			"Append 1 to 256 random bytes. (UDP only)",
			"Send a random non-packet datagram before the packet. (UDP only)",
			"Damage the begin or the end marker.",
			"Make DataCount disagree with the packet's length. (UDP only)",
		};

		// The whole text must be a finite number: "120x" leaves End before the terminator, "1e400"
		// sets ERANGE, and "inf" and "nan" parse but fail isfinite. Empty text needs its own test,
		// since strtod then leaves End at the terminator.
		bool ParseDouble(const std::string& Text, double& OutValue)
		{
			errno = 0;
			char* End = nullptr;
			OutValue = std::strtod(Text.c_str(), &End);
			return !Text.empty() && *End == '\0' && errno == 0 && std::isfinite(OutValue);
		}

		bool ParseUnsigned(const std::string& Text, uint64_t Maximum, uint64_t& OutValue)
		{
			// Digits only, because strtoull also takes spaces and signs and would turn "-1" into
			// 18446744073709551615.
			if (Text.empty() || Text.find_first_not_of("0123456789") != std::string::npos)
			{
				return false;
			}
			errno = 0;
			OutValue = std::strtoull(Text.c_str(), nullptr, 10);
			// errno catches what the comparison cannot when Maximum is UINT64_MAX:
			// 18446744073709551616 comes back clamped to that maximum.
			return errno == 0 && OutValue <= Maximum;
		}

		/** An option's value refused: "--rate: 'fast' is not a rate in Hz ...". */
		bool Invalid(const std::string& Name, const std::string& Value, const std::string& Expected, std::string& OutError)
		{
			OutError = Name + ": '" + Value + "' is not " + Expected;
			// Always false, so that a closure can report and fail in one return statement.
			return false;
		}

		/** The Apply of an option with a number from Minimum to Maximum, stored through Store. */
		template <typename FStore>
		FOptionTable::FApply Number(const std::string& Name, double Minimum, double Maximum, const std::string& Expected, FStore Store)
		{
			// Captures by value, since the closure is called after this function has returned and
			// its parameters are gone. Store is copied too, but what it refers to must still
			// exist.
			return [=](const std::string& Value, const std::string&, std::string& OutError)
			{
				double Number = 0.0;
				if (!ParseDouble(Value, Number) || Number < Minimum || Number > Maximum)
				{
					return Invalid(Name, Value, Expected, OutError);
				}
				Store(Number);
				return true;
			};
		}

		/** The Apply of an option with a whole number from Minimum to Maximum, stored through Store. */
		template <typename FStore>
		FOptionTable::FApply Count(const std::string& Name, uint64_t Minimum, uint64_t Maximum, const std::string& Expected, FStore Store)
		{
			return [=](const std::string& Value, const std::string&, std::string& OutError)
			{
				uint64_t Number = 0;
				// ParseUnsigned checks the upper limit, so only the lower one is left to test
				// here.
				if (!ParseUnsigned(Value, Maximum, Number) || Number < Minimum)
				{
					return Invalid(Name, Value, Expected, OutError);
				}
				Store(Number);
				return true;
			};
		}

		/** The Apply of an endpoint option that may be given once. */
		FOptionTable::FApply Endpoint(const char* Name, std::string& Target)
		{
			return [Name, &Target](const std::string& Value, const std::string&, std::string& OutError)
			{
				// An empty target stands for "not given", here as in Validate and in
				// FEmulator::OpenTransports. The form HOST:PORT is not checked here but when the
				// transports are opened.
				if (!Target.empty())
				{
					OutError = std::string(Name) + " given twice";
					return false;
				}
				Target = Value;
				return true;
			};
		}

		void AddTransportOptions(FOptionTable& Table, FEmulatorOptions& Options)
		{
			Table.AddSection("Where to send (at least one; both may be given):");
			Table.AddOption("--udp", "HOST:PORT", "Send each packet as one UDP datagram to HOST:PORT.", Endpoint("--udp", Options.UdpTarget));
			Table.AddOption("--tcp-listen", "HOST:PORT",
				"Listen for TCP clients on HOST:PORT and send every packet to each of them, back to back. Port 0 picks a free port. The "
				"first line printed is then \"Listening on ADDRESS:PORT (TCP)\". A client that closes is dropped; a client whose send "
				"buffer is full skips whole packets, and is dropped after taking no data for 5 s.",
				Endpoint("--tcp-listen", Options.TcpListen));
			// The limit of 1000 also keeps the cast to int32_t exact.
			Table.AddOption("--wait-clients", "N", "With --tcp-listen: wait until N clients have connected before playing (default 0).",
				Count("--wait-clients", 0, 1000, "a count from 0 to 1000", [&Options](uint64_t N) { Options.WaitClients = int32_t(N); }));
		}

		void AddMotionOptions(FOptionTable& Table, FEmulatorOptions& Options)
		{
			Table.AddSection("What to play (at least one performer):");
			Table.AddOption("--bvh", "FILE", "Play a BVH take as one performer (repeatable).",
				[&Options](const std::string& Value, const std::string&, std::string&)
				{
					// The name stays empty until an --avatar fills it; otherwise
					// FEmulator::LoadPerformers numbers the performer.
					Options.BvhPerformers.push_back({Value, std::string()});
					return true;
				});
			Table.AddOption("--avatar", "NAME",
				"Name of the performer of the --bvh just before (1 to 32 bytes). Default: Performer1, Performer2, ... in order, BVH "
				"performers first.",
				[&Options](const std::string& Value, const std::string& Previous, std::string& OutError)
				{
					// This test also guarantees that BvhPerformers has a last entry for the
					// assignment below. A second --avatar in a row is refused, as it no longer
					// follows a --bvh.
					if (Previous != "--bvh")
					{
						OutError = "--avatar must directly follow the --bvh FILE it names";
						return false;
					}
					// The limit counts bytes, not characters: a name of 20 two-byte UTF-8 letters
					// takes 40 bytes and is refused.
					if (Value.empty() || Value.size() > static_cast<size_t>(FPacketWriter::AvatarNameSize))
					{
						return Invalid("--avatar", Value, "a name of 1 to 32 bytes", OutError);
					}
					Options.BvhPerformers.back().AvatarName = Value;
					return true;
				});
			// The minimum of 1 matters to the wrapper below, which takes a count above 0 as proof
			// that the option was already given.
			const FOptionTable::FApply SyntheticCount =
				Count("--synthetic", 1, 1000, "a count from 1 to 1000", [&Options](uint64_t N) { Options.SyntheticCount = int32_t(N); });
			Table.AddOption("--synthetic", "N",
				"Add N performers of generated motion (walking in a circle, every bone swinging; distinct per performer, always the "
				"same for the same performer).",
				[&Options, SyntheticCount](const std::string& Value, const std::string& Previous, std::string& OutError)
				{
					if (Options.SyntheticCount > 0)
					{
						OutError = "--synthetic given twice";
						return false;
					}
					// The inner closure does the parsing and range check; the wrapper only adds
					// the test for a repeat.
					return SyntheticCount(Value, Previous, OutError);
				});
			Table.AddOption("--avatar-id", "ID", "AvatarID of the first performer; the others count up (default 0).",
				Count("--avatar-id", 0, UINT32_MAX, "a number from 0 to 4294967295",
					[&Options](uint64_t N) { Options.AvatarIdBase = static_cast<uint32_t>(N); }));
		}

		void AddPlayOptions(FOptionTable& Table, FEmulatorOptions& Options)
		{
			Table.AddSection("How to play:");
			// FEmulator::CheckFileRate applies the same two limits to a take's frame rate. Both
			// are needed because, without --rate, the take's rate becomes the sending rate. A Rate
			// that is not positive means "not given", so the minimum must stay above 0.
			Table.AddOption("--rate", "HZ",
				"Packets per second per performer, from 1e-9 to 100000. Default: the highest frame rate of the BVH files (which must "
				"lie in the same range), else 120. Takes are played in real time: each packet carries the frame at its time. A run "
				"that falls more than a few packets behind (stopped, or a rate the machine cannot hold) says so once and goes on at "
				"its rate from the present, without sending the late packets in a burst.",
				Number("--rate", FEmulatorOptions::MinRate, FEmulatorOptions::MaxRate, "a rate in Hz from 1e-9 to 100000",
					[&Options](double Value) { Options.Rate = Value; }));
			// The smallest positive double as minimum shuts out 0, which the emulator reads as "no
			// time limit".
			Table.AddOption("--seconds", "N", "Play for N seconds, looping takes as needed; the run ends after N seconds whatever the rate.",
				Number("--seconds", std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(), "a positive number of seconds", [&Options](double Value) { Options.Seconds = Value; }));
			Table.AddOption("--loop", "",
				"Loop the takes until stopped (Ctrl-C). Default: play each take once (a synthetic take lasts 10 s), and end when the "
				"last one ends.",
				FOptionTable::Flag(Options.bLoop));
			// Starts at 1 because a Count of 0 means no limit to the emulator.
			Table.AddOption("--count", "N", "Stop after N packets per performer.",
				Count("--count", 1, UINT64_MAX, "a positive count", [&Options](uint64_t N) { Options.Count = N; }));
			// The sizes follow from four-byte values: 64 + (59 * 3 + 3) * 4 = 784 with the root
			// position only, 64 + 59 * 6 * 4 = 1480 with a position for every bone. The reference
			// block adds 6 * 4 = 24 to either.
			Table.AddOption("--displacement", "",
				"Send a position for every bone (1480-byte packets), not only for the root (784 bytes).", FOptionTable::Flag(Options.bDisplacement));
			Table.AddOption("--reference", "", "Add the 6-value reference block (the root of the take's first frame): 808 or 1504 bytes.",
				FOptionTable::Flag(Options.bReference));
			// The lower limit is -max(), not min(), which for a double is the smallest positive
			// normal value. Zero and negative scales are accepted.
			Table.AddOption("--scale", "S", "Multiply BVH positions by S (default 1). The sample take 01_01.bvh needs about 5.6 for centimetres.",
				Number("--scale", -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), "a number", [&Options](double Value) { Options.Scale = Value; }));
		}

		void AddFaultOptions(FOptionTable& Table, FEmulatorOptions& Options)
		{
			Table.AddSection("Faults, for testing receivers (probability per packet from 0 to 1; at most one\n"
							 "fault per packet; the rates may add up to at most 1):");
			// Adds one option per fault kind, so a new kind needs its text in FaultHelp at the
			// same index.
			for (int32_t Kind = 0; Kind < FaultKindCount; ++Kind)
			{
				const std::string Name = std::string("--fault-") + FFaultInjector::GetName(static_cast<EFaultKind>(Kind));
				// Kind must be captured by value: the closure runs after the loop has ended, and a
				// reference to the loop variable would dangle.
				Table.AddOption(Name, "P", FaultHelp[Kind],
					Number(Name, 0.0, 1.0, "a probability from 0 to 1", [&Options, Kind](double Value) { Options.FaultRates[Kind] = Value; }));
			}
			Table.AddOption("--split-writes", "",
				"With --tcp-listen: write random numbers of bytes at a time, so that packets reach the wire split anywhere.",
				FOptionTable::Flag(Options.bSplitWrites));
			Table.AddOption("--seed", "N", "Seed of the fault and split choices (default 1).",
				Count("--seed", 0, UINT64_MAX, "a non-negative integer", [&Options](uint64_t N) { Options.Seed = N; }));
			// ValidateFaults enforces this rule; the text here only explains it.
			Table.AddText("On TCP only --fault-marker is allowed: packets are cut by the length their\n"
						  "headers announce, so a fault that changes a length would put the stream out\n"
						  "of step for good.",
				2);
		}

		const char* const Epilogue = R"TEXT(Prints one status line per second (packets, rate, clients, faults) and a
summary at the end, with the count of every fault kind. Ends on Ctrl-C
(SIGINT) or SIGTERM, at the end of --seconds, --count or the takes.
Exit status: 0 when done, 1 when the network fails (for example, the port is
taken), 2 for bad options and unreadable or malformed BVH files.

Conventions: positions are sent as in the BVH file (times --scale), Y up.
Each rotation is three angles (A, B, C) in degrees meaning Ry(A) Rx(B) Rz(C)
in the file's frame, relative to the parent bone in a humanoid chain (Hips,
Spine, Spine1, Spine2, then Neck and both shoulders; Spine3 is always the
identity). With --displacement, bones other than the root carry their joint's
position minus the root's position, in world axes.)TEXT";

		/** Every option of the emulator, applied to Options. */
		FOptionTable MakeTable(FEmulatorOptions& Options)
		{
			// The order of the calls below is the order in which the sections are added to the
			// help text.
			FOptionTable Table(Usage, Intro);
			AddTransportOptions(Table, Options);
			AddMotionOptions(Table, Options);
			AddPlayOptions(Table, Options);
			AddFaultOptions(Table, Options);
			Table.AddText("");
			Table.AddOption("-h, --help", "", "Show this text.", FOptionTable::Flag(Options.bHelp));
			Table.AddText("");
			Table.AddText(Epilogue);
			return Table;
		}
	}

	bool FEmulatorOptions::Parse(const std::vector<std::string>& Arguments, std::string& OutError)
	{
		*this = FEmulatorOptions();
		// The closures write straight into this object, so after a failure it may hold the options
		// read before the bad one.
		if (!MakeTable(*this).Parse(Arguments, OutError))
		{
			return false;
		}
		// --help skips validation; otherwise, given alone, it would fail for lack of a target and
		// a performer.
		return bHelp || Validate(OutError);
	}

	bool FEmulatorOptions::Validate(std::string& OutError) const
	{
		// The basic needs come first, and the first failure is the one reported: with no arguments
		// at all, the message is about where to send.
		if (UdpTarget.empty() && TcpListen.empty())
		{
			OutError = "nowhere to send: give --udp HOST:PORT and/or --tcp-listen HOST:PORT";
			return false;
		}
		if (GetPerformerCount() == 0)
		{
			OutError = "nothing to play: give --bvh FILE and/or --synthetic N";
			return false;
		}
		return ValidateFaults(OutError) && ValidateCombinations(OutError);
	}

	bool FEmulatorOptions::ValidateFaults(std::string& OutError) const
	{
		double RateSum = 0.0;
		for (int32_t Kind = 0; Kind < FaultKindCount; ++Kind)
		{
			RateSum += FaultRates[Kind];
			// Applies even when --udp is given as well, because FEmulator::SendPacket sends the
			// same damaged bytes to both transports. A rate of 0 passes for every kind.
			if (!TcpListen.empty() && FaultRates[Kind] > 0.0 && FFaultInjector::BreaksTcpFraming(static_cast<EFaultKind>(Kind)))
			{
				OutError = std::string("--fault-") + FFaultInjector::GetName(static_cast<EFaultKind>(Kind))
					+ " cannot be used with --tcp-listen: TCP receivers cut packets by the length their headers announce, so one "
					  "such packet would put the stream out of step for good; only --fault-marker keeps TCP framing intact";
				return false;
			}
		}
		// The margin lets through rates meant to add up to exactly 1, whose sum in binary
		// fractions may land slightly above it.
		if (RateSum > 1.0 + 1e-9)
		{
			OutError = "the fault rates add up to more than 1";
			return false;
		}
		return true;
	}

	bool FEmulatorOptions::ValidateCombinations(std::string& OutError) const
	{
		// This option and --wait-clients act only on the TCP side, so without --tcp-listen they
		// are refused instead of being silently ignored.
		if (bSplitWrites && TcpListen.empty())
		{
			OutError = "--split-writes needs --tcp-listen";
			return false;
		}
		if (WaitClients > 0 && TcpListen.empty())
		{
			OutError = "--wait-clients needs --tcp-listen";
			return false;
		}
		if (bLoop && Seconds > 0.0)
		{
			OutError = "--loop and --seconds exclude each other: --seconds already loops the take as needed";
			return false;
		}
		return true;
	}

	std::string FEmulatorOptions::GetHelpText()
	{
		// A scratch object for the closures to refer to; formatting the help applies none of them,
		// so its values do not matter.
		FEmulatorOptions Options;
		return MakeTable(Options).FormatHelp();
	}

	std::vector<std::string> FEmulatorOptions::GetOptionNames()
	{
		// Again only a target for the closures. The names come from the table that Parse uses, so
		// the two cannot drift apart.
		FEmulatorOptions Options;
		return MakeTable(Options).GetOptionNames();
	}
}
