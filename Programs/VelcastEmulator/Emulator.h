#pragma once

#include "EmulatorOptions.h"
#include "FaultInjector.h"
#include "PacketWriter.h"
#include "StreamPose.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace VelcastEmulator
{
	class FBvhConverter;
	class FBvhFile;
	class FSyntheticMotion;
	class FTcpBroadcaster;
	class FUdpSender;

	/**
	 * Plays the capture server for a set of options: loads the takes, opens the sockets, sends one packet per
	 * performer per tick at the chosen rate, and reports. A run that falls more than a few ticks behind (stopped by
	 * SIGSTOP, or a rate the machine cannot hold) says so once and goes on at its rate from the present instead of
	 * sending the late ticks in a burst; the take resumes where it stopped, so that the packets' content depends on
	 * nothing but the options. --seconds ends the run on time whatever the rate.
	 * Single-threaded; Run is called once.
	 */
	class FEmulator
	{
	public:
		explicit FEmulator(const FEmulatorOptions& Options);
		~FEmulator();

		/**
		 * Runs until the takes, --seconds or --count end, or until *StopRequested becomes non-zero (set it from a
		 * signal handler; loading ends on it too). Progress goes to Out, one line per event and per second, then a
		 * summary; warnings and errors go to Err. Returns the exit status: 0 done, 1 network failure, 2 unreadable or
		 * malformed input.
		 */
		int Run(std::ostream& Out, std::ostream& Err, const volatile std::sig_atomic_t* StopRequested);

		/** At most this many unknown joint names of one file are listed; the rest are counted in one line. */
		static constexpr size_t ListedUnknownJoints = 5;

	private:
		using FClock = std::chrono::steady_clock;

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

		/** Loads every take and makes the synthetic performers; false with ExitCode set when one fails. */
		bool LoadPerformers();
		bool LoadBvhPerformer(const FBvhPerformerOption& Option);
		/** Checks a take's frame rate against the limits of --rate; false with an error printed. */
		bool CheckFileRate(const std::string& Path, double FrameTime);
		bool OpenTransports();
		void PrintPlan() const;
		void WaitForClients();

		/** Plays tick after tick until an end; returns why it ended. */
		std::string Play();
		/** Waits for the current tick's time; false when the run ends first (signal or --seconds). */
		bool WaitForTick(std::string& OutEndReason);
		/** When the clock is more than a few ticks past the current tick's time, moves the schedule to the present. */
		void CatchUp(FClock::time_point Now);
		/** When the current tick is due: its time in the take, plus the stalls so far. */
		FClock::time_point GetTickTime() const;
		/** Sends the current tick's packet of every performer still playing; false once none is. */
		bool SendTick();
		/** Fills Pose with the performer's motion at Seconds; false when its take has ended. */
		bool SamplePerformer(FPerformer& Performer, double Seconds);
		void SendPacket(const std::vector<uint8_t>& Packet);
		void PrintStatusWhenDue();
		void PrintSummary(const std::string& EndReason, double Elapsed) const;
		/** Handles the TCP side until Deadline; true when the deadline passed, false on a signal or socket event. */
		bool WaitUntil(FClock::time_point Deadline);
		/** The time point Seconds after the start, kept within what the clock can represent. */
		FClock::time_point AtSeconds(double Seconds) const;
		void PrintEvents();
		bool IsStopping() const { return StopRequested != nullptr && *StopRequested != 0; }

		FEmulatorOptions Options;
		std::ostream* Out = nullptr;
		std::ostream* Err = nullptr;
		const volatile std::sig_atomic_t* StopRequested = nullptr;
		int ExitCode = 0;

		std::vector<FPerformer> Performers;
		double FileRate = 0.0;
		double Rate = 0.0;
		bool bLoops = false;
		std::unique_ptr<FUdpSender> Udp;
		std::unique_ptr<FTcpBroadcaster> Tcp;
		std::unique_ptr<FFaultInjector> Faults;
		std::vector<std::string> Events;
		FStreamPose Pose;
		std::vector<std::vector<uint8_t>> Sends;

		FClock::time_point Start;
		FClock::time_point NextStatus;
		uint64_t Tick = 0;
		uint64_t TicksSent = 0;
		/** How often the run fell behind, how far in all, and how far that moved the schedule. */
		uint64_t Stalls = 0;
		double StalledSeconds = 0.0;
		FClock::duration ScheduleShift{0};
		FClock::time_point FirstSendTime;
		FClock::time_point LastSendTime;
		uint64_t PacketsTotal = 0;
		uint64_t PacketsAtLastStatus = 0;
	};
}
