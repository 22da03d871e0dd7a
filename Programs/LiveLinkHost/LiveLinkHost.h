#pragma once

#include "CoreMinimal.h"
#include "HostOptions.h"

#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FCreationPanelSession;
class FChildProcess;
class FFrameRecorder;
class FHostLogDevice;
class FHostView;
class FLiveLinkClient;
class FRetargetPreview;
struct FLiveLinkAcceptedFrame;

/**
 * The host program: plays the engine around the plug-in. It attaches a log device, loads the plug-in module,
 * runs a Live Link client on the calling (game) thread, creates sources through the plug-in's Blueprint node or
 * creation panel (or starts the demo), ticks the client, records and retargets what arrives, shows it, and on the
 * end of --seconds or a stop signal removes every source and prints a summary.
 */
class FLiveLinkHost
{
public:
	/** Exit statuses of Run. */
	static constexpr int ExitSuccess = 0;
	static constexpr int ExitFailure = 1;
	static constexpr int ExitBadInput = 2;

	/** ExecutableDirectory is where the host runs from: the plug-in is looked for in ../lib, the emulator beside it. */
	FLiveLinkHost(const FHostOptions& InOptions, const std::string& InExecutableDirectory);
	~FLiveLinkHost();

	/** Runs until --seconds have passed or *StopRequested turns non-zero; returns the exit status. */
	int Run(const volatile std::sig_atomic_t* StopRequested);

private:
	/** What the host counts of one subject from the frames the client accepted. */
	struct FSubjectTally
	{
		std::string Name;
		std::string SourceGuid;
		int64 Frames = 0;
		double FirstTime = 0.0;
		double LastTime = 0.0;
		int64 Dropped = 0;
		/** Frames counted when the subject was last retargeted. */
		int64 RetargetedFrames = 0;
	};

	int Setup();
	bool SetUpRetargeting(std::string& OutError, int& OutExitCode);
	bool CreateSourceFromString(const std::string& ConnectionString, int& OutExitCode);
	int StartDemo();
	void Tick(double DeltaTime);
	void ReadPanelInput();
	void OnFrameAccepted(const FLiveLinkAcceptedFrame& Frame);
	void PrintStatus();
	/** Removes every source in order and prints the summary when bPrintSummary. */
	void Shutdown(bool bPrintSummary);
	void ShowLogLines();
	void Fail(const std::string& Message);
	double GetSeconds() const;

	FHostOptions Options;
	std::string ExecutableDirectory;
	double StartTime = 0.0;

	std::unique_ptr<FHostLogDevice> LogDevice;
	std::unique_ptr<FHostView> View;
	std::unique_ptr<FLiveLinkClient> Client;
	std::unique_ptr<FFrameRecorder> Recorder;
	std::unique_ptr<FRetargetPreview> Retarget;
	std::unique_ptr<FCreationPanelSession> Panel;
	std::unique_ptr<FChildProcess> Emulator;
	bool bPanelOpen = false;
	bool bEmulatorEndReported = false;
	std::string PanelInput;

	/** Keyed by source GUID and subject name; SubjectOrder lists the keys in the order the subjects appeared. */
	std::map<std::string, FSubjectTally> Subjects;
	std::vector<std::string> SubjectOrder;
};
