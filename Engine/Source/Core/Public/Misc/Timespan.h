// Stands for the engine's Misc/Timespan.h: a signed length of time in 100-nanosecond ticks.
#pragma once

#include "CoreTypes.h"

#include <cmath>
#include <limits>

namespace ETimespan
{
	/** Ticks are 100 ns long. */
	constexpr int64 NanosecondsPerTick = 100;
	constexpr int64 TicksPerMicrosecond = 10;
	constexpr int64 TicksPerMillisecond = 10000;
	constexpr int64 TicksPerSecond = 10000000;
	constexpr int64 TicksPerMinute = 600000000;
	constexpr int64 TicksPerHour = 36000000000;
	constexpr int64 TicksPerDay = 864000000000;
	// About 10.7 million days of 864000000000 ticks each, so the range is far wider than ordinary
	// durations need.
	constexpr int64 MaxTicks = std::numeric_limits<int64>::max();
	constexpr int64 MinTicks = std::numeric_limits<int64>::min();
} // namespace ETimespan

/** A signed length of time counted in 100-ns ticks. */
struct FTimespan
{
public:
	/** Zero length. */
	FTimespan() : Ticks(0) {}
	// Explicit, so a bare integer with no stated unit never turns into a span by implicit
	// conversion.
	explicit FTimespan(int64 InTicks) : Ticks(InTicks) {}
	// The int64 constants widen each product before it is summed, so 3600 seconds gives
	// 36000000000 ticks although that exceeds int32. Parts are not normalised: (0, 90, 0) equals
	// (1, 30, 0), and negative parts subtract.
	FTimespan(int32 Hours, int32 Minutes, int32 Seconds)
	    : Ticks(Hours * ETimespan::TicksPerHour + Minutes * ETimespan::TicksPerMinute +
	            Seconds * ETimespan::TicksPerSecond)
	{
	}

	/** Rounded to the nearest tick, halves away from zero; see FromTicks for out-of-range lengths. */
	static FTimespan FromMicroseconds(double Microseconds)
	{
		return FromTicks(Microseconds * ETimespan::TicksPerMicrosecond);
	}
	static FTimespan FromMilliseconds(double Milliseconds)
	{
		return FromTicks(Milliseconds * ETimespan::TicksPerMillisecond);
	}
	static FTimespan FromSeconds(double Seconds) { return FromTicks(Seconds * ETimespan::TicksPerSecond); }
	static FTimespan FromMinutes(double Minutes) { return FromTicks(Minutes * ETimespan::TicksPerMinute); }
	static FTimespan FromHours(double Hours) { return FromTicks(Hours * ETimespan::TicksPerHour); }

	static FTimespan Zero() { return FTimespan(0); }
	static FTimespan MaxValue() { return FTimespan(ETimespan::MaxTicks); }
	static FTimespan MinValue() { return FTimespan(ETimespan::MinTicks); }

	int64 GetTicks() const { return Ticks; }
	// The division is done in double, so fractions survive: 25 ticks give 2.5 microseconds. Tick
	// counts beyond 2^53 may lose their lowest digits.
	double GetTotalMicroseconds() const { return double(Ticks) / ETimespan::TicksPerMicrosecond; }
	double GetTotalMilliseconds() const { return double(Ticks) / ETimespan::TicksPerMillisecond; }
	double GetTotalSeconds() const { return double(Ticks) / ETimespan::TicksPerSecond; }
	bool IsZero() const { return Ticks == 0; }

	// Plain int64 arithmetic, here and in the operators below: the result must fit the tick range,
	// since only FromTicks saturates.
	FTimespan operator+(const FTimespan& Other) const { return FTimespan(Ticks + Other.Ticks); }
	FTimespan operator-(const FTimespan& Other) const { return FTimespan(Ticks - Other.Ticks); }
	FTimespan operator-() const { return FTimespan(-Ticks); }
	FTimespan& operator+=(const FTimespan& Other)
	{
		Ticks += Other.Ticks;
		return *this;
	}
	FTimespan& operator-=(const FTimespan& Other)
	{
		Ticks -= Other.Ticks;
		return *this;
	}

	bool operator==(const FTimespan& Other) const { return Ticks == Other.Ticks; }
	bool operator!=(const FTimespan& Other) const { return Ticks != Other.Ticks; }
	bool operator<(const FTimespan& Other) const { return Ticks < Other.Ticks; }
	bool operator<=(const FTimespan& Other) const { return Ticks <= Other.Ticks; }
	bool operator>(const FTimespan& Other) const { return Ticks > Other.Ticks; }
	bool operator>=(const FTimespan& Other) const { return Ticks >= Other.Ticks; }

	friend uint32 GetTypeHash(const FTimespan& Timespan)
	{
		// Folds the high half into the low one so that spans differing only above bit 31 still
		// hash differently.
		return uint32(Timespan.Ticks) ^ uint32(Timespan.Ticks >> 32);
	}

private:
	/** Rounds to a whole tick. Lengths beyond the range of ticks saturate at its ends; NaN gives zero. */
	static FTimespan FromTicks(double TickCount)
	{
		// 2^63 is exact as a double, whereas MaxTicks, 2^63 - 1, is not and would round up to it.
		constexpr double TwoToThe63 = 9223372036854775808.0;
		// NaN fails both range comparisons below, so it has to be caught before it reaches
		// llround.
		if (std::isnan(TickCount))
		{
			return FTimespan(0);
		}
		if (TickCount >= TwoToThe63)
		{
			return MaxValue();
		}
		// Strictly less, because -2^63 is MinTicks itself and still converts.
		if (TickCount < -TwoToThe63)
		{
			return MinValue();
		}
		// For example, 0.25 microseconds arrives as 2.5 and becomes 3 ticks; -2.5 becomes -3.
		return FTimespan(int64(std::llround(TickCount)));
	}

	int64 Ticks;
};
