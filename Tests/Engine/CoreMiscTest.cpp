/*
 * Checks the value rules of GUIDs and time spans and the read position and error flag of an array
 * reader. The tests share no state and can run in any order. Expected results are mostly written
 * out as literals, so that a conversion and its inverse cannot hide the same mistake.
 */
#include "Misc/Guid.h"
#include "Misc/Timespan.h"
#include "Serialization/ArrayReader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

TEST(Guid, NewGuidsAreValidAndUnique)
{
	std::set<FGuid> Seen;
	for (int32 Index = 0; Index < 10000; ++Index)
	{
		const FGuid Guid = FGuid::NewGuid();
		ASSERT_TRUE(Guid.IsValid());
		ASSERT_TRUE(Seen.insert(Guid).second) << "duplicate " << *Guid.ToString();
	}

	// A copy is needed because the elements of a set are const.
	FGuid Guid = *Seen.begin();
	Guid.Invalidate();
	EXPECT_FALSE(Guid.IsValid());
	EXPECT_EQ(Guid, FGuid());
}

TEST(Guid, PrintsThirtyTwoUpperCaseHexDigitsInPartOrder)
{
	// Each part is padded to eight digits, so 0x10 prints as 00000010.
	EXPECT_STREQ(*FGuid(0x0123ABCD, 0, 0xFFFFFFFF, 0x10).ToString(), "0123ABCD00000000FFFFFFFF00000010");

	const std::string Random = *FGuid::NewGuid().ToString();
	ASSERT_EQ(Random.size(), 32u);
	for (const char C : Random)
	{
		EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(C)) && !std::islower(static_cast<unsigned char>(C)))
		    << Random;
	}
}

TEST(Guid, OrdersAndHashesByAllParts)
{
	EXPECT_LT(FGuid(1, 9, 9, 9), FGuid(2, 0, 0, 0));
	EXPECT_LT(FGuid(1, 1, 1, 1), FGuid(1, 1, 1, 2));
	EXPECT_FALSE(FGuid(1, 1, 1, 1) < FGuid(1, 1, 1, 1));
	EXPECT_NE(FGuid(1, 2, 3, 4), FGuid(1, 2, 4, 3));
	EXPECT_EQ(GetTypeHash(FGuid(1, 2, 3, 4)), GetTypeHash(FGuid(1, 2, 3, 4)));
	// Different GUIDs may share a hash in general; this pair checks that the order of the parts
	// matters.
	EXPECT_NE(GetTypeHash(FGuid(1, 2, 3, 4)), GetTypeHash(FGuid(4, 3, 2, 1)));
}

TEST(Timespan, ConvertsBetweenTicksAndUnits)
{
	struct FCase
	{
		FTimespan Span;
		int64 Ticks;
		double Seconds;
		double Milliseconds;
	};
	// A tick is 100 ns, so 0.25 microseconds are 2.5 ticks, stored as 3 and read back as 0.3
	// microseconds. One minute and 30 seconds are 90 s, or 900000000 ticks.
	const FCase Cases[] = {
	    {FTimespan::FromSeconds(1.5), 15000000, 1.5, 1500.0},
	    {FTimespan::FromMilliseconds(250), 2500000, 0.25, 250.0},
	    {FTimespan::FromMicroseconds(0.25), 3, 0.0000003, 0.0003}, // half a tick rounds away from zero
	    {FTimespan::FromMicroseconds(-0.25), -3, -0.0000003, -0.0003},
	    {FTimespan::FromSeconds(-2), -20000000, -2.0, -2000.0},
	    {FTimespan(0, 1, 30), 900000000, 90.0, 90000.0},
	    {FTimespan(ETimespan::TicksPerMillisecond), 10000, 0.001, 1.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Ticks);
		EXPECT_EQ(Case.Span.GetTicks(), Case.Ticks);
		EXPECT_DOUBLE_EQ(Case.Span.GetTotalSeconds(), Case.Seconds);
		EXPECT_DOUBLE_EQ(Case.Span.GetTotalMilliseconds(), Case.Milliseconds);
	}
	// Lengths beyond the 64-bit tick range are clamped to the nearest limit instead of
	// overflowing.
	EXPECT_EQ(FTimespan::FromSeconds(1e30), FTimespan::MaxValue());
	EXPECT_EQ(FTimespan::FromSeconds(-1e30), FTimespan::MinValue());
}

TEST(Timespan, ComparesByLength)
{
	const FTimespan Short = FTimespan::FromMilliseconds(1);
	const FTimespan Long = FTimespan::FromSeconds(1);
	EXPECT_LT(Short, Long);
	EXPECT_LE(Short, Short);
	EXPECT_GT(Long, Short);
	EXPECT_EQ(Short + Short, FTimespan::FromMilliseconds(2));
	EXPECT_EQ(Long - Long, FTimespan::Zero());
	EXPECT_EQ(-Short, FTimespan::FromMilliseconds(-1));
}

TEST(ArrayReader, ReadsFromTheOffsetAndFlagsReadsPastTheEnd)
{
	FArrayReader Reader(true);
	EXPECT_TRUE(Reader.IsLoading());
	EXPECT_FALSE(Reader.IsSaving());
	EXPECT_TRUE(Reader.IsPersistent());
	Reader.Append(reinterpret_cast<const uint8*>("abcdef"), 6);
	EXPECT_EQ(Reader.TotalSize(), 6);

	char Buffer[4] = {};
	Reader.Seek(2);
	// Reading three bytes from offset 2 moves the position to 5; the fourth byte of Buffer stays
	// zero and ends the string.
	Reader.Serialize(Buffer, 3);
	EXPECT_STREQ(Buffer, "cde");
	EXPECT_EQ(Reader.Tell(), 5);
	EXPECT_FALSE(Reader.IsError());

	char Past[4] = {};
	// One byte is left but two are asked for, so the whole read fails and the position stays at 5.
	Reader.Serialize(Past, 2);
	EXPECT_TRUE(Reader.IsError());
	EXPECT_STREQ(Past, "") << "a read past the end copies nothing";
	EXPECT_EQ(Reader.Tell(), 5);
}
