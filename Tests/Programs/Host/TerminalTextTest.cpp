// How the host makes network text safe to print and lays it out in columns.
#include "TerminalText.h"

#include <gtest/gtest.h>

TEST(TerminalText, EscapesEveryControlCharacterAndKeepsPrintableText)
{
	const std::pair<std::string, std::string> Cases[] = {
	    {"Performer1", "Performer1"},
	    {"\x1b[2J\x1b[31mRed", "\\e[2J\\e[31mRed"},
	    {"two\nlines\tand\rreturn", "two\\nlines\\tand\\rreturn"},
	    {std::string("nul\0bell\x07", 9), "nul\\x00bell\\x07"},
	    {"del\x7f", "del\\x7f"},
	    {"back\\slash", "back\\slash"},
	    {"Zo\xC3\xAB \xE2\x80\x93 \xF0\x9F\x98\x80", "Zo\xC3\xAB \xE2\x80\x93 \xF0\x9F\x98\x80"},
	    // C1 controls: U+009B is a one-byte CSI on some terminals.
	    {"\xC2\x9B"
	     "2J \xC2\x85",
	     "\\xc2\\x9b2J \\xc2\\x85"},
	    {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},
	    // Bytes that are not UTF-8: stray, cut short, overlong, a surrogate, beyond Unicode.
	    {"\xFF\xFE", "\\xff\\xfe"},
	    {"cut\xE2\x80", "cut\\xe2\\x80"},
	    {"\xC0\xAF", "\\xc0\\xaf"},
	    {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
	    {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
	};
	for (const auto& [Text, Expected] : Cases)
	{
		EXPECT_EQ(FTerminalText::Escape(Text), Expected) << Expected;
	}
}

TEST(TerminalText, ClipsPadsAndCountsInColumnsNotBytes)
{
	const std::string Name = "Zo\xC3\xAB";
	EXPECT_EQ(FTerminalText::GetWidth(Name), 3u);
	EXPECT_EQ(FTerminalText::Pad(Name, 5), Name + "  ");
	EXPECT_EQ(FTerminalText::Pad("7", 3, true), "  7");
	EXPECT_EQ(FTerminalText::Clip("abcdef", 4), "abc\xE2\x80\xA6");
	EXPECT_EQ(FTerminalText::Clip("Zo\xC3\xAB\xC3\xAB", 3), "Zo\xE2\x80\xA6");
	EXPECT_EQ(FTerminalText::Clip("abc", 3), "abc");
	EXPECT_EQ(FTerminalText::Clip("abc", 0), "");

	const std::pair<int64, const char*> Counts[] = {
	    {0, "0"}, {999, "999"}, {1204, "1,204"}, {1000000, "1,000,000"}, {-12345, "-12,345"}};
	for (const auto& [Count, Expected] : Counts)
	{
		EXPECT_EQ(FTerminalText::FormatCount(Count), Expected);
	}
	EXPECT_EQ(FTerminalText::CountOf(1, "bone"), "1 bone");
	EXPECT_EQ(FTerminalText::CountOf(2, "bone"), "2 bones");
	EXPECT_EQ(FTerminalText::CountOf(0, "frame"), "0 frames");
}
