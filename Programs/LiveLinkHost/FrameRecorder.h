#pragma once

#include "CoreMinimal.h"
#include "OutputFile.h"

#include <string>

struct FLiveLinkAcceptedFrame;
struct FTransform;

/**
 * Writes accepted Live Link frames as JSON Lines, one object per frame:
 * {"subject": NAME, "source": GUID, "time": SECONDS, "transforms": [[qx, qy, qz, qw, tx, ty, tz, sx, sy, sz], ...]}.
 * Floats are printed with 9 significant digits, enough for every single-precision value to read back unchanged;
 * values that are not finite become null. Write failures are kept in the file (GetFile). Game thread.
 */
class FFrameRecorder
{
public:
	FFrameRecorder() = default;

	FFrameRecorder(const FFrameRecorder&) = delete;
	FFrameRecorder& operator=(const FFrameRecorder&) = delete;

	/** Creates or truncates the file at Path; false with the reason in OutError. */
	bool Open(const std::string& Path, std::string& OutError);

	/**
	 * Appends Frame, accepted Seconds after the host started, to the lines held for the next Flush. Frames of other
	 * roles than animation are skipped.
	 */
	void Write(const FLiveLinkAcceptedFrame& Frame, double Seconds);

	/**
	 * Writes the lines held so far to the file: readers only ever see whole lines, and all of one tick at once.
	 * False once a write has failed.
	 */
	bool Flush();

	/** The file, for its error and its close. */
	FOutputFile& GetFile() { return File; }

	/** Appends one float as the files print it (%.9g, null when not finite). */
	static void AppendFloat(std::string& Out, float Value);

private:
	FOutputFile File;
	std::string Pending;
};
