#include "EmulatorOptions.h"

#include "PacketWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace VelcastEmulator
{
	namespace
	{
		bool ParseDouble(const std::string& Text, double& OutValue)
		{
			errno = 0;
			char* End = nullptr;
			OutValue = std::strtod(Text.c_str(), &End);
			return !Text.empty() && *End == '\0' && errno == 0 && std::isfinite(OutValue);
		}

		bool ParseUnsigned(const std::string& Text, uint64_t Maximum, uint64_t& OutValue)
		{
			if (Text.empty() || Text.find_first_not_of("0123456789") != std::string::npos)
			{
				return false;
			}
			errno = 0;
			OutValue = std::strtoull(Text.c_str(), nullptr, 10);
			return errno == 0 && OutValue <= Maximum;
		}
	}

	bool FEmulatorOptions::Parse(const std::vector<std::string>& Arguments, std::string& OutError)
	{
		*this = FEmulatorOptions();
		bool bAvatarAllowed = false;
		bool bSawSynthetic = false;
		for (size_t Index = 0; Index < Arguments.size(); ++Index)
		{
			std::string Name = Arguments[Index];
			std::string Value;
			bool bHasInlineValue = false;
			const size_t Equals = Name.find('=');
			if (Name.rfind("--", 0) == 0 && Equals != std::string::npos)
			{
				Value = Name.substr(Equals + 1);
				Name.resize(Equals);
				bHasInlineValue = true;
			}
			const auto TakeValue = [&]() -> bool
			{
				if (bHasInlineValue)
				{
					return true;
				}
				if (Index + 1 >= Arguments.size())
				{
					OutError = Name + " needs a value";
					return false;
				}
				Value = Arguments[++Index];
				return true;
			};
			const auto Invalid = [&](const std::string& Expected)
			{
				OutError = Name + ": '" + Value + "' is not " + Expected;
				return false;
			};
			const auto IsFlag = [&](const char* Flag)
			{
				if (Name != Flag)
				{
					return false;
				}
				if (bHasInlineValue)
				{
					OutError = Name + " takes no value";
				}
				return true;
			};
			const bool bAvatarWasAllowed = bAvatarAllowed;
			bAvatarAllowed = false;

			uint64_t Unsigned = 0;
			if (IsFlag("--help") || Name == "-h")
			{
				bHelp = true;
			}
			else if (Name == "--udp" || Name == "--tcp-listen")
			{
				if (!TakeValue())
				{
					return false;
				}
				std::string& Target = Name == "--udp" ? UdpTarget : TcpListen;
				if (!Target.empty())
				{
					OutError = Name + " given twice";
					return false;
				}
				Target = Value;
			}
			else if (Name == "--bvh")
			{
				if (!TakeValue())
				{
					return false;
				}
				BvhPerformers.push_back({Value, std::string()});
				bAvatarAllowed = true;
			}
			else if (Name == "--avatar")
			{
				if (!TakeValue())
				{
					return false;
				}
				if (!bAvatarWasAllowed)
				{
					OutError = "--avatar must directly follow the --bvh FILE it names";
					return false;
				}
				if (Value.empty() || Value.size() > static_cast<size_t>(FPacketWriter::AvatarNameSize))
				{
					return Invalid("a name of 1 to 32 bytes");
				}
				BvhPerformers.back().AvatarName = Value;
			}
			else if (Name == "--synthetic")
			{
				if (!TakeValue())
				{
					return false;
				}
				if (bSawSynthetic)
				{
					OutError = "--synthetic given twice";
					return false;
				}
				if (!ParseUnsigned(Value, 1000, Unsigned) || Unsigned == 0)
				{
					return Invalid("a count from 1 to 1000");
				}
				SyntheticCount = static_cast<int32_t>(Unsigned);
				bSawSynthetic = true;
			}
			else if (Name == "--rate")
			{
				if (!TakeValue() || !ParseDouble(Value, Rate) || Rate < MinRate || Rate > MaxRate)
				{
					return OutError.empty() ? Invalid("a rate in Hz from 1e-9 to 100000") : false;
				}
			}
			else if (Name == "--seconds")
			{
				if (!TakeValue() || !ParseDouble(Value, Seconds) || Seconds <= 0.0)
				{
					return OutError.empty() ? Invalid("a positive number of seconds") : false;
				}
			}
			else if (IsFlag("--loop"))
			{
				bLoop = true;
			}
			else if (IsFlag("--displacement"))
			{
				bDisplacement = true;
			}
			else if (IsFlag("--reference"))
			{
				bReference = true;
			}
			else if (IsFlag("--split-writes"))
			{
				bSplitWrites = true;
			}
			else if (Name == "--scale")
			{
				if (!TakeValue() || !ParseDouble(Value, Scale))
				{
					return OutError.empty() ? Invalid("a number") : false;
				}
			}
			else if (Name == "--count")
			{
				if (!TakeValue() || !ParseUnsigned(Value, UINT64_MAX, Count) || Count == 0)
				{
					return OutError.empty() ? Invalid("a positive count") : false;
				}
			}
			else if (Name == "--avatar-id")
			{
				if (!TakeValue() || !ParseUnsigned(Value, UINT32_MAX, Unsigned))
				{
					return OutError.empty() ? Invalid("a number from 0 to 4294967295") : false;
				}
				AvatarIdBase = static_cast<uint32_t>(Unsigned);
			}
			else if (Name == "--seed")
			{
				if (!TakeValue() || !ParseUnsigned(Value, UINT64_MAX, Seed))
				{
					return OutError.empty() ? Invalid("a non-negative integer") : false;
				}
			}
			else if (Name == "--wait-clients")
			{
				if (!TakeValue() || !ParseUnsigned(Value, 1000, Unsigned))
				{
					return OutError.empty() ? Invalid("a count from 0 to 1000") : false;
				}
				WaitClients = static_cast<int32_t>(Unsigned);
			}
			else if (Name.rfind("--fault-", 0) == 0)
			{
				int32_t Kind = -1;
				for (int32_t Candidate = 0; Candidate < FaultKindCount; ++Candidate)
				{
					if (Name == std::string("--fault-") + FFaultInjector::GetName(static_cast<EFaultKind>(Candidate)))
					{
						Kind = Candidate;
					}
				}
				if (Kind < 0)
				{
					OutError = "unknown option " + Name;
					return false;
				}
				if (!TakeValue() || !ParseDouble(Value, FaultRates[Kind]) || FaultRates[Kind] < 0.0 || FaultRates[Kind] > 1.0)
				{
					return OutError.empty() ? Invalid("a probability from 0 to 1") : false;
				}
			}
			else
			{
				OutError = Name.rfind("-", 0) == 0 ? "unknown option " + Name : "unexpected argument '" + Name + "'";
				return false;
			}
			if (!OutError.empty())
			{
				return false;
			}
		}
		if (bHelp)
		{
			return true;
		}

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
		double RateSum = 0.0;
		for (int32_t Kind = 0; Kind < FaultKindCount; ++Kind)
		{
			RateSum += FaultRates[Kind];
			if (!TcpListen.empty() && FaultRates[Kind] > 0.0 && FFaultInjector::BreaksTcpFraming(static_cast<EFaultKind>(Kind)))
			{
				OutError = std::string("--fault-") + FFaultInjector::GetName(static_cast<EFaultKind>(Kind))
					+ " cannot be used with --tcp-listen: TCP receivers cut packets by the length their headers announce, so one "
					  "such packet would put the stream out of step for good; only --fault-marker keeps TCP framing intact";
				return false;
			}
		}
		if (RateSum > 1.0 + 1e-9)
		{
			OutError = "the fault rates add up to more than 1";
			return false;
		}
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
		return R"HELP(Usage: VelcastEmulator (--udp HOST:PORT | --tcp-listen HOST:PORT)... (--bvh FILE [--avatar NAME])... [--synthetic N] [options]

Plays the capture server: sends motion-capture packets (a 64-byte header and
the bone values of 59 bones) for one or more performers.

Where to send (at least one; both may be given):
  --udp HOST:PORT         Send each packet as one UDP datagram to HOST:PORT.
  --tcp-listen HOST:PORT  Listen for TCP clients on HOST:PORT and send every
                          packet to each of them, back to back. Port 0 picks a
                          free port. The first line printed is then
                          "Listening on ADDRESS:PORT (TCP)". A client that
                          closes is dropped; a client whose send buffer is full
                          skips whole packets, and is dropped after taking no
                          data for 5 s.
  --wait-clients N        With --tcp-listen: wait until N clients have
                          connected before playing (default 0).

What to play (at least one performer):
  --bvh FILE              Play a BVH take as one performer (repeatable).
  --avatar NAME           Name of the performer of the --bvh just before
                          (1 to 32 bytes). Default: Performer1, Performer2, ...
                          in order, BVH performers first.
  --synthetic N           Add N performers of generated motion (walking in a
                          circle, every bone swinging; distinct per performer,
                          always the same for the same performer).
  --avatar-id ID          AvatarID of the first performer; the others count up
                          (default 0).

How to play:
  --rate HZ               Packets per second per performer, from 1e-9 to
                          100000. Default: the highest frame rate of the BVH
                          files (which must lie in the same range), else 120.
                          Takes are played in real time: each packet carries
                          the frame at its time. A run that falls more than a
                          few packets behind (stopped, or a rate the machine
                          cannot hold) says so once and goes on from the
                          present, without sending the missed packets.
  --seconds N             Play for N seconds, looping takes as needed; the run
                          ends after N seconds whatever the rate.
  --loop                  Loop the takes until stopped (Ctrl-C).
                          Default: play each take once (a synthetic take lasts
                          10 s), and end when the last one ends.
  --count N               Stop after N packets per performer.
  --displacement          Send a position for every bone (1480-byte packets),
                          not only for the root (784 bytes).
  --reference             Add the 6-value reference block (the root of the
                          take's first frame): 808 or 1504 bytes.
  --scale S               Multiply BVH positions by S (default 1). The sample
                          take 01_01.bvh needs about 5.6 for centimetres.

Faults, for testing receivers (probability per packet from 0 to 1; at most one
fault per packet; the rates may add up to at most 1):
  --fault-truncate P      Send the packet cut short.             (UDP only)
  --fault-oversize P      Append 1 to 256 random bytes.          (UDP only)
  --fault-foreign P       Send a random non-packet datagram
                          before the packet.                     (UDP only)
  --fault-datacount P     Make DataCount disagree with the
                          packet's length.                       (UDP only)
  --fault-marker P        Damage the begin or the end marker.
  --split-writes          With --tcp-listen: write random numbers of bytes at a
                          time, so that packets reach the wire split anywhere.
  --seed N                Seed of the fault and split choices (default 1).
  On TCP only --fault-marker is allowed: packets are cut by the length their
  headers announce, so a fault that changes a length would put the stream out
  of step for good.

  -h, --help              Show this text.

Prints one status line per second (packets, rate, clients, faults) and a
summary at the end, with the count of every fault kind. Ends on Ctrl-C
(SIGINT) or SIGTERM, at the end of --seconds, --count or the takes.
Exit status: 0 when done, 1 when the network fails (for example, the port is
taken), 2 for bad options and unreadable or malformed BVH files.

Conventions: positions are sent as in the BVH file (times --scale), Y up.
Each rotation is three angles (A, B, C) in degrees meaning Ry(A) Rx(B) Rz(C)
in the file's frame, relative to the parent bone in a humanoid chain (Hips,
Spine, Spine1, Spine2, then Neck and both shoulders; Spine3 is always the
identity). With --displacement, bones other than the root carry their joint's
position minus the root's position, in world axes.
)HELP";
	}
}
