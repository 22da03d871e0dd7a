#pragma once

#include "CoreMinimal.h"

#include <cstdio>
#include <string>

struct FLiveLinkAcceptedFrame;
struct FTransform;

/**
 * Writes accepted Live Link frames as JSON Lines, one object per frame:
 * {"subject": NAME, "source": GUID, "time": SECONDS, "transforms": [[qx, qy, qz, qw, tx, ty, tz, sx, sy, sz], ...]}.
 * Floats are printed with 9 significant digits, enough for every single-precision value to read back unchanged;
 * values that are not finite become null. Game thread.
 */
class FFrameRecorder
{
public:
	FFrameRecorder() = default;
	~FFrameRecorder();

	FFrameRecorder(const FFrameRecorder&) = delete;
	FFrameRecorder& operator=(const FFrameRecorder&) = delete;

	/** Creates or truncates the file at Path; false with the reason in OutError. */
	bool Open(const std::string& Path, std::string& OutError);

	/**
	 * Appends Frame, accepted Seconds after the host started, to the lines held for the next Flush. Frames of other
	 * roles than animation are skipped.
	 */
	void Write(const FLiveLinkAcceptedFrame& Frame, double Seconds);

	/** Writes the lines held so far to the file: readers only ever see whole lines, and all of one tick at once. */
	void Flush();

	/** Appends one float as the files print it (%.9g, null when not finite). */
	static void AppendFloat(std::string& Out, float Value);

private:
	std::FILE* File = nullptr;
	std::string Pending;
};
