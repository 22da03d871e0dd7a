#pragma once

#include "CoreMinimal.h"
#include "HostLogDevice.h"
#include "LiveLinkTypes.h"

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

class FLiveLinkClient;
class FRetargetPreview;

/**
 * What the host shows while it runs. On a terminal (screen mode) a screen redrawn four times per second: the
 * client's sources (type, machine name, status, validity), its subjects (frames, rate over the last second, age of
 * the latest frame, dropped frames, hips position, and the retargeted hips with a target), the latest log lines with
 * their verbosity and the latest line of the demo's emulator. Otherwise (line mode) one status line per second, and
 * every log line and message as it comes. While paused (the creation panel has the terminal) nothing is redrawn and
 * lines are printed as they come in both modes. Game thread.
 */
class FHostView
{
public:
	FHostView(FILE* InOut, bool bInScreenMode);
	/** Leaves the screen as it was last drawn, with the cursor below it. */
	~FHostView();

	bool IsScreenMode() const { return bScreenMode; }

	void SetPaused(bool bInPaused);
	/** Shown in the screen's header, e.g. what the demo plays. */
	void SetTitle(const std::string& InTitle) { Title = InTitle; }
	/** A target to show the retargeted hips of; null for none. */
	void SetRetargetPreview(const FRetargetPreview* InPreview) { Preview = InPreview; }

	void AddLogLines(const std::vector<FHostLogLine>& Lines);
	/** A message of the host, shown like a log line. */
	void AddMessage(const std::string& Line);
	/** A line the demo's emulator printed: the latest one stays on the screen; in line mode each is printed. */
	void AddEmulatorLine(const std::string& Line);

	/** Redraws the screen or prints the status line when it is due; Seconds is the time since the host started. */
	void Update(FLiveLinkClient& Client, double Seconds, double Now);

	/** Stops redrawing for good: from now on every line is printed as it comes, below the last screen. */
	void StopRedrawing() { bPaused = true; }

	/** Prints Text at once, as it is (a final summary, say), after the screen when one was drawn. */
	void PrintBlock(const std::string& Text);

private:
	struct FRateSample
	{
		double Time = 0.0;
		int64 Frames = 0;
	};

	std::string FormatSources(const FLiveLinkClient& Client, bool bMultiLine) const;
	std::string FormatSubjects(FLiveLinkClient& Client, double Now, bool bMultiLine);
	void PrintNow(const std::string& Line);
	/** Records the subject's frame count and returns its rate over about the last second. */
	double UpdateRate(const FLiveLinkSubjectKey& Key, int64 Frames, double Now);

	FILE* Out;
	bool bScreenMode;
	bool bPaused = false;
	bool bScreenDrawn = false;
	std::string Title;
	std::string EmulatorLine;
	const FRetargetPreview* Preview = nullptr;
	double NextDraw = 0.0;
	/** The latest log lines and messages, for the screen. */
	std::deque<std::string> RecentLines;
	/** Per subject, the frame counts of the latest updates, enough to reach back one rate window. */
	std::map<std::string, std::deque<FRateSample>> RateSamples;
};
