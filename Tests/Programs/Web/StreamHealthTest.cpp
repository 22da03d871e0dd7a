/*
 * Feeds frames with computed arrival times into FStreamHealth and asks for its figures at a chosen
 * moment, so no test waits on a real clock. A figure that cannot be known yet comes back negative,
 * which keeps it apart from a true zero. The moment passed to GetFigures matters as much as the
 * frames: age, stall and rate all change with it while no frame is added.
 */
#include "StreamHealth.h"

#include <gtest/gtest.h>

namespace
{
	/** Frames at a steady Rate from time 0 for Seconds. */
	FStreamHealth MakeSteady(double Rate, double Seconds)
	{
		FStreamHealth Health;
		// The last frame falls one interval before Seconds: 100 Hz for 2 s gives 200 frames, the
		// last at 1.99.
		for (int Frame = 0; Frame < int(Rate * Seconds); ++Frame)
		{
			Health.AddFrame(Frame / Rate, true);
		}
		return Health;
	}
}

TEST(StreamHealth, FiguresAreUnknownUntilEnoughFramesCame)
{
	FStreamHealth Health;
	FStreamHealth::FFigures Figures = Health.GetFigures(1.0, true);
	EXPECT_EQ(Figures.Frames, 0);
	EXPECT_LT(Figures.RateHz, 0.0);
	EXPECT_LT(Figures.AgeSeconds, 0.0);
	EXPECT_FALSE(Figures.bStalled) << "a subject that never had a frame is not stalled";

	Health.AddFrame(1.0, true);
	Figures = Health.GetFigures(1.01, true);
	EXPECT_LT(Figures.RateHz, 0.0) << "one frame has no rate";
	EXPECT_LT(Figures.JitterP50Ms, 0.0);

	// Two frames 0.01 s apart make one interval, hence 100 Hz.
	Health.AddFrame(1.01, true);
	Figures = Health.GetFigures(1.01, true);
	EXPECT_NEAR(Figures.RateHz, 100.0, 0.01);
	EXPECT_LT(Figures.JitterP50Ms, 0.0) << "one interval has no jitter";
}

TEST(StreamHealth, SteadyStreamHasItsRateHistoryAndNoJitter)
{
	const FStreamHealth Health = MakeSteady(120.0, 12.0);
	const FStreamHealth::FFigures Figures = Health.GetFigures(12.0 - 1.0 / 120.0, true);
	EXPECT_NEAR(Figures.RateHz, 120.0, 0.5);
	EXPECT_NEAR(Figures.JitterP50Ms, 0.0, 1e-6);
	EXPECT_NEAR(Figures.JitterP99Ms, 0.0, 1e-6);
	ASSERT_EQ(Figures.RateHistory.size(), 20u);
	for (float Rate : Figures.RateHistory)
	{
		EXPECT_NEAR(Rate, 120.0f, 2.5f);
	}
}

TEST(StreamHealth, LateFramesShowInTheHighPercentileOnly)
{
	FStreamHealth Health;
	double Time = 0.0;
	for (int Frame = 0; Frame < 1000; ++Frame)
	{
		// Every 50th interval is 5 ms late and the next one 5 ms early, as a scheduler hiccup makes them.
		Time += 0.01 + (Frame % 50 == 0 ? 0.005 : Frame % 50 == 1 ? -0.005 : 0.0);
		Health.AddFrame(Time, true);
	}
	// Of 999 intervals, 19 are late and 20 early, nearly 4 %: too few to move the median, enough
	// to reach the 99th percentile.
	const FStreamHealth::FFigures Figures = Health.GetFigures(Time, true);
	EXPECT_NEAR(Figures.JitterP50Ms, 0.0, 1e-6);
	EXPECT_NEAR(Figures.JitterP99Ms, 5.0, 1e-6);
}

TEST(StreamHealth, StallNeedsAValidSourceAndHalfASecondWithoutFrames)
{
	const FStreamHealth Health = MakeSteady(100.0, 2.0);
	const double Last = 1.99;
	struct FCase
	{
		double Wait;
		bool bSourceValid;
		bool bStalled;
	};
	// A wait of 0.5 s sits on the limit and already counts as stalled.
	for (const FCase& Case : {FCase{0.4, true, false}, FCase{0.5, true, true}, FCase{3.0, true, true}, FCase{3.0, false, false}})
	{
		const FStreamHealth::FFigures Figures = Health.GetFigures(Last + Case.Wait, Case.bSourceValid);
		EXPECT_EQ(Figures.bStalled, Case.bStalled) << "after " << Case.Wait << " s, source valid " << Case.bSourceValid;
		EXPECT_NEAR(Figures.AgeSeconds, Case.Wait, 1e-9);
	}
	// Frames that stop bring the rate down at once instead of keeping the last second's figure.
	EXPECT_LT(Health.GetFigures(Last + 0.5, true).RateHz, 70.0);
	// Zero, not negative: the rate is known, and it is nothing.
	EXPECT_EQ(Health.GetFigures(Last + 1.5, true).RateHz, 0.0);
}

TEST(StreamHealth, CountsNonFiniteFrames)
{
	FStreamHealth Health;
	for (int Frame = 0; Frame < 10; ++Frame)
	{
		// Frames 0, 3, 6 and 9 are passed as non-finite, which makes four; they still count among
		// the ten.
		Health.AddFrame(Frame * 0.01, Frame % 3 != 0);
	}
	EXPECT_EQ(Health.GetFigures(0.1, true).NonFiniteFrames, 4);
	EXPECT_EQ(Health.GetFigures(0.1, true).Frames, 10);
}
