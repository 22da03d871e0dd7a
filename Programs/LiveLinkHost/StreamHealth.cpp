#include "StreamHealth.h"

#include <algorithm>
#include <cmath>

namespace
{
	/** Enough for the whole history up to about 800 Hz; a faster stream keeps the latest part of it. */
	constexpr size_t MaxTimes = 8192;

	/** The value at Fraction (0 to 1) of the sorted Values, by the nearest rank; Values is reordered. */
	double Percentile(std::vector<double>& Values, double Fraction)
	{
		const size_t NearestRank = size_t(std::ceil(Fraction * double(Values.size())));
		const size_t Rank = std::min(Values.size() - 1, NearestRank == 0 ? 0 : NearestRank - 1);
		std::nth_element(Values.begin(), Values.begin() + std::ptrdiff_t(Rank), Values.end());
		return Values[Rank];
	}
}

void FStreamHealth::AddFrame(double Time, bool bFinite)
{
	++Frames;
	if (!bFinite)
	{
		++NonFiniteFrames;
	}
	Times.push_back(Time);
	Forget(Time - HistorySeconds);
	if (Times.size() > MaxTimes)
	{
		Times.pop_front();
	}
}

void FStreamHealth::Forget(double Before)
{
	while (!Times.empty() && Times.front() < Before)
	{
		Times.pop_front();
	}
}

FStreamHealth::FFigures FStreamHealth::GetFigures(double Now, bool bSourceValid) const
{
	FFigures Figures;
	Figures.Frames = Frames;
	Figures.NonFiniteFrames = NonFiniteFrames;
	Figures.RateHistory.assign(size_t(HistorySeconds / HistoryStepSeconds + 0.5), 0.0f);
	if (Times.empty())
	{
		return Figures;
	}
	Figures.AgeSeconds = std::max(0.0, Now - Times.back());
	Figures.bStalled = bSourceValid && Figures.AgeSeconds >= StallSeconds;

	// The rate counts the intervals between the frames of the window, so a single frame gives none.
	size_t InWindow = 0;
	double FirstInWindow = Times.back();
	for (auto Time = Times.rbegin(); Time != Times.rend() && *Time >= Now - RateWindowSeconds; ++Time)
	{
		++InWindow;
		FirstInWindow = *Time;
	}
	if (Frames >= 2)
	{
		Figures.RateHz = 0.0;
		const double Span = Times.back() - FirstInWindow;
		if (InWindow >= 2 && Span > 0.0)
		{
			// A wait longer than the usual interval counts too, so the rate falls as soon as the frames stop coming.
			const double MeanInterval = Span / double(InWindow - 1);
			Figures.RateHz = double(InWindow - 1) / (Span + std::max(0.0, Figures.AgeSeconds - MeanInterval));
		}
	}

	const double HistoryStart = Now - HistorySeconds;
	for (double Time : Times)
	{
		if (Time >= HistoryStart && Time <= Now)
		{
			const size_t Step = std::min(Figures.RateHistory.size() - 1, size_t((Time - HistoryStart) / HistoryStepSeconds));
			Figures.RateHistory[Step] += float(1.0 / HistoryStepSeconds);
		}
	}

	if (Times.size() >= 3)
	{
		std::vector<double> Intervals;
		Intervals.reserve(Times.size() - 1);
		for (size_t Index = 1; Index < Times.size(); ++Index)
		{
			Intervals.push_back(Times[Index] - Times[Index - 1]);
		}
		std::vector<double> Sorted = Intervals;
		const double Median = Percentile(Sorted, 0.5);
		for (double& Interval : Intervals)
		{
			Interval = std::fabs(Interval - Median) * 1000.0;
		}
		Figures.JitterP50Ms = Percentile(Intervals, 0.5);
		Figures.JitterP99Ms = Percentile(Intervals, 0.99);
	}
	return Figures;
}
