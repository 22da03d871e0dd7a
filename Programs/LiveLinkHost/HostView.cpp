/*
 * Turns host messages, emulator output and subject statistics into terminal output, either as a
 * dashboard redrawn in place or as plain lines. Incoming text is escaped, printed at once when no
 * dashboard is being redrawn, and log lines are also kept in a short list for the next dashboard.
 * Update is polled and decides by the clock whether to draw; both modes build the same state first
 * and differ in how they format it. Direct printing goes through one repeat counter, which must be
 * flushed before other text is written.
 */
#include "HostView.h"

#include "LiveLinkClient.h"
#include "RetargetPreview.h"
#include "Roles/LiveLinkAnimationRole.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "SubjectStatistics.h"
#include "TerminalText.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
	constexpr double ScreenInterval = 0.25;
	constexpr double LineInterval = 1.0;
	constexpr size_t RecentLineCount = 10;

	/** The latest frame's hips translation of the subject, enabled or not. */
	bool GetStreamHips(FLiveLinkClient& Client, const FLiveLinkSubjectKey& Key, FVector& OutHips)
	{
		// Animation will point into Frame or Frames, so both are declared out here to outlive the
		// branches.
		FLiveLinkSubjectFrameData Frame;
		const FLiveLinkAnimationFrameData* Animation = nullptr;
		TArray<FLiveLinkFrameDataStruct> Frames;
		// Only an enabled subject is evaluated by name; for a disabled one the newest buffered
		// frame is read by its full key.
		if (Client.IsSubjectEnabled(Key, false))
		{
			if (Client.EvaluateFrame_AnyThread(Key.SubjectName, ULiveLinkAnimationRole::StaticClass(), Frame))
			{
				Animation = Frame.FrameData.Cast<FLiveLinkAnimationFrameData>();
			}
		}
		else if (Client.CopySubjectFrames_AnyThread(Key, Frames) && Frames.Num() > 0)
		{
			Animation = Frames.Last().Cast<FLiveLinkAnimationFrameData>();
		}
		if (Animation == nullptr || Animation->Transforms.Num() == 0)
		{
			return false;
		}
		// The first transform is taken as the hips.
		OutHips = Animation->Transforms[0].GetTranslation();
		return true;
	}
}

FHostView::FHostView(FILE* InOut, bool bInScreenMode) : Out(InOut), bScreenMode(bInScreenMode)
{
}

FHostView::~FHostView()
{
	// The cursor has to leave the screen first, so that a pending repeat note lands below it.
	StopRedrawing();
	PrintRepeats();
	std::fflush(Out);
}

// Passing false also resumes drawing after StopRedrawing, as both use bPaused. Zero in NextDraw
// makes the next Update draw without waiting.
void FHostView::SetPaused(bool bInPaused)
{
	if (bInPaused)
	{
		StopRedrawing();
	}
	bPaused = bInPaused;
	NextDraw = 0.0;
}

void FHostView::StopRedrawing()
{
	bPaused = true;
	if (bCursorOnScreen)
	{
		std::fputc('\n', Out);
		std::fflush(Out);
		bCursorOnScreen = false;
	}
}

// Three equal lines in a row print the line once; the note for the 2 repeats appears when a
// different line, a block or the destructor calls PrintRepeats.
void FHostView::PrintNow(const std::string& Line)
{
	if (Line == LastPrinted)
	{
		++PrintedRepeats;
		return;
	}
	PrintRepeats();
	LastPrinted = Line;
	std::fputs(Line.c_str(), Out);
	std::fputc('\n', Out);
	std::fflush(Out);
}

void FHostView::PrintRepeats()
{
	if (PrintedRepeats > 0)
	{
		const std::string Note = "\xE2\x80\xA6 repeated " + FTerminalText::CountOf(PrintedRepeats, "time");
		std::fprintf(Out, "%s\n", Note.c_str());
		std::fflush(Out);
	}
	// Forgetting the line means that the same text is printed in full next time, since a note or
	// block may now stand between.
	PrintedRepeats = 0;
	LastPrinted.clear();
}

void FHostView::AddLogLines(const std::vector<FHostLogLine>& Lines)
{
	for (const FHostLogLine& Line : Lines)
	{
		AddMessage(Line.Format());
	}
}

void FHostView::AddMessage(const std::string& Line)
{
	const std::string Escaped = FTerminalText::Escape(Line);
	if (!bScreenMode || bPaused)
	{
		PrintNow(Escaped);
	}
	// Repeats counts the further occurrences, so a run of equal lines takes one of the ten places
	// and cannot push out older messages.
	if (!RecentLines.empty() && RecentLines.back().Text == Escaped)
	{
		++RecentLines.back().Repeats;
		return;
	}
	RecentLines.push_back(FDashboardLogEntry{Escaped, 0});
	while (RecentLines.size() > RecentLineCount)
	{
		RecentLines.pop_front();
	}
}

void FHostView::AddEmulatorLine(const std::string& Line)
{
	if (Line.empty())
	{
		return;
	}
	EmulatorLine = "VelcastEmulator: " + FTerminalText::Escape(Line);
	if (!bScreenMode || bPaused)
	{
		PrintNow(EmulatorLine);
	}
}

void FHostView::PrintBlock(const std::string& Text)
{
	PrintRepeats();
	std::fputs(Text.c_str(), Out);
	std::fflush(Out);
}

FDashboardState FHostView::MakeDashboardState(FLiveLinkClient& Client, const FSubjectStatistics& Statistics, double Seconds) const
{
	FDashboardState State;
	State.Seconds = Seconds;
	if (!Title.empty())
	{
		// Title is stored raw and escaped here, whereas EmulatorLine was escaped on arrival.
		State.Headings.push_back(FTerminalText::Escape(Title));
	}
	if (!EmulatorLine.empty())
	{
		State.Headings.push_back(EmulatorLine);
	}
	State.Sources = Statistics.GetSources();
	State.bRetargeting = Preview != nullptr;
	for (const FSubjectFacts& Facts : Statistics.GetSubjects())
	{
		FDashboardSubject Subject;
		Subject.Facts = Facts;
		Subject.bHasHips = GetStreamHips(Client, Facts.Key, Subject.Hips);
		Subject.bHasTargetHips = Preview != nullptr && Preview->GetHipsPosition(Facts.Key.SubjectName, Subject.TargetHips);
		State.Subjects.push_back(Subject);
	}
	State.Log.assign(RecentLines.begin(), RecentLines.end());
	return State;
}

std::string FHostView::FormatStatusLine(const FDashboardState& State) const
{
	char Time[32];
	std::snprintf(Time, sizeof(Time), "[%.1f s]", State.Seconds);
	std::string Line = Time;
	for (const FSourceFacts& Source : State.Sources)
	{
		// Shutting down takes precedence over valid, and a reason is shown only for a source that
		// is neither.
		const std::string Validity = Source.bShuttingDown ? "shutting down"
			: Source.bValid                               ? "valid"
			: Source.Reason.empty()                       ? "not valid"
														  : "not valid (" + Source.Reason + ")";
		Line += "; source " + Source.Type + " " + Source.MachineName + " " + Source.Status + " " + Validity;
	}
	for (const FDashboardSubject& Subject : State.Subjects)
	{
		const FSubjectFacts& Facts = Subject.Facts;
		Line += "; subject " + Facts.Name + " (source #" + std::to_string(Facts.SourceNumber) + ") " + FTerminalText::CountOf(Facts.Frames, "frame") + " "
			+ FDashboard::FormatRate(Facts.Rate) + " age " + (Facts.Frames > 0 ? FDashboard::FormatAge(State.Seconds - Facts.LastTime) : "-")
			+ (Facts.bStalled ? " stalled" : "") + " dropped " + std::to_string(Facts.Dropped) + " non-finite "
			+ std::to_string(Facts.NonFiniteFrames) + " hips " + (Subject.bHasHips ? FDashboard::FormatPosition(Subject.Hips) : "-");
		if (State.bRetargeting)
		{
			Line += " target hips " + (Subject.bHasTargetHips ? FDashboard::FormatPosition(Subject.TargetHips) : std::string("-"));
		}
	}
	// Names, types and reasons come from outside, so the finished line is escaped as a whole.
	return FTerminalText::Escape(Line);
}

void FHostView::GetTerminalSize(int32& OutWidth, int32& OutHeight) const
{
	OutWidth = 80;
	OutHeight = 24;
	winsize Size{};
	// The call fails when Out is a file or pipe, and a terminal may report zero columns or rows;
	// both keep the 80 by 24 default.
	if (ioctl(fileno(Out), TIOCGWINSZ, &Size) == 0 && Size.ws_col > 0 && Size.ws_row > 0)
	{
		OutWidth = Size.ws_col;
		OutHeight = Size.ws_row;
	}
}

void FHostView::Update(FLiveLinkClient& Client, const FSubjectStatistics& Statistics, double Seconds, double Now)
{
	if (bPaused || Now < NextDraw)
	{
		return;
	}
	const FDashboardState State = MakeDashboardState(Client, Statistics, Seconds);
	if (!bScreenMode)
	{
		// Counting from the previous due time avoids drift: a line due at 5.0 and printed at 5.01
		// is followed by one at 6.0. After a long gap, say an Update at 7.3, 6.0 has already
		// passed, so the next is set to 8.3 instead of catching up with a burst.
		NextDraw = NextDraw == 0.0 ? Now + LineInterval : NextDraw + LineInterval;
		if (NextDraw <= Now)
		{
			NextDraw = Now + LineInterval;
		}
		PrintNow(FormatStatusLine(State));
		return;
	}

	NextDraw = Now + ScreenInterval;
	int32 Width = 0;
	int32 Height = 0;
	GetTerminalSize(Width, Height);
	// The escape sequences move the cursor home and clear the screen; they are sent in one string
	// with the new picture.
	const std::string Screen = "\x1b[H\x1b[2J" + FDashboard::Render(State, Width, Height);
	std::fputs(Screen.c_str(), Out);
	std::fflush(Out);
	bCursorOnScreen = true;
}
