#include "Measurements.h"
#include "TrafficRig.h"

#include <algorithm>
#include <cmath>

namespace OstrelEndToEnd
{
	namespace
	{
		/** Seconds of traffic per probe of the lossless-rate search. */
		constexpr double ProbeSeconds = 0.2;
		constexpr double HighestProbeRate = 1.6e6;
		constexpr int64 SaturatedPackets = 60000;

		struct FProbe
		{
			bool bLossless = false;
			/** The rate the sender actually reached. */
			double SentRate = 0.0;
		};

		/**
		 * Sends ProbeSeconds of traffic at Rate and tells whether all of it arrived. A probe that lost packets is
		 * tried once more: on a shared machine one long descheduling of the receiving thread overflows the socket's
		 * default receive buffer whatever the receiver does per packet, and a rate counts as sustained if one of two
		 * runs of it lost nothing.
		 */
		FProbe ProbeRate(FTrafficRig& Rig, double Rate)
		{
			const int64 Count = std::max<int64>(2000, int64(Rate * ProbeSeconds));
			FProbe Probe;
			for (int32 Attempt = 0; Attempt < 2 && !Probe.bLossless; ++Attempt)
			{
				const int64 Before = Rig.Received();
				const FSendStats Stats = Rig.Send(Count, Rate);
				Probe.bLossless = Rig.WaitForReceived(Before + Count, 0.1) && Rig.Received() - Before == Count;
				Probe.SentRate = double(Stats.Sent) / Stats.Seconds;
			}
			return Probe;
		}

		/** The search's state: the highest lossless rate found so far and the lowest lossy one. */
		struct FRateSearch
		{
			double Good = 0.0;
			double GoodSent = 0.0;
			double Bad = 0.0;
			bool bSenderLimited = false;

			void Record(double Rate, const FProbe& Probe)
			{
				if (Probe.bLossless)
				{
					Good = Rate;
					GoodSent = Probe.SentRate;
				}
				else
				{
					Bad = Rate;
				}
			}
		};
	} // namespace

	FOutcome MeasureUdpLosslessRate(EReceiver Receiver, int32 Performers)
	{
		FTrafficRig Rig(ETransport::Udp, Receiver, Performers);
		if (!Rig.IsReady())
		{
			return FOutcome::Failure("the receiver did not start");
		}
		FRateSearch Search;
		double Rate = 8000.0;
		FProbe Probe = ProbeRate(Rig, Rate);
		while (!Probe.bLossless && Rate > 250.0)
		{
			Rate *= 0.5;
			Probe = ProbeRate(Rig, Rate);
		}
		if (Probe.bLossless)
		{
			Search.Record(Rate, Probe);
		}
		while (Search.Good > 0.0 && Search.Bad == 0.0 && !Search.bSenderLimited && Rate < HighestProbeRate)
		{
			Rate *= 2.0;
			Probe = ProbeRate(Rig, Rate);
			Search.Record(Rate, Probe);
			Search.bSenderLimited = Probe.bLossless && Probe.SentRate < 0.9 * Rate;
		}
		for (int32 Step = 0; Step < 3 && Search.Good > 0.0 && Search.Bad > 0.0; ++Step)
		{
			const double Middle = std::sqrt(Search.Good * Search.Bad);
			Search.Record(Middle, ProbeRate(Rig, Middle));
		}
		FOutcome Outcome;
		Outcome.Figures["lossless_pps"] = Search.GoodSent;
		Outcome.Figures["sender_limited"] = Search.bSenderLimited ? 1.0 : 0.0;
		Outcome.Figures["performers"] = Performers;
		return Outcome;
	}

	FOutcome MeasureTcpSaturatedRate(EReceiver Receiver, int32 Performers)
	{
		FTrafficRig Rig(ETransport::Tcp, Receiver, Performers);
		if (!Rig.IsReady())
		{
			return FOutcome::Failure("the receiver did not connect");
		}
		const int64 Before = Rig.Received();
		const uint64 Start = NowNs();
		Rig.Send(SaturatedPackets, 0.0);
		uint64 LastArrival = 0;
		if (!Rig.WaitForReceived(Before + SaturatedPackets, 1.0, &LastArrival))
		{
			return FOutcome::Failure("packets went missing on TCP");
		}
		FOutcome Outcome;
		Outcome.Figures["sustained_pps"] = double(SaturatedPackets) / (double(LastArrival - Start) * 1e-9);
		Outcome.Figures["performers"] = Performers;
		return Outcome;
	}
} // namespace OstrelEndToEnd
