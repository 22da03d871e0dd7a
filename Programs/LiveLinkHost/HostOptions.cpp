/*
 * Turns the command line into an FHostOptions and checks that the result is consistent. MakeTable
 * binds each option to a field through a handler, and Parse runs the arguments through that table,
 * then settles the demo's web default and calls Validate. Handlers check one value at a time;
 * rules between options wait for Validate, because options may come in any order. GetHelpText and
 * GetOptionNames build the same table over a throwaway object, so no arguments are needed.
 */
#include "HostOptions.h"

#include "OptionTable.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
	// Written by hand, separately from the AddOption calls: a new option has to be added here too.
	const char* const Usage = R"TEXT(Usage: LiveLinkHost [--source "LOCAL, ISUDP, REMOTE"]... [--panel] [--seconds N]
                    [--frames-out FILE] [--target FILE.glb (--bone-prefix PREFIX | --bone-map FILE)]
                    [--pose-out FILE] [--log-out FILE] [--web ADDRESS:PORT])TEXT";

	const char* const Intro = R"TEXT(Plays the engine around the OstrelLiveLink plug-in: loads the plug-in through the
module manager, runs a Live Link client, creates Velcast Live sources and shows
the performers they stream, one Live Link subject each.)TEXT";

	const char* const PanelCommands = R"TEXT(local TEXT       type TEXT into "Local Address"
                 and press Enter
remote TEXT      the same for "Remote Address"
type local TEXT  type without pressing Enter (also
                 "type remote TEXT")
udp              click "Is UDP"
ok               click "Ok": the new source is
                 added to the client
show             show the fields again
status           list sources, and subjects with
                 their source
done             close the panel (end of input
                 does the same))TEXT";

	const char* const Demo = R"TEXT(Without --source and --panel the demo runs: the capture-server emulator
(started beside this program) streams the bundled take 01_01.bvh for two
performers over UDP on loopback, and both are retargeted onto the bundled
skeleton idle.glb with the bone prefix "Avatar_".)TEXT";

	const char* const Screen = R"TEXT(On a terminal the screen shows sources (number, type, machine name,
status, validity and why a source is not valid), subjects (name, source
number, frames, rate, age of the last frame, "stalled" when a valid source
sent nothing for 0.5 s, dropped frames, frames with non-finite values, hips
position) and the latest log lines, a few times per second, cut to the
terminal's size. Otherwise one status line is printed per second, and every
log line as it comes, as "Category: Verbosity: Message". Control characters
in names and lines from the network are shown escaped ("\e", "\n",
"\x07"), and a line that comes again right after itself is counted ("...
repeated 12 times") rather than shown again.)TEXT";

	// The 9 digits correspond to the "%.9g" in FFrameRecorder::AppendFloat; change both together.
	const char* const Epilogue = R"TEXT(Floats in the JSON files are printed with 9 significant digits, so they read
back as the same single-precision values.
A file that cannot be written (--frames-out, --pose-out, --log-out) is
reported at once with its name and the reason, and ends the run.
Exit status: 0 after a normal end, 1 when the plug-in or the emulator cannot be
started or an output file cannot be written, 2 for bad options, unreadable
files, connection strings that make no source and a web view port that is
taken.)TEXT";

	/** Reads a finite, positive number of seconds; false for anything else. */
	bool ParseSeconds(const std::string& Text, double& OutSeconds)
	{
		if (Text.empty())
		{
			return false;
		}
		char* End = nullptr;
		// strtod reports overflow only through errno and leaves an older value there on success,
		// so it has to be cleared first.
		errno = 0;
		const double Value = std::strtod(Text.c_str(), &End);
		// The end pointer must reach the end of the text, so "5s" fails at the "s". "1e999" fails
		// through errno, and "inf" and "nan" parse but are not finite.
		if (errno != 0 || End != Text.c_str() + Text.size() || !std::isfinite(Value) || Value <= 0.0)
		{
			return false;
		}
		OutSeconds = Value;
		return true;
	}

	/** The Apply of an option naming a file, which may not be empty. */
	FOptionTable::FApply Path(const std::string& Name, std::string& Target)
	{
		// Name is copied into the handler because it runs after this function has returned. Target
		// is held by reference, so the options object must outlive the table.
		return [Name, &Target](const std::string& Value, const std::string&, std::string& OutError)
		{
			if (Value.empty())
			{
				OutError = "option " + Name + " needs a file name";
				return false;
			}
			Target = Value;
			return true;
		};
	}

	void AddSourceOptions(FOptionTable& Table, FHostOptions& Options)
	{
		Table.AddSection("Sources:");
		Table.AddOption("--source", "\"LOCAL, ISUDP, REMOTE\"",
			"Create a source through the Blueprint node CreateSource (repeatable). LOCAL and REMOTE are ADDRESS:PORT; ISUDP is 1 "
			"for UDP (receive on LOCAL) or 0 for TCP (connect to REMOTE), for example \"0.0.0.0:7002, 1, 127.0.0.1:7001\".",
			[&Options](const std::string& Value, const std::string&, std::string&)
			{
				// Stored without being checked. Even a malformed string makes the list non-empty,
				// which already turns the demo off in IsDemo.
				Options.ConnectionStrings.push_back(Value);
				return true;
			});
		Table.AddOption("--panel", "", "Open the source creation panel on the terminal. It reads commands from standard input, one per line:",
			FOptionTable::Flag(Options.bPanel));
		Table.AddText(PanelCommands, 28);
		Table.AddText(Demo, 2);
	}

	void AddRunOptions(FOptionTable& Table, FHostOptions& Options)
	{
		Table.AddSection("Running:");
		Table.AddOption("--seconds", "N",
			"Run N seconds, then remove every source and print a summary. Default: until Ctrl-C (SIGINT) or SIGTERM, which end the "
			"same way.",
			[&Options](const std::string& Value, const std::string&, std::string& OutError)
			{
				// Zero is refused because Seconds == 0 stands for running without a limit.
				if (!ParseSeconds(Value, Options.Seconds))
				{
					OutError = "--seconds needs a positive number of seconds, not '" + Value + "'";
					return false;
				}
				return true;
			});
		Table.AddText("");
		Table.AddText(Screen, 2);
	}

	void AddOutputOptions(FOptionTable& Table, FHostOptions& Options)
	{
		Table.AddSection("Recording:");
		Table.AddOption("--frames-out", "FILE",
			"Write every frame the client accepts, in arrival order, as JSON Lines: {\"subject\": NAME, \"source\": GUID, \"time\": "
			"SECONDS, \"transforms\": [[qx, qy, qz, qw, tx, ty, tz, sx, sy, sz], ...]}. Time is seconds since the host started, at "
			"acceptance.",
			Path("--frames-out", Options.FramesOutPath));
		Table.AddOption("--log-out", "FILE", "Write every log line to FILE as it was logged: unescaped, and each repeat on a line of its own.",
			Path("--log-out", Options.LogOutPath));
		Table.AddSection("Retargeting:");
		Table.AddOption("--target", "FILE.glb",
			"Load the skeleton of a glTF file and retarget every subject onto it each tick with a Blueprint deriving from "
			"OstrelLiveLinkRemapAsset that overrides GetBonePrefix (--bone-prefix) or GetRemappedBoneName (--bone-map).",
			Path("--target", Options.TargetPath));
		Table.AddOption("--bone-prefix", "PREFIX", "Mesh bone = PREFIX + stream bone.",
			[&Options](const std::string& Value, const std::string&, std::string&)
			{
				Options.BonePrefix = Value;
				// Kept apart from the text so that an empty prefix still counts as given; Validate
				// asks this flag, not BonePrefix.
				Options.bHasBonePrefix = true;
				return true;
			});
		Table.AddOption("--bone-map", "FILE",
			"A JSON object mapping stream bone names to mesh bone names (names it does not list map to None).",
			Path("--bone-map", Options.BoneMapPath));
		Table.AddOption("--pose-out", "FILE",
			"Write each evaluated pose (one per subject per tick that brought new frames) as JSON Lines: {\"subject\": NAME, "
			"\"time\": SECONDS, \"bones\": [{\"name\": BONE, \"transform\": [qx, qy, qz, qw, tx, ty, tz]}, ...]}, every bone of the "
			"target in component space.",
			Path("--pose-out", Options.PoseOutPath));
	}

	/** Reads "ADDRESS:PORT" with an IPv4 address (or localhost) and a port from 0 to 65535; false otherwise. */
	bool ParseWebEndpoint(const std::string& Text, std::string& OutAddress, int& OutPort)
	{
		const size_t Colon = Text.rfind(':');
		if (Colon == std::string::npos || Colon + 1 == Text.size() || Text.size() - Colon > 6)
		{
			return false;
		}
		const std::string Port = Text.substr(Colon + 1);
		// The digit check comes before stoi, which throws on text without a number. With at most
		// five digits the value cannot overflow an int, and "65536" is turned down here.
		if (Port.find_first_not_of("0123456789") != std::string::npos || std::stoi(Port) > 65535)
		{
			return false;
		}
		std::string Address = Text.substr(0, Colon);
		if (Address == "localhost")
		{
			// Replaced by its numeric form, since the loop below accepts nothing but digits and
			// dots.
			Address = "127.0.0.1";
		}
		int Parts = 0;
		size_t Start = 0;
		for (;;)
		{
			const size_t Dot = Address.find('.', Start);
			const std::string Part = Address.substr(Start, Dot == std::string::npos ? std::string::npos : Dot - Start);
			// The tests run left to right, so stoi sees only one to three digits.
			if (Part.empty() || Part.size() > 3 || Part.find_first_not_of("0123456789") != std::string::npos || std::stoi(Part) > 255)
			{
				return false;
			}
			++Parts;
			if (Dot == std::string::npos)
			{
				break;
			}
			Start = Dot + 1;
		}
		// Catches addresses whose parts are each valid but too few or too many, such as "10.0.1".
		if (Parts != 4)
		{
			return false;
		}
		// Both results are written only after every check has passed, so a failed call leaves the
		// caller's defaults alone.
		OutAddress = Address;
		OutPort = std::stoi(Port);
		return true;
	}

	void AddWebOptions(FOptionTable& Table, FHostOptions& Options)
	{
		Table.AddSection("Web view:");
		Table.AddOption("--web", "ADDRESS:PORT",
			"Serve a live 3D view of every subject in the browser at http://ADDRESS:PORT/: the stream skeletons and, with "
			"--target, the retargeted ones, stream health (rate, jitter, age, stalls, non-finite frames), the sources (add and "
			"remove them there) and the log. Port 0 lets the system pick a free port; the address in use is printed. The demo "
			"serves it at 127.0.0.1:8080. Use a loopback address (127.0.0.1) unless others must see it: any other address lets "
			"every machine that reaches it watch the streams and add or remove sources.",
			[&Options](const std::string& Value, const std::string&, std::string& OutError)
			{
				if (!ParseWebEndpoint(Value, Options.WebAddress, Options.WebPort))
				{
					OutError = "--web needs ADDRESS:PORT with an IPv4 address, e.g. 127.0.0.1:8080, not '" + Value + "'";
					return false;
				}
				// Reached only with a valid endpoint. Port 0 passes as well, and the help text
				// gives it a meaning of its own.
				Options.bWeb = true;
				return true;
			});
	}

	/** Every option of the host, applied to Options. */
	FOptionTable MakeTable(FHostOptions& Options)
	{
		// The handlers added below keep references into Options, so the table must not be used
		// after that object is gone.
		FOptionTable Table(Usage, Intro);
		AddSourceOptions(Table, Options);
		AddRunOptions(Table, Options);
		AddOutputOptions(Table, Options);
		AddWebOptions(Table, Options);
		Table.AddText("");
		Table.AddOption("-h, --help", "", "Show this text.", FOptionTable::Flag(Options.bHelp));
		Table.AddText("");
		Table.AddText(Epilogue);
		return Table;
	}
}

// Resets every field first, so a second call does not add to the sources of an earlier one. After
// a failure the fields may hold the options read up to that point.
bool FHostOptions::Parse(const std::vector<std::string>& Arguments, std::string& OutError)
{
	*this = FHostOptions();
	if (!MakeTable(*this).Parse(Arguments, OutError))
	{
		return false;
	}
	// Help skips the checks between options, so "--help --pose-out x" succeeds although it names
	// no target. A bad value still fails above.
	if (bHelp)
	{
		return true;
	}
	bWeb = bWeb || IsDemo();
	return Validate(OutError);
}

// The order matters: the first check rules out having both a prefix and a map, so the later ones
// can treat them as alternatives.
bool FHostOptions::Validate(std::string& OutError) const
{
	if (bHasBonePrefix && !BoneMapPath.empty())
	{
		OutError = "--bone-prefix and --bone-map cannot be used together";
		return false;
	}
	if ((bHasBonePrefix || !BoneMapPath.empty()) && TargetPath.empty())
	{
		// At most one of the two is set here, so the message names the option that was really
		// given.
		OutError = std::string(bHasBonePrefix ? "--bone-prefix" : "--bone-map") + " needs --target FILE.glb";
		return false;
	}
	// A target alone does not say how stream bones map to mesh bones, so one of the two rules is
	// required.
	if (!TargetPath.empty() && !bHasBonePrefix && BoneMapPath.empty())
	{
		OutError = "--target needs --bone-prefix PREFIX or --bone-map FILE";
		return false;
	}
	// The demo brings its own target; otherwise a pose file needs one.
	if (!PoseOutPath.empty() && TargetPath.empty() && !IsDemo())
	{
		OutError = "--pose-out needs --target FILE.glb";
		return false;
	}
	return true;
}

std::string FHostOptions::GetHelpText()
{
	FHostOptions Options;
	// No arguments are applied, so Options only gives the handlers something to refer to and keeps
	// its defaults.
	return MakeTable(Options).FormatHelp();
}

std::vector<std::string> FHostOptions::GetOptionNames()
{
	FHostOptions Options;
	return MakeTable(Options).GetOptionNames();
}
