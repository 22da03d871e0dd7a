#pragma once

#include <cstdint>
#include <deque>
#include <vector>

/**
 * The health of one subject's stream, from the times its frames were accepted: frame count, rate, inter-arrival
 * jitter, a rate history, the age of the latest frame, whether the stream has stalled, and how many frames carried
 * values that are not finite. Times are seconds on one monotonic clock. Game thread; one object per subject.
 */
class FStreamHealth
{
public:
	/** The span of the rate history and of the jitter figures, in seconds. */
	static constexpr double HistorySeconds = 10.0;
	/** The rate history has one value per this many seconds, oldest first. */
	static constexpr double HistoryStepSeconds = 0.5;
	/** A stream whose source is valid and that brought no frame for this long is stalled. */
	static constexpr double StallSeconds = 0.5;
	/** The rate is measured over this window. */
	static constexpr double RateWindowSeconds = 1.0;

	/** What the view shows. A figure that cannot be known yet is negative (the rate before two frames, say). */
	struct FFigures
	{
		int64_t Frames = 0;
		int64_t NonFiniteFrames = 0;
		/** Frames per second over the last RateWindowSeconds; negative until two frames have come. */
		double RateHz = -1.0;
		/** Median and 99th percentile of how far each inter-arrival interval of the history lies from the median interval, in ms; negative until three frames have come. */
		double JitterP50Ms = -1.0;
		double JitterP99Ms = -1.0;
		/** Seconds since the latest frame; negative before the first. */
		double AgeSeconds = -1.0;
		bool bStalled = false;
		/** Frames per second in each HistoryStepSeconds step of the last HistorySeconds, oldest first. */
		std::vector<float> RateHistory;
	};

	/** Counts a frame accepted at Time; bFinite is false when any of its values is not finite. */
	void AddFrame(double Time, bool bFinite);

	int64_t GetFrames() const { return Frames; }

	/** The figures at Now; bSourceValid tells whether the subject's source is still valid, which a stall needs. */
	FFigures GetFigures(double Now, bool bSourceValid) const;

private:
	void Forget(double Before);

	int64_t Frames = 0;
	int64_t NonFiniteFrames = 0;
	/** Acceptance times of the frames of the last HistorySeconds, at most MaxTimes of them. */
	std::deque<double> Times;
};
