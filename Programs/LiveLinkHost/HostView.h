#pragma once

#include "CoreMinimal.h"
#include "Dashboard.h"
#include "HostLogDevice.h"

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

class FLiveLinkClient;
class FRetargetPreview;
class FSubjectStatistics;

/**
 * What the host shows while it runs. On a terminal (screen mode) the dashboard (FDashboard), redrawn four times per
 * second to the terminal's size. Otherwise (line mode) one status line per second, and every log line and message
 * as it comes. While paused (the creation panel has the terminal) nothing is redrawn and lines are printed as they
 * come in both modes. Every text is escaped before it is shown, and a line that comes again right after itself is
 * counted ("… repeated 1,204 times") rather than shown again. Game thread.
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

	/**
	 * Redraws the screen or prints the status line when it is due, from Statistics (updated by the caller) and the
	 * client's latest frames; Seconds is the time since the host started, Now the platform time.
	 */
	void Update(FLiveLinkClient& Client, const FSubjectStatistics& Statistics, double Seconds, double Now);

	/** Stops redrawing for good: from now on every line is printed as it comes, below the last screen. */
	void StopRedrawing();

	/** Prints Text at once, as it is (a final summary, say), after the screen when one was drawn. */
	void PrintBlock(const std::string& Text);

	/** The state the screen would show now; Statistics must be up to date. */
	FDashboardState MakeDashboardState(FLiveLinkClient& Client, const FSubjectStatistics& Statistics, double Seconds) const;

private:
	void PrintNow(const std::string& Line);
	/** Prints the count of repeats of the latest printed line, if any, and forgets it. */
	void PrintRepeats();
	std::string FormatStatusLine(const FDashboardState& State) const;
	/** The terminal's columns and rows; 80 by 24 when the output is no terminal. */
	void GetTerminalSize(int32& OutWidth, int32& OutHeight) const;

	FILE* Out;
	bool bScreenMode;
	bool bPaused = false;
	/** A screen was drawn and the cursor still stands at its last line's end. */
	bool bCursorOnScreen = false;
	std::string Title;
	std::string EmulatorLine;
	const FRetargetPreview* Preview = nullptr;
	double NextDraw = 0.0;
	/** The latest log lines and messages, escaped, for the screen. */
	std::deque<FDashboardLogEntry> RecentLines;
	/** The latest line printed as it came, and how often it came again since. */
	std::string LastPrinted;
	int64 PrintedRepeats = 0;
};
