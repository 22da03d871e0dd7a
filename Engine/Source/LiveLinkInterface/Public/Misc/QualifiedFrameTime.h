// Stands for the engine's Misc/QualifiedFrameTime.h (with FrameRate, FrameTime, FrameNumber): a time in frames at a rate.
#pragma once

#include "CoreTypes.h"

/** A whole frame number. */
struct FFrameNumber
{
	FFrameNumber() : Value(0)
	{
	}
	FFrameNumber(int32 InValue) : Value(InValue)
	{
	}
	friend bool operator==(FFrameNumber A, FFrameNumber B) { return A.Value == B.Value; }
	friend bool operator!=(FFrameNumber A, FFrameNumber B) { return A.Value != B.Value; }

	int32 Value;
};

/** Frames per second as a fraction Numerator / Denominator; the default is 60 frames per second. */
struct FFrameRate
{
	FFrameRate() : Numerator(60), Denominator(1)
	{
	}
	FFrameRate(uint32 InNumerator, uint32 InDenominator) : Numerator(int32(InNumerator)), Denominator(int32(InDenominator))
	{
	}

	/** Frames per second; 0 for a rate with a zero denominator. */
	double AsDecimal() const { return Denominator != 0 ? double(Numerator) / double(Denominator) : 0.0; }
	/** Seconds per frame; 0 for a rate with a zero numerator. */
	double AsInterval() const { return Numerator != 0 ? double(Denominator) / double(Numerator) : 0.0; }

	friend bool operator==(const FFrameRate& A, const FFrameRate& B)
	{
		return A.Numerator == B.Numerator && A.Denominator == B.Denominator;
	}
	friend bool operator!=(const FFrameRate& A, const FFrameRate& B) { return !(A == B); }

	int32 Numerator;
	int32 Denominator;
};

/** A frame number plus a fraction of a frame in [0, 1). */
struct FFrameTime
{
	FFrameTime() : FrameNumber(0), SubFrame(0.f)
	{
	}
	FFrameTime(FFrameNumber InFrameNumber, float InSubFrame = 0.f) : FrameNumber(InFrameNumber), SubFrame(InSubFrame)
	{
	}

	float GetSubFrame() const { return SubFrame; }
	/** Frames as one number: the frame number plus the fraction. */
	double AsDecimal() const { return double(FrameNumber.Value) + double(SubFrame); }

	FFrameNumber FrameNumber;

private:
	float SubFrame;
};

/** A frame time and its rate, so that it converts to seconds. Zero frames at 60 frames per second by default. */
struct FQualifiedFrameTime
{
	FQualifiedFrameTime() = default;
	FQualifiedFrameTime(const FFrameTime& InTime, const FFrameRate& InRate) : Time(InTime), Rate(InRate)
	{
	}

	/** The time in seconds. */
	double AsSeconds() const { return Time.AsDecimal() * Rate.AsInterval(); }

	FFrameTime Time;
	FFrameRate Rate;
};
