/*
 * Plays motion takes over UDP and TCP: Run loads the performers, opens the sockets and settles the
 * rate, then Play repeats wait, sample, write and send for a rising Tick. Tick alone decides the
 * motion shown, Tick / Rate seconds into the take, while ScheduleShift moves only the moment a
 * tick is due, so a stall delays packets without changing them. Pose, Sends and Events are buffers
 * shared between the steps, each used up before it is filled again. A failure during setup leaves
 * its status in ExitCode, which Run returns.
 */
#include "Emulator.h"

#include "BvhConverter.h"
#include "BvhFile.h"
#include "SyntheticMotion.h"
#include "TcpBroadcaster.h"
#include "UdpSender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

namespace VelcastEmulator
{
	namespace
	{
		/** Absorbs rounding in tick and frame arithmetic, so that a take of N frames at its own rate is N ticks. */
		constexpr double TickTolerance = 1e-6;
		/** Ticks whose time lies further ahead than this are never reached: the wait ends on a signal or --seconds. */
		constexpr double FarFutureSeconds = 1e9;
		/** Falling behind by more than this many ticks (and at least LateSeconds) moves the schedule to the present. */
		constexpr double LateTicks = 4.0;
		// Takes over from LateTicks above 400 Hz, where four ticks last less than 10 ms: at 1000
		// Hz the limit would otherwise be 4 ms.
		constexpr double LateSeconds = 0.01;

		std::string FormatFixed(double Value, int Decimals)
		{
			char Text[64];
			std::snprintf(Text, sizeof(Text), "%.*f", Decimals, Value);
			return Text;
		}

		/** A rate in Hz as people write it: "0.001", "120", "100000". */
		std::string FormatRate(double Value)
		{
			char Text[64];
			// %.6g drops trailing zeros and changes to an exponent for small values: 119.88012
			// becomes "119.88" and 1e-9 becomes "1e-09".
			std::snprintf(Text, sizeof(Text), "%.6g", Value);
			return Text;
		}

		std::string FormatFaults(const std::array<uint64_t, FaultKindCount>& Counts)
		{
			std::string Text;
			for (int32_t Kind = 0; Kind < FaultKindCount; ++Kind)
			{
				Text += (Kind == 0 ? "" : ", ") + std::string(FFaultInjector::GetName(static_cast<EFaultKind>(Kind))) + " "
					+ std::to_string(Counts[Kind]);
			}
			return Text;
		}

		double SecondsBetween(std::chrono::steady_clock::time_point From, std::chrono::steady_clock::time_point To)
		{
			return std::chrono::duration<double>(To - From).count();
		}
	}

	FEmulator::FEmulator(const FEmulatorOptions& InOptions)
		: Options(InOptions)
	{
	}

	// Defined here because unique_ptr needs complete types to delete its objects, and the class
	// header only forward-declares several of them.
	FEmulator::~FEmulator() = default;

	// The order matters: loading sets FileRate, which the choice of Rate reads, and takes are read
	// before sockets open, so a bad file ends the run with nothing listening. Once Play has
	// started, the status is 0 whatever ended it.
	int FEmulator::Run(std::ostream& InOut, std::ostream& InErr, const volatile std::sig_atomic_t* InStopRequested)
	{
		Out = &InOut;
		Err = &InErr;
		StopRequested = InStopRequested;
		if (!LoadPerformers())
		{
			return ExitCode;
		}
		if (!OpenTransports())
		{
			return ExitCode;
		}
		// --rate wins, then the fastest take, then 120. Takes of 60 and 120 fps give 120 Hz, and
		// the slower one sends each frame twice.
		Rate = Options.Rate > 0.0 ? Options.Rate : FileRate > 0.0 ? FileRate : 120.0;
		bLoops = Options.bLoop || Options.Seconds > 0.0;
		PrintPlan();
		WaitForClients();

		// Must exist before Play: SendPacket, the status line and the summary use it.
		Faults = std::make_unique<FFaultInjector>(Options.FaultRates, Options.Seed);
		const std::string EndReason = Play();
		if (Tcp != nullptr)
		{
			// Let connected clients take what they are still owed, so that a finite run reaches them whole.
			Tcp->Drain(std::chrono::seconds(2), Events);
			PrintEvents();
		}
		PrintSummary(EndReason, SecondsBetween(Start, FClock::now()));
		return 0;
	}

	bool FEmulator::LoadPerformers()
	{
		// BVH takes first, then the synthetic performers.
		for (const FBvhPerformerOption& Option : Options.BvhPerformers)
		{
			if (!LoadBvhPerformer(Option))
			{
				return false;
			}
		}
		for (int32_t Index = 0; Index < Options.SyntheticCount; ++Index)
		{
			FPerformer Performer;
			Performer.Synthetic = std::make_unique<FSyntheticMotion>(Index);
			Performer.Label = "synthetic motion #" + std::to_string(Index + 1);
			Performers.push_back(std::move(Performer));
		}
		// Default names and IDs follow the position in the finished list: after one named take, an
		// unnamed take and a synthetic performer become Performer2 and Performer3.
		for (size_t Index = 0; Index < Performers.size(); ++Index)
		{
			FPacketHeader& Header = Performers[Index].Header;
			if (Header.AvatarName.empty())
			{
				Header.AvatarName = "Performer" + std::to_string(Index + 1);
			}
			Header.AvatarID = Options.AvatarIdBase + static_cast<uint32_t>(Index);
			Header.bWithDisplacement = Options.bDisplacement;
			Header.bWithReference = Options.bReference;
		}
		return true;
	}

	bool FEmulator::LoadBvhPerformer(const FBvhPerformerOption& Option)
	{
		FPerformer Performer;
		Performer.File = std::make_unique<FBvhFile>();
		std::string Error;
		std::vector<std::string> Warnings;
		const bool bLoaded = Performer.File->Load(Option.Path, Error, Warnings, StopRequested);
		// Printed before the result is examined, so that a file that fails still shows its
		// warnings.
		for (const std::string& Warning : Warnings)
		{
			*Err << "warning: " << Warning << std::endl;
		}
		if (!bLoaded)
		{
			// A signal while loading ends the run as a signal does later: cleanly, with status 0.
			const bool bStopped = IsStopping();
			*(bStopped ? Out : Err) << (bStopped ? "" : "error: ") << Error << std::endl;
			ExitCode = bStopped ? 0 : 2;
			return false;
		}
		if (!CheckFileRate(Option.Path, Performer.File->GetFrameTime()))
		{
			return false;
		}
		// The file lives on the heap, so its address stays the same when the performer is moved
		// into Performers below.
		Performer.Converter = std::make_unique<FBvhConverter>(*Performer.File);
		const std::vector<std::string>& Unknown = Performer.Converter->GetUnknownJoints();
		// With 8 unknown names, five are listed and the line after the loop reports 3 more; with
		// exactly five that line is absent.
		for (size_t Index = 0; Index < std::min(Unknown.size(), ListedUnknownJoints); ++Index)
		{
			*Err << "warning: " << Option.Path << ": unknown joint name '" << Unknown[Index] << "', not sent" << std::endl;
		}
		if (Unknown.size() > ListedUnknownJoints)
		{
			*Err << "warning: " << Option.Path << ": " << Unknown.size() - ListedUnknownJoints << " more unknown joint names, not sent"
				 << std::endl;
		}
		Performer.Header.AvatarName = Option.AvatarName;
		Performer.Label = Option.Path + " (" + std::to_string(Performer.File->GetJoints().size()) + " joints, "
			+ std::to_string(Performer.File->GetFrameCount()) + " frames at " + FormatFixed(Performer.File->GetFrameRate(), 3) + " fps)";
		FileRate = std::max(FileRate, Performer.File->GetFrameRate());
		Performers.push_back(std::move(Performer));
		return true;
	}

	bool FEmulator::CheckFileRate(const std::string& Path, double FrameTime)
	{
		const double FileFrameRate = 1.0 / FrameTime;
		// Written as the accepted range so that odd times fail too: a frame time of 0 gives
		// infinity, and NaN fails both comparisons.
		if (FileFrameRate >= FEmulatorOptions::MinRate && FileFrameRate <= FEmulatorOptions::MaxRate)
		{
			return true;
		}
		char Text[256];
		std::snprintf(Text, sizeof(Text), "%s: 'Frame Time: %g' means %g frames per second; rates must be from %s to %s Hz", Path.c_str(),
			FrameTime, FileFrameRate, FormatRate(FEmulatorOptions::MinRate).c_str(), FormatRate(FEmulatorOptions::MaxRate).c_str());
		*Err << "error: " << Text << std::endl;
		ExitCode = 2;
		return false;
	}

	bool FEmulator::OpenTransports()
	{
		FEndpoint UdpEndpoint;
		FEndpoint TcpEndpoint;
		std::string Error;
		// Both addresses are parsed before either socket opens, so a malformed one ends with
		// status 2 and nothing bound; socket failures below give 1.
		if ((!Options.UdpTarget.empty() && !FEndpoint::Parse(Options.UdpTarget, false, UdpEndpoint, Error))
			|| (!Options.TcpListen.empty() && !FEndpoint::Parse(Options.TcpListen, true, TcpEndpoint, Error)))
		{
			*Err << "error: " << Error << std::endl;
			ExitCode = 2;
			return false;
		}
		if (!Options.TcpListen.empty())
		{
			Tcp = std::make_unique<FTcpBroadcaster>();
			if (!Tcp->Listen(TcpEndpoint, Error))
			{
				*Err << "error: " << Error << std::endl;
				ExitCode = 1;
				return false;
			}
			// The split choices get a seed derived from --seed but different from the fault
			// injector's, which takes Options.Seed unchanged.
			Tcp->SetSplitWrites(Options.bSplitWrites, Options.Seed ^ 0x5DEECE66DULL);
			*Out << "Listening on " << Tcp->GetLocalEndpoint().ToString() << " (TCP)" << std::endl;
		}
		if (!Options.UdpTarget.empty())
		{
			Udp = std::make_unique<FUdpSender>();
			if (!Udp->Open(UdpEndpoint, Error))
			{
				*Err << "error: " << Error << std::endl;
				ExitCode = 1;
				return false;
			}
			*Out << "Sending to " << UdpEndpoint.ToString() << " (UDP)" << std::endl;
		}
		return true;
	}

	void FEmulator::PrintPlan() const
	{
		for (const FPerformer& Performer : Performers)
		{
			*Out << "Performer '" << Performer.Header.AvatarName << "' (AvatarID " << Performer.Header.AvatarID << "): " << Performer.Label
				 << std::endl;
		}
		*Out << "Sending " << FPacketWriter::GetPacketSize(Options.bDisplacement, Options.bReference) << "-byte packets at "
			 << FormatRate(Rate) << " Hz per performer"
			 << (Options.Seconds > 0.0 ? " for " + FormatFixed(Options.Seconds, 3) + " s" : bLoops ? ", looping" : ", each take once")
			 << (Options.Count > 0 ? ", at most " + std::to_string(Options.Count) + " packets each" : std::string()) << std::endl;
	}

	// Runs before Play sets Start, so the wait takes nothing from --seconds.
	void FEmulator::WaitForClients()
	{
		if (Tcp == nullptr || Options.WaitClients <= 0)
		{
			return;
		}
		*Out << "Waiting for " << Options.WaitClients << " TCP client(s)" << std::endl;
		while (!IsStopping() && Tcp->GetClientCount() < Options.WaitClients)
		{
			// At most 200 ms per wait, so the stop flag and the client count are looked at again
			// even when nothing happens on the sockets.
			WaitUntil(FClock::now() + std::chrono::milliseconds(200));
			Tcp->Service(Events);
			PrintEvents();
		}
	}

	// With --count the run ends in the tick that sends the last packet; a take ends it at the
	// first tick past its last frame, when sampling finds nothing left.
	std::string FEmulator::Play()
	{
		Start = FClock::now();
		NextStatus = Start + std::chrono::seconds(1);
		for (Tick = 0;; ++Tick)
		{
			std::string EndReason;
			if (!WaitForTick(EndReason))
			{
				return EndReason;
			}
			const bool bAnyActive = SendTick();
			PrintEvents();
			PrintStatusWhenDue();
			if (!bAnyActive)
			{
				const bool bCountReached = Options.Count > 0
					&& std::all_of(Performers.begin(), Performers.end(), [this](const FPerformer& Performer) { return Performer.Sent >= Options.Count; });
				return bCountReached ? "--count reached" : "every take ended";
			}
		}
	}

	bool FEmulator::WaitForTick(std::string& OutEndReason)
	{
		// With --seconds, ticks are sent while their time is before the end; the run itself lasts until the end.
		const bool bTimed = Options.Seconds > 0.0;
		// The factor keeps rounding in Seconds * Rate from adding a tick: 2 s at 120 Hz sends
		// ticks 0 to 239, and tick 240 only waits for the end.
		const bool bTicksLeft = !bTimed || static_cast<double>(Tick) < Options.Seconds * Rate * (1.0 - 1e-9);
		const FClock::time_point End = AtSeconds(Options.Seconds);
		const FClock::time_point TickTime = GetTickTime();
		// The end caps the wait because stalls shift ticks: after 2 s of stalls, tick 9 of a 10 s
		// run at 1 Hz is due at 11 s, but the run stops at 10 s.
		const FClock::time_point Deadline = !bTicksLeft ? End : bTimed ? std::min(TickTime, End) : TickTime;
		while (!IsStopping() && !WaitUntil(Deadline))
		{
			if (Tcp != nullptr)
			{
				Tcp->Service(Events);
				PrintEvents();
			}
		}
		if (IsStopping())
		{
			OutEndReason = "stopped by a signal";
			return false;
		}
		if (!bTicksLeft || (bTimed && FClock::now() >= AtSeconds(Options.Seconds)))
		{
			OutEndReason = "--seconds reached";
			return false;
		}
		// Needed even after the loop above: when the tick is already due, its body does not run
		// and clients would go unserved.
		if (Tcp != nullptr)
		{
			Tcp->Service(Events);
		}
		CatchUp(FClock::now());
		return true;
	}

	void FEmulator::CatchUp(FClock::time_point Now)
	{
		const double Late = SecondsBetween(GetTickTime(), Now);
		// At 120 Hz the limit is 33 ms. Smaller delays are made up: the following ticks are
		// already due and go out without waiting.
		if (Late <= std::max(LateTicks / Rate, LateSeconds))
		{
			return;
		}
		// The take goes on where it stopped: each tick still carries the frame of its own time, so that a stream of
		// --count packets is the same however the run went.
		if (Stalls == 0)
		{
			*Err << "warning: fell " << FormatFixed(Late * 1000.0, 0) << " ms behind " << FormatRate(Rate)
				 << " Hz; going on at that rate from the present, without sending the late packets in a burst (later stalls are "
					"counted in the summary)"
				 << std::endl;
		}
		++Stalls;
		StalledSeconds += Late;
		// The current tick is now due at Now. After falling 500 ms behind at 120 Hz it goes out at
		// once, and the next follows 8.3 ms later.
		ScheduleShift += std::chrono::duration_cast<FClock::duration>(Now - GetTickTime());
	}

	std::chrono::steady_clock::time_point FEmulator::GetTickTime() const
	{
		return AtSeconds(static_cast<double>(Tick) / Rate) + ScheduleShift;
	}

	bool FEmulator::SendTick()
	{
		const double Seconds = static_cast<double>(Tick) / Rate;
		bool bAnyActive = false;
		bool bAnySent = false;
		for (FPerformer& Performer : Performers)
		{
			// The order of the test keeps a finished performer from being sampled again. When a
			// take is over, Pose still holds older motion and must not be sent.
			if (Performer.bFinished || !SamplePerformer(Performer, Seconds))
			{
				continue;
			}
			// Pose is shared by the performers, so the packet must be written before the next one
			// is sampled.
			const std::vector<uint8_t> Packet = FPacketWriter::Write(Performer.Header, Pose);
			++Performer.Header.Sequence;
			SendPacket(Packet);
			bAnySent = true;
			++PacketsTotal;
			++Performer.Sent;
			if (Options.Count > 0 && Performer.Sent >= Options.Count)
			{
				Performer.bFinished = true;
			}
			bAnyActive = bAnyActive || !Performer.bFinished;
		}
		if (bAnySent)
		{
			LastSendTime = FClock::now();
			// Tested before TicksSent rises, so that only the first tick that sends sets it.
			FirstSendTime = TicksSent == 0 ? LastSendTime : FirstSendTime;
			++TicksSent;
		}
		return bAnyActive;
	}

	bool FEmulator::SamplePerformer(FPerformer& Performer, double Seconds)
	{
		if (Performer.Converter != nullptr)
		{
			const int64_t FrameCount = Performer.File->GetFrameCount();
			// The tolerance is in frames: a quotient of 2.9999999999 would otherwise floor to 2
			// and repeat a frame. A 60 fps take at 120 Hz gives frames 0, 0, 1, 1 for ticks 0 to
			// 3.
			int64_t Frame = static_cast<int64_t>(std::floor(Seconds / Performer.File->GetFrameTime() + TickTolerance));
			if (bLoops)
			{
				Frame %= FrameCount;
			}
			else if (Frame >= FrameCount)
			{
				Performer.bFinished = true;
				return false;
			}
			Performer.Converter->Convert(static_cast<int32_t>(Frame), Options.Scale, Pose);
			return true;
		}
		// Here the tolerance is a millionth of a tick: a 10 s take at 120 Hz sends ticks 0 to 1199
		// and ends at tick 1200.
		if (!bLoops && Seconds >= FSyntheticMotion::TakeSeconds - TickTolerance / Rate)
		{
			Performer.bFinished = true;
			return false;
		}
		Performer.Synthetic->Sample(Seconds, Pose);
		return true;
	}

	void FEmulator::SendPacket(const std::vector<uint8_t>& Packet)
	{
		// Applied once per packet, before the transports, so that UDP and TCP carry the same
		// bytes. Sends may hold more than one buffer, as when a junk datagram goes first.
		Faults->Apply(Packet, Sends);
		for (const std::vector<uint8_t>& Bytes : Sends)
		{
			if (Udp != nullptr)
			{
				Udp->Send(Bytes);
			}
			if (Tcp != nullptr)
			{
				Tcp->Broadcast(Bytes, Events);
			}
		}
	}

	void FEmulator::PrintStatusWhenDue()
	{
		const FClock::time_point Now = FClock::now();
		if (Now < NextStatus)
		{
			return;
		}
		std::ostringstream Line;
		Line << FormatFixed(SecondsBetween(Start, Now), 1) << " s: " << PacketsTotal << " packets (" << (PacketsTotal - PacketsAtLastStatus)
			 << " in the last second)";
		if (Tcp != nullptr)
		{
			Line << ", " << Tcp->GetClientCount() << " TCP client(s), " << Tcp->GetSkippedPackets() << " skipped";
		}
		if (Udp != nullptr && Udp->GetSendErrors() > 0)
		{
			Line << ", " << Udp->GetSendErrors() << " UDP send errors (" << Udp->GetLastError() << ")";
		}
		Line << ", faults: " << FormatFaults(Faults->GetCounts());
		*Out << Line.str() << std::endl;
		PacketsAtLastStatus = PacketsTotal;
		// Steps from the planned time so that small delays do not add up. If a line due at 4 s is
		// printed at 7.4 s, 5 s is already past and the next is due at 8.4 s.
		NextStatus += std::chrono::seconds(1);
		if (NextStatus <= Now)
		{
			NextStatus = Now + std::chrono::seconds(1);
		}
	}

	void FEmulator::PrintSummary(const std::string& EndReason, double Elapsed) const
	{
		uint64_t FaultTotal = 0;
		for (const uint64_t Count : Faults->GetCounts())
		{
			FaultTotal += Count;
		}
		// The rate is measured between the first and the last tick sent: one tick gives no rate.
		const double SendSpan = SecondsBetween(FirstSendTime, LastSendTime);
		// N ticks span N - 1 intervals: 241 ticks over 2 s give 120.0 Hz.
		const std::string Measured = TicksSent >= 2 && SendSpan > 0.0
			? "measured " + FormatFixed(static_cast<double>(TicksSent - 1) / SendSpan, 1) + " Hz"
			: std::string("too few packets to measure a rate");
		*Out << "Summary (" << EndReason << "):" << std::endl;
		*Out << "  packets: " << PacketsTotal << " for " << Performers.size() << " performer(s) in " << FormatFixed(Elapsed, 2) << " s ("
			 << Measured << " per performer, asked " << FormatRate(Rate) << " Hz)" << std::endl;
		if (Stalls > 0)
		{
			*Out << "  fell behind: " << Stalls << " time(s), " << FormatFixed(StalledSeconds, 3)
				 << " s in all; each time sending went on from the present" << std::endl;
		}
		if (Udp != nullptr)
		{
			*Out << "  udp: " << Udp->GetDatagramsSent() << " datagrams sent, " << Udp->GetSendErrors() << " send errors" << std::endl;
		}
		if (Tcp != nullptr)
		{
			*Out << "  tcp: " << Tcp->GetAcceptedCount() << " client(s) accepted, " << Tcp->GetStalledCount() << " dropped for not reading, "
				 << Tcp->GetSkippedPackets() << " packet sends skipped for full send buffers" << std::endl;
		}
		*Out << "  faults: " << FormatFaults(Faults->GetCounts()) << " (total " << FaultTotal << ")" << std::endl;
	}

	bool FEmulator::WaitUntil(FClock::time_point Deadline)
	{
		const auto Left = Deadline - FClock::now();
		// ppoll rejects a negative timeout, so a deadline already past must return here.
		if (Left <= FClock::duration::zero())
		{
			return true;
		}
		// Gathered anew for each wait, since clients come and go. Without TCP the list stays empty
		// and ppoll only sleeps.
		std::vector<pollfd> Descriptors;
		if (Tcp != nullptr)
		{
			Tcp->AppendPollDescriptors(Descriptors);
		}
		const auto Nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(Left).count();
		timespec Timeout{static_cast<time_t>(Nanoseconds / 1000000000), static_cast<long>(Nanoseconds % 1000000000)};
		// ppoll returns early with EINTR on a signal, so that Ctrl-C is seen at once.
		return ppoll(Descriptors.data(), Descriptors.size(), &Timeout, nullptr) == 0;
	}

	std::chrono::steady_clock::time_point FEmulator::AtSeconds(double Seconds) const
	{
		// The cap comes before the conversion: the clock counts in integers, and a huge value such
		// as --seconds 1e300 would overflow it.
		return Start + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(std::min(Seconds, FarFutureSeconds)));
	}

	void FEmulator::PrintEvents()
	{
		for (const std::string& Event : Events)
		{
			*Out << Event << std::endl;
		}
		// Without this, the next call would print the same events again.
		Events.clear();
	}
}
