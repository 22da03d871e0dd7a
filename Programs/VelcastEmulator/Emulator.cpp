#include "Emulator.h"

#include "BvhConverter.h"
#include "BvhFile.h"
#include "FaultInjector.h"
#include "PacketWriter.h"
#include "SyntheticMotion.h"
#include "TcpBroadcaster.h"
#include "UdpSender.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sstream>

namespace VelcastEmulator
{
	namespace
	{
		using FClock = std::chrono::steady_clock;

		/** Absorbs rounding in tick and frame arithmetic, so that a take of N frames at its own rate is N ticks. */
		constexpr double TickTolerance = 1e-6;

		struct FPerformer
		{
			std::string Label;
			FPacketHeader Header;
			std::unique_ptr<FBvhFile> File;
			std::unique_ptr<FBvhConverter> Converter;
			std::unique_ptr<FSyntheticMotion> Synthetic;
			uint64_t Sent = 0;
			bool bFinished = false;
		};

		std::string FormatFixed(double Value, int Decimals)
		{
			char Text[64];
			std::snprintf(Text, sizeof(Text), "%.*f", Decimals, Value);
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

		/** Waits until Deadline or until a TCP socket needs attention, whichever comes first; true on timeout. */
		bool WaitUntil(FClock::time_point Deadline, FTcpBroadcaster* Tcp)
		{
			const auto Left = Deadline - FClock::now();
			if (Left <= FClock::duration::zero())
			{
				return true;
			}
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
	}

	FEmulator::FEmulator(const FEmulatorOptions& InOptions)
		: Options(InOptions)
	{
	}

	int FEmulator::Run(std::ostream& Out, std::ostream& Err, const volatile std::sig_atomic_t* StopRequested)
	{
		// Performers: BVH takes first, then the synthetic ones.
		std::vector<FPerformer> Performers;
		double FileRate = 0.0;
		for (const FBvhPerformerOption& Option : Options.BvhPerformers)
		{
			FPerformer Performer;
			Performer.File = std::make_unique<FBvhFile>();
			std::string Error;
			std::vector<std::string> Warnings;
			const bool bLoaded = Performer.File->Load(Option.Path, Error, Warnings);
			for (const std::string& Warning : Warnings)
			{
				Err << "warning: " << Warning << std::endl;
			}
			if (!bLoaded)
			{
				Err << "error: " << Error << std::endl;
				return 2;
			}
			Performer.Converter = std::make_unique<FBvhConverter>(*Performer.File);
			for (const std::string& Joint : Performer.Converter->GetUnknownJoints())
			{
				Err << "warning: " << Option.Path << ": unknown joint name '" << Joint << "', not sent" << std::endl;
			}
			Performer.Header.AvatarName = Option.AvatarName;
			Performer.Label = Option.Path + " (" + std::to_string(Performer.File->GetJoints().size()) + " joints, "
				+ std::to_string(Performer.File->GetFrameCount()) + " frames at " + FormatFixed(Performer.File->GetFrameRate(), 3) + " fps)";
			FileRate = std::max(FileRate, Performer.File->GetFrameRate());
			Performers.push_back(std::move(Performer));
		}
		for (int32_t Index = 0; Index < Options.SyntheticCount; ++Index)
		{
			FPerformer Performer;
			Performer.Synthetic = std::make_unique<FSyntheticMotion>(Index);
			Performer.Label = "synthetic motion #" + std::to_string(Index + 1);
			Performers.push_back(std::move(Performer));
		}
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

		// Transports.
		std::unique_ptr<FUdpSender> Udp;
		std::unique_ptr<FTcpBroadcaster> Tcp;
		FEndpoint UdpEndpoint;
		FEndpoint TcpEndpoint;
		std::string Error;
		if ((!Options.UdpTarget.empty() && !FEndpoint::Parse(Options.UdpTarget, false, UdpEndpoint, Error))
			|| (!Options.TcpListen.empty() && !FEndpoint::Parse(Options.TcpListen, true, TcpEndpoint, Error)))
		{
			Err << "error: " << Error << std::endl;
			return 2;
		}
		if (!Options.TcpListen.empty())
		{
			Tcp = std::make_unique<FTcpBroadcaster>();
			if (!Tcp->Listen(TcpEndpoint, Error))
			{
				Err << "error: " << Error << std::endl;
				return 1;
			}
			Tcp->SetSplitWrites(Options.bSplitWrites, Options.Seed ^ 0x5DEECE66DULL);
			Out << "Listening on " << Tcp->GetLocalEndpoint().ToString() << " (TCP)" << std::endl;
		}
		if (!Options.UdpTarget.empty())
		{
			Udp = std::make_unique<FUdpSender>();
			if (!Udp->Open(UdpEndpoint, Error))
			{
				Err << "error: " << Error << std::endl;
				return 1;
			}
			Out << "Sending to " << UdpEndpoint.ToString() << " (UDP)" << std::endl;
		}

		const double Rate = Options.Rate > 0.0 ? Options.Rate : FileRate > 0.0 ? FileRate : 120.0;
		const bool bLoops = Options.bLoop || Options.Seconds > 0.0;
		const int32_t PacketSize = FPacketWriter::GetPacketSize(Options.bDisplacement, Options.bReference);
		for (const FPerformer& Performer : Performers)
		{
			Out << "Performer '" << Performer.Header.AvatarName << "' (AvatarID " << Performer.Header.AvatarID << "): " << Performer.Label
				<< std::endl;
		}
		Out << "Sending " << PacketSize << "-byte packets at " << FormatFixed(Rate, 3) << " Hz per performer"
			<< (Options.Seconds > 0.0 ? " for " + FormatFixed(Options.Seconds, 3) + " s" : bLoops ? ", looping" : ", each take once")
			<< (Options.Count > 0 ? ", at most " + std::to_string(Options.Count) + " packets each" : std::string()) << std::endl;

		std::vector<std::string> Events;
		const auto PrintEvents = [&Out, &Events]()
		{
			for (const std::string& Event : Events)
			{
				Out << Event << std::endl;
			}
			Events.clear();
		};
		const auto Stopping = [StopRequested]() { return StopRequested != nullptr && *StopRequested != 0; };

		if (Tcp != nullptr && Options.WaitClients > 0)
		{
			Out << "Waiting for " << Options.WaitClients << " TCP client(s)" << std::endl;
			while (!Stopping() && Tcp->GetClientCount() < Options.WaitClients)
			{
				WaitUntil(FClock::now() + std::chrono::milliseconds(200), Tcp.get());
				Tcp->Service(Events);
				PrintEvents();
			}
		}

		FFaultInjector Faults(Options.FaultRates, Options.Seed);
		const uint64_t SecondsTicks = Options.Seconds > 0.0 ? static_cast<uint64_t>(std::ceil(Options.Seconds * Rate - TickTolerance)) : 0;
		const uint64_t SyntheticTicks = static_cast<uint64_t>(std::ceil(FSyntheticMotion::TakeSeconds * Rate - TickTolerance));
		const FClock::time_point Start = FClock::now();
		FClock::time_point NextStatus = Start + std::chrono::seconds(1);
		uint64_t PacketsTotal = 0;
		uint64_t PacketsAtLastStatus = 0;
		std::string EndReason = "every take ended";
		FStreamPose Pose;
		std::vector<std::vector<uint8_t>> Sends;

		for (uint64_t Tick = 0;; ++Tick)
		{
			if (SecondsTicks > 0 && Tick >= SecondsTicks)
			{
				EndReason = "--seconds reached";
				break;
			}
			const FClock::time_point Deadline = Start + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Tick / Rate));
			while (!Stopping() && !WaitUntil(Deadline, Tcp.get()))
			{
				if (Tcp != nullptr)
				{
					Tcp->Service(Events);
					PrintEvents();
				}
			}
			if (Stopping())
			{
				EndReason = "stopped by a signal";
				break;
			}
			if (Tcp != nullptr)
			{
				Tcp->Service(Events);
			}

			const double Seconds = static_cast<double>(Tick) / Rate;
			bool bAnyActive = false;
			for (FPerformer& Performer : Performers)
			{
				if (Performer.bFinished)
				{
					continue;
				}
				if (Performer.Converter != nullptr)
				{
					const int64_t FrameCount = Performer.File->GetFrameCount();
					int64_t Frame = static_cast<int64_t>(std::floor(Seconds / Performer.File->GetFrameTime() + TickTolerance));
					if (bLoops)
					{
						Frame %= FrameCount;
					}
					else if (Frame >= FrameCount)
					{
						Performer.bFinished = true;
						continue;
					}
					Performer.Converter->Convert(static_cast<int32_t>(Frame), Options.Scale, Pose);
				}
				else
				{
					if (!bLoops && Tick >= SyntheticTicks)
					{
						Performer.bFinished = true;
						continue;
					}
					Performer.Synthetic->Sample(Seconds, Pose);
				}

				const std::vector<uint8_t> Packet = FPacketWriter::Write(Performer.Header, Pose);
				++Performer.Header.Sequence;
				Faults.Apply(Packet, Sends);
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
				++PacketsTotal;
				++Performer.Sent;
				if (Options.Count > 0 && Performer.Sent >= Options.Count)
				{
					Performer.bFinished = true;
				}
				bAnyActive = bAnyActive || !Performer.bFinished;
			}
			PrintEvents();

			const FClock::time_point Now = FClock::now();
			if (Now >= NextStatus)
			{
				const double Elapsed = std::chrono::duration<double>(Now - Start).count();
				std::ostringstream Line;
				Line << FormatFixed(Elapsed, 1) << " s: " << PacketsTotal << " packets (" << (PacketsTotal - PacketsAtLastStatus) << " in the last second)";
				if (Tcp != nullptr)
				{
					Line << ", " << Tcp->GetClientCount() << " TCP client(s), " << Tcp->GetSkippedPackets() << " skipped";
				}
				if (Udp != nullptr && Udp->GetSendErrors() > 0)
				{
					Line << ", " << Udp->GetSendErrors() << " UDP send errors (" << Udp->GetLastError() << ")";
				}
				Line << ", faults: " << FormatFaults(Faults.GetCounts());
				Out << Line.str() << std::endl;
				PacketsAtLastStatus = PacketsTotal;
				NextStatus += std::chrono::seconds(1);
				if (NextStatus <= Now)
				{
					NextStatus = Now + std::chrono::seconds(1);
				}
			}
			if (!bAnyActive)
			{
				if (Options.Count > 0 && std::all_of(Performers.begin(), Performers.end(), [this](const FPerformer& Performer)
						{ return Performer.Sent >= Options.Count; }))
				{
					EndReason = "--count reached";
				}
				break;
			}
		}

		if (Tcp != nullptr)
		{
			// Let connected clients take what they are still owed, so that a finite run reaches them whole.
			Tcp->Drain(std::chrono::seconds(2), Events);
			PrintEvents();
		}
		const double Elapsed = std::chrono::duration<double>(FClock::now() - Start).count();
		uint64_t FaultTotal = 0;
		for (const uint64_t Count : Faults.GetCounts())
		{
			FaultTotal += Count;
		}
		Out << "Summary (" << EndReason << "):" << std::endl;
		Out << "  packets: " << PacketsTotal << " for " << Performers.size() << " performer(s) in " << FormatFixed(Elapsed, 2) << " s ("
			<< FormatFixed(Elapsed > 0.0 ? static_cast<double>(PacketsTotal) / Elapsed : 0.0, 1) << "/s)" << std::endl;
		if (Udp != nullptr)
		{
			Out << "  udp: " << Udp->GetDatagramsSent() << " datagrams sent, " << Udp->GetSendErrors() << " send errors" << std::endl;
		}
		if (Tcp != nullptr)
		{
			Out << "  tcp: " << Tcp->GetAcceptedCount() << " client(s) accepted, " << Tcp->GetStalledCount() << " dropped for not reading, "
				<< Tcp->GetSkippedPackets() << " packet sends skipped for full send buffers" << std::endl;
		}
		Out << "  faults: " << FormatFaults(Faults.GetCounts()) << " (total " << FaultTotal << ")" << std::endl;
		return 0;
	}
}
