// The host's terminal view: values in fixed columns, and the whole screen kept to the terminal's size.
#include "Dashboard.h"
#include "TerminalText.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace
{
	// A final newline adds no empty entry, so the size of the result is the number of rows on the
	// screen.
	std::vector<std::string> SplitLines(const std::string& Text)
	{
		std::vector<std::string> Lines;
		std::istringstream Stream(Text);
		for (std::string Line; std::getline(Stream, Line);)
		{
			Lines.push_back(Line);
		}
		return Lines;
	}

	FSourceFacts MakeSource(int32 Number, const std::string& Machine, bool bValid, const std::string& Reason)
	{
		FSourceFacts Source;
		Source.Number = Number;
		Source.Type = "Velcast Live";
		Source.MachineName = Machine;
		Source.Status = "Running";
		Source.bValid = bValid;
		Source.Reason = Reason;
		return Source;
	}

	/** Subject Index of a busy run: long names, one with escape sequences, odd positions, one stalled. */
	FDashboardSubject MakeSubject(int32 Index)
	{
		FDashboardSubject Subject;
		FSubjectFacts& Facts = Subject.Facts;
		// The prefix has 27 characters and adding 10000 keeps the number at five digits, so these
		// names fill 32 characters exactly and the resize below cuts nothing from them.
		Facts.Name = Index == 0 ? std::string("\x1b[2J\x1b[31mIntruder\nName")
		                        : "Performer_With_A_Long_Name_" + std::to_string(10000 + Index);
		// The minimum keeps resize from padding the shorter first name with null characters.
		Facts.Name.resize(std::min<size_t>(Facts.Name.size(), 32));
		Facts.SourceNumber = 1 + Index % 2;
		// One frame gives no interval to measure, so subject 1 has the rate -1, which is drawn as
		// a dash.
		Facts.Frames = Index == 1 ? 1 : 123456 + Index;
		Facts.Rate = Index == 1 ? -1.0 : 240.0;
		// The 80 by 24 test renders at 12.5 seconds: the stalled subject's last frame is then 1.5
		// seconds old, the others' 0.
		Facts.LastTime = Index == 2 ? 11.0 : 12.5;
		Facts.bStalled = Index == 2;
		Facts.NonFiniteFrames = Index == 3 ? 17 : 0;
		Subject.bHasHips = true;
		const float NaN = std::numeric_limits<float>::quiet_NaN();
		// Subject 3 has a value near the float maximum, a NaN and an infinity. The others have a Y
		// of -0.01, which must round to 0.0 without a minus sign.
		Subject.Hips =
		    Index == 3 ? FVector(3e38f, NaN, -std::numeric_limits<float>::infinity()) : FVector(1.25f, -0.01f, 95.0f);
		return Subject;
	}
} // namespace

TEST(Dashboard, FormatsValuesInFixedWidths)
{
	// Ordinary values have one decimal, and -999999.9 fills the nine characters exactly. 1234567
	// already takes the exponent form, which keeps even -3e38 at nine.
	const std::pair<float, const char*> Coordinates[] = {{0.0f, "0.0"},
	                                                     {-0.01f, "0.0"},
	                                                     {123.46f, "123.5"},
	                                                     {-999999.9f, "-999999.9"},
	                                                     {1234567.0f, "1.23e+06"},
	                                                     {3e38f, "3.00e+38"},
	                                                     {-3e38f, "-3.00e+38"},
	                                                     {std::numeric_limits<float>::quiet_NaN(), "nan"},
	                                                     {-std::numeric_limits<float>::infinity(), "-inf"}};
	for (const auto& [Value, Expected] : Coordinates)
	{
		EXPECT_EQ(FDashboard::FormatCoordinate(Value), Expected);
		EXPECT_LE(FDashboard::FormatCoordinate(Value).size(), 9u);
	}
	// Up to 9.9999 s the age is in whole milliseconds, cut and not rounded: 12.5 gives 12 and
	// 9999.9 gives 9999. Longer ages are in seconds, where 250.7 loses its fraction too. A
	// slightly negative age shows as zero.
	const std::pair<double, const char*> Ages[] = {
	    {-0.0004, "0 ms"}, {0.0125, "12 ms"}, {9.9999, "9999 ms"}, {12.34, "12.3 s"}, {250.7, "250 s"}};
	for (const auto& [Seconds, Expected] : Ages)
	{
		EXPECT_EQ(FDashboard::FormatAge(Seconds), Expected);
	}
	EXPECT_EQ(FDashboard::FormatRate(-1.0), "\xE2\x80\x93");
	EXPECT_EQ(FDashboard::FormatRate(119.96), "120.0 Hz");
}

TEST(Dashboard, ScreenOf80By24KeepsItsHeaderAndSumsUpWhatDoesNotFit)
{
	// Forty subjects, twelve log entries and two sources cannot fit in 24 rows, so both the
	// subject list and the log have to be shortened.
	FDashboardState State;
	State.Seconds = 12.5;
	State.Headings = {
	    "Demo: VelcastEmulator streams 01_01.bvh for Performer1 and Performer2 to 127.0.0.1:40000 (UDP); retargeted"};
	State.Sources = {MakeSource(1, "127.0.0.1:7002", true, ""),
	                 MakeSource(2, "0.0.0.0:7003", false,
	                            "bind failed: FUdpSocketBuilder: Failed to bind Morvane UDP Network to 0.0.0.0:7003")};
	for (int32 Index = 0; Index < 40; ++Index)
	{
		State.Subjects.push_back(MakeSubject(Index));
	}
	for (int32 Index = 0; Index < 12; ++Index)
	{
		State.Log.push_back(FDashboardLogEntry{"OstrelLiveLink: Log: line " + std::to_string(Index), 0});
	}
	// The newest entry is replaced by one with 1204 repeats, to check the repeat line and its
	// thousands separator.
	State.Log.back() =
	    FDashboardLogEntry{"OstrelLiveLink: Error: Parse received data failed. Please check the server version.", 1204};

	const std::string Screen = FDashboard::Render(State, 80, 24);
	const std::vector<std::string> Lines = SplitLines(Screen);
	ASSERT_LE(Lines.size(), 24u) << Screen;
	EXPECT_GE(Lines.size(), 23u) << "the screen is used" << Screen;
	// Width is measured in terminal columns, since a dash or an ellipsis takes three bytes but one
	// column.
	for (const std::string& Line : Lines)
	{
		EXPECT_LE(FTerminalText::GetWidth(Line), 80u) << Line;
	}
	for (const char Character : Screen)
	{
		// Where char is signed, the bytes of UTF-8 characters are negative; without the cast they
		// would count as control characters.
		ASSERT_TRUE(Character == '\n' || static_cast<unsigned char>(Character) >= 0x20)
		    << "a control character reaches the terminal";
	}
	EXPECT_EQ(Lines[0], "LiveLinkHost  12.5 s  (Ctrl-C to stop)");
	EXPECT_EQ(Lines[1].rfind("Demo: VelcastEmulator streams", 0), 0u);
	EXPECT_EQ(FTerminalText::GetWidth(Lines[1]), 80u) << "a long heading is cut to the width";

	// Every subject is either shown or counted in the line that sums up the rest.
	int32 Shown = 0;
	// If the summing line is missing, More stays -1 and even 40 shown subjects add up to 39, so
	// the check below fails.
	int32 More = -1;
	for (const std::string& Line : Lines)
	{
		Shown +=
		    Line.find("Performer_With_A_Long_Name_") != std::string::npos || Line.find("Intruder") != std::string::npos
		        ? 1
		        : 0;
		if (Line.rfind("  \xE2\x80\xA6 ", 0) == 0 && Line.find(" more") != std::string::npos)
		{
			// Two spaces, the three bytes of the ellipsis and one space make 6, so the number
			// starts there and stoi stops at the text after it.
			More = std::stoi(Line.substr(6));
		}
	}
	EXPECT_GE(Shown, 5);
	EXPECT_EQ(Shown + More, 40) << Screen;
	EXPECT_NE(Screen.find("Subjects (40)"), std::string::npos);
	EXPECT_NE(Screen.find("  \\e[2J\\e[31mIntruder\\nName "), std::string::npos)
	    << "the name is escaped, in its column" << Screen;
	// A 32-character name is shown whole.
	EXPECT_NE(Screen.find("Performer_With_A_Long_Name_10001"), std::string::npos) << Screen;
	EXPECT_NE(Screen.find("\xE2\x80\x93"), std::string::npos) << "no rate before two frames";
	EXPECT_NE(Screen.find("stalled"), std::string::npos);
	// Most subjects here have an age of exactly zero, which must not be printed with a minus sign.
	EXPECT_EQ(Screen.find("-0 ms"), std::string::npos);

	EXPECT_NE(Screen.find("Sources (2)"), std::string::npos);
	EXPECT_NE(Screen.find("  #2  Velcast Live   0.0.0.0:7003          Running    not valid (bind failed: "),
	          std::string::npos)
	    << Screen;
	// The log keeps its newest lines, with the repeats of the last one counted.
	EXPECT_NE(Screen.find("  OstrelLiveLink: Error: Parse received data failed."), std::string::npos) << Screen;
	EXPECT_NE(Screen.find("    \xE2\x80\xA6 repeated 1,204 times"), std::string::npos) << Screen;
	EXPECT_NE(Screen.find(" earlier"), std::string::npos) << Screen;
}

TEST(Dashboard, WideScreenShowsHugeAndNonFinitePositionsInTheirColumns)
{
	FDashboardState State;
	State.Sources = {MakeSource(1, "127.0.0.1:7002", true, "")};
	State.Subjects = {MakeSubject(3), MakeSubject(4)};
	const std::vector<std::string> Lines = SplitLines(FDashboard::Render(State, 200, 60));
	std::vector<std::string> Rows;
	for (const std::string& Line : Lines)
	{
		if (Line.find("Performer_With_A_Long_Name_") != std::string::npos)
		{
			Rows.push_back(Line);
		}
	}
	ASSERT_EQ(Rows.size(), 2u);
	// Each coordinate is right-aligned in nine characters with a space between columns, so "nan"
	// follows seven spaces. In the next row 1.25 is expected to round up to 1.3.
	EXPECT_NE(Rows[0].find(" 3.00e+38       nan      -inf"), std::string::npos) << Rows[0];
	EXPECT_NE(Rows[1].find("      1.3       0.0      95.0"), std::string::npos) << Rows[1];
	EXPECT_EQ(Rows[0].size(), Rows[1].size()) << "the columns line up";
	EXPECT_NE(Rows[0].find("     17  "), std::string::npos) << "frames with non-finite values" << Rows[0];

	// The same state without subjects must give a placeholder line instead of an empty table.
	State.Subjects.clear();
	EXPECT_NE(FDashboard::Render(State, 80, 24).find("  no subjects yet"), std::string::npos);
}
