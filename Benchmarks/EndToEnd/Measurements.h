// The end-to-end measurements. Each runs once and returns the figures it measured; the runner repeats them and
// writes the figures for the report. Every one of them creates its own traffic, sources and client, and leaves no
// thread behind.
#pragma once

#include "Receivers.h"
#include "StampedTraffic.h"

#include <map>
#include <string>
#include <vector>

namespace OstrelEndToEnd
{
	/** The outcome of one run of a measurement: figures by name ("lossless_pps"), or why there are none. */
	struct FOutcome
	{
		bool bSucceeded = true;
		std::string Error;
		std::map<std::string, double> Figures;

		static FOutcome Failure(const std::string& Why)
		{
			FOutcome Outcome;
			Outcome.bSucceeded = false;
			Outcome.Error = Why;
			return Outcome;
		}
	};

	/**
	 * UDP: the highest paced rate at which every datagram is received. Doubles the rate from 8000 packets/s until a
	 * 0.2 s probe loses packets (or halves it first, when 8000 already does), then narrows the gap by three steps of
	 * bisection; stops early when the sender cannot reach the rate asked of it. Figures: lossless_pps,
	 * sender_limited (0 or 1), performers.
	 */
	FOutcome MeasureUdpLosslessRate(EReceiver Receiver, int32 Performers);

	/**
	 * TCP: a sender writes 60,000 packets as fast as the connection takes them; the rate is the packets divided by
	 * the time from the first send to the last arrival. Figures: sustained_pps, performers.
	 */
	FOutcome MeasureTcpSaturatedRate(EReceiver Receiver, int32 Performers);

	/**
	 * Send-to-receive latency at 120 Hz for each of 16 performers (1920 packets/s) over 2.5 s after a 0.25 s
	 * warm-up; for the plug-in, up to the client accepting the frame. When SamplesDir is not empty, every sample
	 * (microseconds, one a line) is appended to SamplesDir/latency_<transport>_<receiver>.txt. Figures: p50_us,
	 * p90_us, p99_us, p999_us, max_us, samples, lost.
	 */
	FOutcome MeasureLatency(ETransport Transport, EReceiver Receiver, const std::string& SamplesDir);

	/**
	 * How long the source's shutdown request (stop flag, socket closed, receive thread joined) takes while a sender
	 * floods it as fast as it can; five stops. Figures: stop_median_ms, stop_max_ms, flood_frames_per_s.
	 */
	FOutcome MeasureStopUnderFlood(ETransport Transport);

	/**
	 * N performers at 120 Hz each over UDP for two seconds. The receiver's CPU time is the process's less that of
	 * the sending thread and of the calling thread; divided by the performers and the wall time it is the share of
	 * one core each performer costs. Figures: cpu_percent_per_performer, cpu_us_per_packet, sender_cpu_percent,
	 * lost, performers.
	 */
	FOutcome MeasureCpuPerPerformer(EReceiver Receiver, int32 Performers);

	/**
	 * Resident memory one started UDP source adds to a client (source, network object, socket, parser, pose
	 * holder, receive thread), over 32 sources. Measured in a child process, so call it before this process starts
	 * any thread. Figures: bytes_per_source.
	 */
	FOutcome MeasureMemoryPerSource();

	/**
	 * Resident memory one subject adds to a client once its frame buffer is full, over 256 subjects on one source.
	 * Measured in a child process, like MeasureMemoryPerSource. Figures: bytes_per_subject, frames_buffered.
	 */
	FOutcome MeasureMemoryPerSubject();

	/** The sample at Fraction (0 to 1) of the sorted samples; 0 when there are none. */
	double Percentile(std::vector<double> Samples, double Fraction);
} // namespace OstrelEndToEnd
