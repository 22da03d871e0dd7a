// The host's options: one table reads them and describes them.
#include "HostOptions.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(HostOptions, HelpDescribesEveryOptionTheParserTakes)
{
	const std::string Help = FHostOptions::GetHelpText();
	const std::vector<std::string> Names = FHostOptions::GetOptionNames();
	// Without this floor, an empty list of names would pass the loop below with nothing checked.
	ASSERT_GE(Names.size(), 11u);
	for (const std::string& Name : Names)
	{
		// The space in front keeps a name from being found in the middle of a longer word.
		EXPECT_NE(Help.find(" " + Name), std::string::npos) << Name;
	}
	std::istringstream Lines(Help);
	for (std::string Line; std::getline(Lines, Line);)
	{
		EXPECT_LE(Line.size(), 110u) << Line;
	}

	// Values inline or apart alike; a flag takes none.
	FHostOptions Options;
	std::string Error;
	// The source value has commas and spaces of its own, yet it must stay one connection string.
	ASSERT_TRUE(Options.Parse({"--source=0.0.0.0:7002, 1, 127.0.0.1:7001", "--seconds", "2", "--log-out=log.txt"}, Error)) << Error;
	EXPECT_EQ(Options.ConnectionStrings.size(), 1u);
	EXPECT_EQ(Options.Seconds, 2.0);
	EXPECT_EQ(Options.LogOutPath, "log.txt");
	// Parse runs again on the same object, and each failure must replace the text in Error.
	EXPECT_FALSE(Options.Parse({"--panel=yes"}, Error));
	EXPECT_EQ(Error, "option --panel takes no value");
	EXPECT_FALSE(Options.Parse({"stray"}, Error));
	EXPECT_EQ(Error, "unexpected argument 'stray'");
}
