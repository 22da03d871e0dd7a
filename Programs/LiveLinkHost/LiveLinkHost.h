#pragma once

#include "CoreMinimal.h"
#include "HostOptions.h"
#include "SourceDiagnosis.h"
#include "SubjectStatistics.h"

#include <csignal>
#include <memory>
#include <string>
#include <vector>

class FCreationPanelSession;
class FChildProcess;
class FFrameRecorder;
class FHostLogDevice;
class FHostView;
class FLiveLinkClient;
class FOutputFile;
class FRetargetPreview;
class FWebView;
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
	int Setup();
	bool SetUpRetargeting(std::string& OutError, int& OutExitCode);
	bool CreateSourceFromString(const std::string& ConnectionString, int& OutExitCode);
	/** The web view's form: makes a source through the Blueprint node; false with the error to show. */
	bool CreateSourceFromWeb(const std::string& ConnectionString, std::string& OutMessage);
	int StartWebView();
	int StartDemo();
	void Tick(double DeltaTime);
	void ReadPanelInput();
	void ShowPanelPrompt();
	void OnFrameAccepted(const FLiveLinkAcceptedFrame& Frame);
	/** The panel's "status": every source, and every subject with its source. */
	void PrintStatus();
	/** Removes every source in order and prints the summary when bPrintSummary. */
	void Shutdown(bool bPrintSummary);
	std::string FormatSummary(const std::vector<FSourceFacts>& Sources) const;
	/** Shows the log lines logged since the last call, writes them to --log-out and learns from them. */
	void ShowLogLines();
	/** The output files in use: frames, poses, log. */
	std::vector<FOutputFile*> GetOutputFiles() const;
	/** Reports each output file's failure once, at once; false when any has failed. */
	bool CheckOutputFiles();
	/** Closes every output file; false when any has failed, now or before. */
	bool CloseOutputFiles();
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
	std::unique_ptr<FOutputFile> LogFile;
	std::unique_ptr<FWebView> Web;
	bool bPanelOpen = false;
	bool bEmulatorEndReported = false;
	std::string PanelInput;

	bool bOutputFailureReported = false;

	FSubjectStatistics Statistics;
	FSourceDiagnosis Diagnosis;
};
