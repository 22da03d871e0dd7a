#include "Measurements.h"
#include "TrafficRig.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <thread>

namespace OstrelEndToEnd
{
	namespace
	{
		constexpr int32 LatencyPerformers = 16;
		constexpr double LatencySeconds = 2.5;
		constexpr double LatencyWarmUpSeconds = 0.25;
		constexpr int32 StopTrials = 5;
		/**
		 * Frames the flooded source must have pushed before it is stopped: enough for its socket to be full and its
		 * thread busy when asked to stop, and for the flood's rate to be measured over a tenth of a second or so.
		 */
		constexpr int64 FloodFramesBeforeStop = 10000;
		constexpr double CpuMeasureSeconds = 2.0;

		void AppendSamples(const std::string& SamplesDir, ETransport Transport, EReceiver Receiver,
		                   const std::vector<double>& Samples)
		{
			if (SamplesDir.empty())
			{
				return;
			}
			std::ofstream Out(SamplesDir + "/latency_" + TransportName(Transport) + "_" + ReceiverName(Receiver) +
			                      ".txt",
			                  std::ios::app);
			for (const double Sample : Samples)
			{
				Out << Sample << '\n';
			}
		}

		/** Sends Count packets at Rate on a thread of its own while this thread ticks the client, as a game thread
		 * does. */
		void SendWhileTicking(FTrafficRig& Rig, int64 Count, double Rate)
		{
			std::atomic<bool> bSending{true};
			std::thread Sender(
			    [&]
			    {
				    Rig.Send(Count, Rate);
				    bSending.store(false);
			    });
			while (bSending.load())
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
				Rig.Tick();
			}
			Sender.join();
		}

		/** One stop of a flooded source; adds the stop's milliseconds and the flood's frames and seconds. */
		bool StopOnce(ETransport Transport, std::vector<double>& StopMs, int64& FloodFrames, double& FloodSeconds)
		{
			FTrafficRig Rig(Transport, EReceiver::Plugin, 1);
			if (!Rig.IsReady())
			{
				return false;
			}
			std::atomic<bool> bStop{false};
			const int64 Before = Rig.Received();
			const uint64 FloodStart = NowNs();
			std::thread Flood([&] { Rig.Send(std::numeric_limits<int64>::max(), 0.0, &bStop); });
			Rig.WaitForReceived(Before + FloodFramesBeforeStop, 2.0);
			FloodFrames += Rig.Received() - Before;
			FloodSeconds += double(NowNs() - FloodStart) * 1e-9;
			const uint64 StopStart = NowNs();
			Rig.Plugin->Source->RequestSourceShutdown();
			StopMs.push_back(double(NowNs() - StopStart) * 1e-6);
			bStop.store(true);
			// A TCP sender may be blocked on a full connection that no one reads any more.
			Rig.Sender.Shutdown();
			Flood.join();
			return true;
		}
	} // namespace

	double Percentile(std::vector<double> Samples, double Fraction)
	{
		if (Samples.empty())
		{
			return 0.0;
		}
		std::sort(Samples.begin(), Samples.end());
		const size_t Index = std::min(Samples.size() - 1,
		                              size_t(std::ceil(Fraction * double(Samples.size()))) - (Fraction > 0.0 ? 1 : 0));
		return Samples[Index];
	}

	FOutcome MeasureLatency(ETransport Transport, EReceiver Receiver, const std::string& SamplesDir)
	{
		const double Rate = PerformerHz * LatencyPerformers;
		const int64 Count = int64(Rate * (LatencyWarmUpSeconds + LatencySeconds));
		FTrafficRig Rig(Transport, Receiver, LatencyPerformers);
		if (!Rig.IsReady())
		{
			return FOutcome::Failure("the receiver did not start");
		}
		if (Rig.Plugin)
		{
			Rig.Plugin->ObserveLatencies();
		}
		const int64 Before = Rig.Received();
		Rig.Latencies().Start(NowNs() + uint64(LatencyWarmUpSeconds * 1e9));
		SendWhileTicking(Rig, Count, Rate);
		Rig.WaitForReceived(Before + Count, 0.2);
		Rig.Tick();
		const std::vector<double> Samples = Rig.Latencies().Take();
		AppendSamples(SamplesDir, Transport, Receiver, Samples);
		FOutcome Outcome;
		Outcome.Figures["p50_us"] = Percentile(Samples, 0.5);
		Outcome.Figures["p90_us"] = Percentile(Samples, 0.9);
		Outcome.Figures["p99_us"] = Percentile(Samples, 0.99);
		Outcome.Figures["p999_us"] = Percentile(Samples, 0.999);
		Outcome.Figures["max_us"] = Percentile(Samples, 1.0);
		Outcome.Figures["samples"] = double(Samples.size());
		Outcome.Figures["lost"] = double(Before + Count - Rig.Received());
		return Outcome;
	}

	FOutcome MeasureStopUnderFlood(ETransport Transport)
	{
		std::vector<double> StopMs;
		int64 FloodFrames = 0;
		double FloodSeconds = 0.0;
		for (int32 Trial = 0; Trial < StopTrials; ++Trial)
		{
			if (!StopOnce(Transport, StopMs, FloodFrames, FloodSeconds))
			{
				return FOutcome::Failure("the source did not start");
			}
		}
		FOutcome Outcome;
		Outcome.Figures["stop_median_ms"] = Percentile(StopMs, 0.5);
		Outcome.Figures["stop_max_ms"] = Percentile(StopMs, 1.0);
		Outcome.Figures["flood_frames_per_s"] = FloodSeconds > 0.0 ? double(FloodFrames) / FloodSeconds : 0.0;
		return Outcome;
	}

	FOutcome MeasureCpuPerPerformer(EReceiver Receiver, int32 Performers)
	{
		const double Rate = PerformerHz * Performers;
		const int64 Count = int64(Rate * CpuMeasureSeconds);
		FTrafficRig Rig(ETransport::Udp, Receiver, Performers);
		if (!Rig.IsReady())
		{
			return FOutcome::Failure("the receiver did not start");
		}
		const int64 Before = Rig.Received();
		FSendStats Stats;
		const double ProcessStart = CpuSeconds(RUSAGE_SELF);
		const double ThisThreadStart = CpuSeconds(RUSAGE_THREAD);
		const uint64 WallStart = NowNs();
		std::thread Sender([&] { Stats = Rig.Send(Count, Rate); });
		Sender.join();
		// The wall time ends with the last arrival, which may come a little after the last send.
		uint64 LastArrival = 0;
		Rig.WaitForReceived(Before + Count, 0.05, &LastArrival);
		const double Wall = double(std::max(LastArrival, WallStart + uint64(Stats.Seconds * 1e9)) - WallStart) * 1e-9;
		const double ReceiverCpu =
		    (CpuSeconds(RUSAGE_SELF) - ProcessStart) - Stats.CpuSeconds - (CpuSeconds(RUSAGE_THREAD) - ThisThreadStart);
		const int64 Received = Rig.Received() - Before;
		FOutcome Outcome;
		Outcome.Figures["cpu_percent_per_performer"] = 100.0 * ReceiverCpu / Wall / Performers;
		Outcome.Figures["cpu_us_per_packet"] = Received > 0 ? ReceiverCpu / double(Received) * 1e6 : 0.0;
		Outcome.Figures["sender_cpu_percent"] = 100.0 * Stats.CpuSeconds / Wall;
		Outcome.Figures["lost"] = double(Count - Received);
		Outcome.Figures["performers"] = Performers;
		return Outcome;
	}
} // namespace OstrelEndToEnd
