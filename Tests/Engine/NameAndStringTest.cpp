/*
 * Pins down the observable behaviour of names, strings, logging and assertions. Most tests run a
 * table of inputs, or a few direct calls, and compare exact text or values. The log test writes
 * through the two categories below and reads the lines back from an FLogCapture, which must exist
 * before the first UE_LOG. Failed assertions end the process, so they run inside EXPECT_DEATH,
 * which uses a child process.
 */
#include "CoreMinimal.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The second argument is the run-time verbosity, which SetVerbosity can change later; the third is
// the compile-time limit, which it cannot raise.
DEFINE_LOG_CATEGORY_STATIC(LogCaptureTest, Log, All)
DEFINE_LOG_CATEGORY_STATIC(LogCompiledOut, Log, Warning)

TEST(Name, ComparesIgnoringCaseAndKeepsTheFirstSpelling)
{
	const FName First(TEXT("NameCaseProbe"));
	const FName Second(TEXT("namecaseprobe"));
	EXPECT_EQ(First, Second);
	EXPECT_STREQ(*Second.ToString(), "NameCaseProbe");
	EXPECT_NE(FName(TEXT("Bone_1")), FName(TEXT("Bone_2")));
	EXPECT_TRUE(FName().IsNone());
	EXPECT_EQ(FName(TEXT("")), FName(NAME_None));
	EXPECT_EQ(FName(TEXT("None")), FName(NAME_None));
}

TEST(Name, SplitsANumberSuffixOnlyWhereTheEngineDoes)
{
	struct FCase
	{
		const char* Text;
		const char* Plain;
		// The suffix plus one, so that 0 can mean no suffix: "Name_0" gives 1 and "Name_12" gives
		// 13.
		int32 InternalNumber;
	};
	// A suffix is split off only if joining it again restores the text. "Name_012" would come back
	// as "Name_12", "_12" has no name before it, and 99999999999 does not fit an int32, so these
	// stay whole.
	const FCase Cases[] = {
		{"Name_12", "Name", 13},
		{"Name_012", "Name_012", 0},
		{"Name_0", "Name", 1},
		{"Name12", "Name12", 0},
		{"_12", "_12", 0},
		{"12", "12", 0},
		{"Name_", "Name_", 0},
		{"A_B_7", "A_B", 8},
		{"Name_99999999999", "Name_99999999999", 0},
	};
	for (const FCase& Case : Cases)
	{
		const FName Name(Case.Text);
		EXPECT_STREQ(*Name.GetPlainNameString(), Case.Plain) << Case.Text;
		EXPECT_EQ(Name.GetNumber(), Case.InternalNumber) << Case.Text;
		EXPECT_STREQ(*Name.ToString(), Case.Text) << Case.Text;
	}
}

TEST(Name, IsConsistentWhenCreatedFromManyThreads)
{
	constexpr int ThreadCount = 4;
	constexpr int NamesPerThread = 500;
	// Sized before the threads start, so each one appends to its own inner vector and the outer
	// one never moves.
	std::vector<std::vector<FName>> Made(ThreadCount);
	std::vector<std::thread> Threads;
	for (int Thread = 0; Thread < ThreadCount; ++Thread)
	{
		Threads.emplace_back([&Made, Thread]() {
			for (int Index = 0; Index < NamesPerThread; ++Index)
			{
				// Neighbouring threads spell the same index differently: for index 0, thread 0
				// makes "XThreadedName0" and thread 1 "xThreadedName0". Both must become one name.
				const FString Text = FString::Printf(TEXT("%sThreadedName%d"), (Index + Thread) % 2 ? "x" : "X", Index);
				Made[Thread].push_back(FName(*Text));
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	for (int Thread = 1; Thread < ThreadCount; ++Thread)
	{
		for (int Index = 0; Index < NamesPerThread; ++Index)
		{
			ASSERT_EQ(Made[Thread][Index], Made[0][Index]) << Index;
		}
	}
}

TEST(String, ToBoolReadsWordsThenIntegers)
{
	struct FCase
	{
		const char* Text;
		bool bExpected;
	};
	const FCase Cases[] = {{"true", true}, {"TRUE", true}, {"Yes", true}, {"on", true}, {"1", true}, {"2", true}, {"-3", true},
		{"false", false}, {"No", false}, {"OFF", false}, {"0", false}, {"", false}, {"abc", false}, {" 1", true}};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FString(Case.Text).ToBool(), Case.bExpected) << '"' << Case.Text << '"';
	}
}

TEST(String, TrimsSplitsAndFormats)
{
	EXPECT_STREQ(*FString(" \t a b \r\n").TrimStartAndEnd(), "a b");
	EXPECT_EQ(FString("ABC"), FString("abc")) << "== ignores case";
	EXPECT_FALSE(FString("ABC").Equals(FString("abc")));
	// The commas sit at 1, 3 and 4; a search from 2 finds the one at 3.
	EXPECT_EQ(FString("a,b,,c").Find(TEXT(","), ESearchCase::CaseSensitive, ESearchDir::FromStart, 2), 3);
	// There are three arguments, so {3} has none and stays in the text.
	EXPECT_STREQ(*FString::Format(TEXT("{0}, {1}, {2} {3}"), {FString("0.0.0.0:7002"), 1, FString("127.0.0.1:7001")}),
		"0.0.0.0:7002, 1, 127.0.0.1:7001 {3}");
	EXPECT_STREQ(*FString::Printf(TEXT("%s:%i %.1f"), "x", 7, 0.5), "x:7 0.5");
}

TEST(Log, DeliversExactLinesAtEachVerbosityAndFiltersTheRest)
{
	FLogCapture Log;
	UE_LOG(LogCaptureTest, Error, TEXT("Bound to %s failure."), TEXT("1.2.3.4:5"));
	UE_LOG(LogCaptureTest, Warning, TEXT("warning %d"), 1);
	UE_LOG(LogCaptureTest, Log, TEXT("progress"));
	UE_LOG(LogCaptureTest, Verbose, TEXT("filtered at run time"));
	UE_LOG(LogCompiledOut, Log, TEXT("compiled out"));
	UE_LOG(LogCompiledOut, Warning, TEXT("kept"));

	const std::vector<FCapturedLine> Lines = Log.Lines();
	// Six calls leave four lines: Verbose is above the run-time level of LogCaptureTest, and Log
	// is above the compile-time limit of LogCompiledOut.
	ASSERT_EQ(Lines.size(), 4u);
	EXPECT_EQ(Lines[0].Message, "Bound to 1.2.3.4:5 failure.");
	EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Error);
	EXPECT_EQ(Lines[0].Category, "LogCaptureTest");
	EXPECT_EQ(Lines[1].Verbosity, ELogVerbosity::Warning);
	EXPECT_EQ(Lines[2].Message, "progress");
	EXPECT_EQ(Lines[2].Verbosity, ELogVerbosity::Log);
	EXPECT_EQ(Lines[3].Message, "kept");

	LogCaptureTest.SetVerbosity(ELogVerbosity::Verbose);
	UE_LOG(LogCaptureTest, Verbose, TEXT("now visible"));
	// The category outlives this test, so its level is put back.
	LogCaptureTest.SetVerbosity(ELogVerbosity::Log);
	EXPECT_EQ(Log.Count("LogCaptureTest", "now visible"), 1);
}

TEST(Assertion, AbortsWithTheFailedExpression)
{
	const int32 Value = 3;
	EXPECT_DEATH(check(Value == 4), "Assertion failed: Value == 4");
	EXPECT_DEATH(checkf(Value < 0, TEXT("value was %d"), Value), "value was 3");
	TArray<int32> Empty;
	EXPECT_DEATH(Empty[0] = 1, "Array index out of bounds");
}
