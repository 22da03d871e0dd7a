/*
 * Turns a snapshot of sources, subjects and log entries into one block of text that fits a
 * terminal of a given width and height. Render first formats the source and log rows to learn how
 * much room they want, then lets AppendSection place the sources, the subjects and the log in that
 * order, each within a line budget. Columns are aligned by padding header and cells to the same
 * widths, so a width must change in both places. No state is kept between frames.
 */
#include "Dashboard.h"

#include "TerminalText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
	// The width of the "NAME" caption, so the header fits even when the names are shorter.
	constexpr size_t MinNameWidth = 4;
	/** Performer names are at most 32 bytes on the wire. */
	constexpr size_t MaxNameWidth = 32;
	// Wide enough for what FormatCoordinate returns: "-999999.9" and "-1.00e+06" both take nine
	// columns. Three such columns and two spaces make the 29 used for the HIPS column.
	constexpr size_t CoordinateWidth = 9;

	typedef std::vector<std::string> FLines;

	std::string Format(const char* FormatText, double Value)
	{
		char Text[64];
		std::snprintf(Text, sizeof(Text), FormatText, Value);
		return Text;
	}

	std::string Column(const std::string& Text, size_t Width, bool bAlignRight = false)
	{
		return FTerminalText::Pad(Text, Width, bAlignRight);
	}

	std::string FormatColumns(const FVector& Position)
	{
		return Column(FDashboard::FormatCoordinate(Position.X), CoordinateWidth, true) + " " +
		       Column(FDashboard::FormatCoordinate(Position.Y), CoordinateWidth, true) + " " +
		       Column(FDashboard::FormatCoordinate(Position.Z), CoordinateWidth, true);
	}

	std::string FormatValidity(const FSourceFacts& Source)
	{
		// Shutting down takes precedence over valid, so a source that is both is shown as shutting
		// down.
		if (Source.bShuttingDown)
		{
			return "shutting down";
		}
		if (Source.bValid)
		{
			return "valid";
		}
		return Source.Reason.empty() ? "not valid" : "not valid (" + FTerminalText::Escape(Source.Reason) + ")";
	}

	FLines MakeSourceRows(const FDashboardState& State)
	{
		FLines Rows;
		for (const FSourceFacts& Source : State.Sources)
		{
			// The widths 3, 14, 21 and 10 match the spacing of the header text in Render.
			Rows.push_back("  " + Column("#" + std::to_string(Source.Number), 3) + " " +
			               Column(FTerminalText::Escape(Source.Type), 14) + " " +
			               Column(FTerminalText::Escape(Source.MachineName), 21) + " " +
			               Column(FTerminalText::Escape(Source.Status), 10) + " " + FormatValidity(Source));
		}
		return Rows;
	}

	size_t GetNameWidth(const FDashboardState& State)
	{
		size_t Width = MinNameWidth;
		for (const FDashboardSubject& Subject : State.Subjects)
		{
			// Measures the escaped name, since that is what gets printed and escaping can lengthen
			// it.
			Width = std::max(Width, FTerminalText::GetWidth(FTerminalText::Escape(Subject.Facts.Name)));
		}
		return std::min(Width, MaxNameWidth);
	}

	std::string MakeSubjectHeader(const FDashboardState& State, size_t NameWidth)
	{
		// Cell widths and alignment here must match MakeSubjectRow column by column.
		return "  " + Column("NAME", NameWidth) + " " + Column("SRC", 3) + " " + Column("FRAMES", 9, true) + " " +
		       Column("RATE", 10, true) + " " + Column("AGE", 8, true) + " " + Column("STATE", 7) + " " +
		       Column("DROPPED", 7, true) + " " + Column("NON-FIN", 7, true) + "  " + Column("HIPS", 29) +
		       (State.bRetargeting ? "  TARGET HIPS" : "");
	}

	std::string MakeSubjectRow(const FDashboardState& State, const FDashboardSubject& Subject, size_t NameWidth)
	{
		const FSubjectFacts& Facts = Subject.Facts;
		const std::string Source = Facts.SourceNumber > 0 ? "#" + std::to_string(Facts.SourceNumber) : "-";
		// Before the first frame the age is "-", because there is no arrival time to count from.
		std::string Row =
		    "  " + Column(FTerminalText::Escape(Facts.Name), NameWidth) + " " + Column(Source, 3) + " " +
		    Column(FTerminalText::FormatCount(Facts.Frames), 9, true) + " " +
		    Column(FDashboard::FormatRate(Facts.Rate), 10, true) + " " +
		    Column(Facts.Frames > 0 ? FDashboard::FormatAge(State.Seconds - Facts.LastTime) : "-", 8, true) + " " +
		    Column(Facts.bStalled ? "stalled" : "", 7) + " " +
		    Column(FTerminalText::FormatCount(Facts.Dropped), 7, true) + " " +
		    Column(FTerminalText::FormatCount(Facts.NonFiniteFrames), 7, true) + "  " +
		    (Subject.bHasHips ? FormatColumns(Subject.Hips) : Column("-", 29));
		if (State.bRetargeting)
		{
			Row += "  " + (Subject.bHasTargetHips ? FormatColumns(Subject.TargetHips) : std::string("-"));
		}
		return Row;
	}

	FLines MakeLogRows(const FDashboardState& State)
	{
		FLines Rows;
		for (const FDashboardLogEntry& Entry : State.Log)
		{
			Rows.push_back("  " + Entry.Text);
			// The repeat note is a row of its own, so one entry can take up two lines of the log's
			// budget.
			if (Entry.Repeats > 0)
			{
				Rows.push_back("    \xE2\x80\xA6 repeated " + FTerminalText::CountOf(Entry.Repeats, "time"));
			}
		}
		return Rows;
	}

	/**
	 * Appends a section (a blank line, its caption, an optional column header and its rows) in at most MaxLines
	 * lines; rows that do not fit are summed up in the last line. Keeps the newest rows when bKeepLast (a log),
	 * the first ones otherwise. Returns the lines used.
	 */
	size_t AppendSection(FLines& Screen, const std::string& Caption, const std::string& Header, const FLines& Rows,
	                     size_t MaxLines, bool bKeepLast = false)
	{
		// The blank line and the caption, plus the header if there is one. A section that cannot
		// fit these is left out entirely and uses 0 lines.
		const size_t Fixed = 2 + (Header.empty() ? 0 : 1);
		if (MaxLines < Fixed)
		{
			return 0;
		}
		Screen.push_back("");
		Screen.push_back(Caption);
		if (!Header.empty())
		{
			Screen.push_back(Header);
		}
		const size_t Room = MaxLines - Fixed;
		if (Rows.size() <= Room)
		{
			Screen.insert(Screen.end(), Rows.begin(), Rows.end());
			return Fixed + Rows.size();
		}
		if (Room == 0)
		{
			return Fixed;
		}
		// One line is given up for the summary. With 10 rows and room for 4, three rows are shown
		// and the summary counts the other 7.
		const size_t Shown = Room - 1;
		const std::string More = "  \xE2\x80\xA6 " + FTerminalText::FormatCount(int64(Rows.size() - Shown)) +
		                         (bKeepLast ? " earlier" : " more");
		if (bKeepLast)
		{
			// The summary of a log goes above the rows, where the older entries would have been,
			// so the section still reads from old to new.
			Screen.push_back(More);
			Screen.insert(Screen.end(), Rows.end() - std::ptrdiff_t(Shown), Rows.end());
		}
		else
		{
			Screen.insert(Screen.end(), Rows.begin(), Rows.begin() + std::ptrdiff_t(Shown));
			Screen.push_back(More);
		}
		return MaxLines;
	}
} // namespace

std::string FDashboard::FormatRate(double Rate)
{
	// A negative rate stands for no known rate and is shown as a dash.
	return Rate < 0.0 ? std::string("\xE2\x80\x93") : Format("%.1f Hz", Rate);
}

std::string FDashboard::FormatAge(double Seconds)
{
	// A time slightly ahead of the clock counts as age 0.
	const double Age = std::max(0.0, Seconds);
	if (Age < 10.0)
	{
		// Rounded down, so that nothing reads "-0 ms" or "10000 ms".
		return std::to_string(int64(Age * 1000.0)) + " ms";
	}
	// Cuts to tenths instead of rounding, so 99.99 reads "99.9 s" and not "100.0 s". From 100
	// seconds on, only whole seconds are shown.
	return Age < 100.0 ? Format("%.1f s", std::floor(Age * 10.0) / 10.0) : std::to_string(int64(Age)) + " s";
}

std::string FDashboard::FormatCoordinate(float Value)
{
	// Handled before any formatting, because C libraries differ in how they print a NaN.
	if (std::isnan(Value))
	{
		return "nan";
	}
	if (std::isinf(Value))
	{
		return Value < 0.0f ? "-inf" : "inf";
	}
	// Rounded to tenths first, so that a value such as -0.04 becomes zero and can be caught by the
	// test below.
	const double Rounded = std::round(double(Value) * 10.0) / 10.0;
	if (std::fabs(Rounded) < 1e6)
	{
		// Keeps "-0.0" from a tiny negative value out of the columns.
		return Format("%.1f", Rounded == 0.0 ? 0.0 : Rounded);
	}
	return Format("%.2e", double(Value));
}

std::string FDashboard::FormatPosition(const FVector& Position)
{
	return "(" + FormatCoordinate(Position.X) + ", " + FormatCoordinate(Position.Y) + ", " +
	       FormatCoordinate(Position.Z) + ")";
}

std::string FDashboard::Render(const FDashboardState& State, int32 Width, int32 Height)
{
	FLines Screen;
	const size_t MaxLines = size_t(std::max(Height, 1));
	Screen.push_back("LiveLinkHost  " + Format("%.1f", State.Seconds) + " s  (Ctrl-C to stop)");
	for (const std::string& Heading : State.Headings)
	{
		Screen.push_back(Heading);
	}
	// Cuts off headings that exceed the height; taking the smaller size keeps resize from adding
	// blank lines.
	Screen.resize(std::min(Screen.size(), MaxLines));

	// Sources and the log get about a quarter of the room each at most; subjects take what is left, and whatever
	// they leave goes to the log.
	const size_t Room = MaxLines - Screen.size();
	const FLines SourceRows = MakeSourceRows(State);
	// Built before the subjects although drawn last, because the number of log rows decides how
	// much room the subjects must leave.
	const FLines LogRows = MakeLogRows(State);
	// The 3 covers blank line, caption and header. With height 40 and three headings, Room is 36
	// and a quarter is 9, so two sources take 5 lines.
	const size_t SourceLines = AppendSection(
	    Screen, "Sources (" + std::to_string(State.Sources.size()) + ")",
	    SourceRows.empty() ? std::string() : "  #   TYPE           MACHINE               STATUS     VALID", SourceRows,
	    std::min(3 + SourceRows.size(), std::max<size_t>(4, Room / 4)));
	// Continuing that example, 20 log rows want 22 lines but are held to 9, which leaves the
	// subjects 36 - 5 - 9 = 22.
	const size_t LogWanted = std::min(2 + LogRows.size(), std::max<size_t>(3, Room / 4));
	const size_t SubjectRoom = Room - SourceLines > LogWanted ? Room - SourceLines - LogWanted : 0;

	// Measured over all subjects, including those that may not fit, so the columns stay put when
	// the height changes.
	const size_t NameWidth = GetNameWidth(State);
	FLines SubjectRows;
	for (const FDashboardSubject& Subject : State.Subjects)
	{
		SubjectRows.push_back(MakeSubjectRow(State, Subject, NameWidth));
	}
	// The placeholder is an ordinary row, but the header and the count in the caption go by
	// State.Subjects, so no header appears above it.
	if (SubjectRows.empty())
	{
		SubjectRows.push_back("  no subjects yet");
	}
	const size_t SubjectLines = AppendSection(
	    Screen, "Subjects (" + std::to_string(State.Subjects.size()) + ")",
	    State.Subjects.empty() ? std::string() : MakeSubjectHeader(State, NameWidth), SubjectRows, SubjectRoom);
	// The log gets what the subjects really left, not just its reserve. If five subjects use 8 of
	// their 22 lines, 36 - 5 - 8 = 23 remain, and the 20 rows fit after all.
	AppendSection(Screen, "Log", std::string(), LogRows, Room - SourceLines - SubjectLines, true);

	std::string Text;
	// The minimum sizes of the sections can exceed a very short window, so the output is cut at
	// MaxLines here.
	for (size_t Index = 0; Index < Screen.size() && Index < MaxLines; ++Index)
	{
		// Line breaks go between lines only, since one after the last line could scroll a full
		// terminal.
		Text += (Index == 0 ? "" : "\n") + FTerminalText::Clip(Screen[Index], size_t(std::max(Width, 1)));
	}
	return Text;
}
