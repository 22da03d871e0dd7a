#pragma once

#include "CoreMinimal.h"
#include "SubjectStatistics.h"

#include <string>
#include <vector>

/** One line of the dashboard's log area: a line, and how often it came again right after itself. */
struct FDashboardLogEntry
{
	/** Already safe to print (escaped). */
	std::string Text;
	int64 Repeats = 0;
};

/** One subject row of the dashboard. */
struct FDashboardSubject
{
	FSubjectFacts Facts;
	bool bHasHips = false;
	FVector Hips = FVector::ZeroVector;
	bool bHasTargetHips = false;
	FVector TargetHips = FVector::ZeroVector;
};

/** Everything the dashboard shows at one moment. */
struct FDashboardState
{
	/** Seconds since the host started. */
	double Seconds = 0.0;
	/** Lines under the first, already safe to print: what the demo plays, the emulator's latest line. */
	std::vector<std::string> Headings;
	std::vector<FSourceFacts> Sources;
	std::vector<FDashboardSubject> Subjects;
	/** Whether subjects are retargeted, which adds the target's hips column. */
	bool bRetargeting = false;
	/** Oldest first. */
	std::vector<FDashboardLogEntry> Log;
};

/**
 * Lays the host's screen out for a terminal of a given size: a header, the sources, the subjects and the latest log
 * lines, every line cut to the width and the whole cut to the height. Rows that do not fit are summed up ("… 12
 * more"); the header always stays. Text from the network is escaped before it gets here, except subject names and
 * source texts, which the dashboard escapes itself. Also formats the values the line-mode status shows.
 */
class FDashboard
{
public:
	/** The screen as lines separated by "\n" (none after the last): at most Height lines of at most Width columns. */
	static std::string Render(const FDashboardState& State, int32 Width, int32 Height);

	/** "240.0 Hz", or "–" while Rate is negative (unknown). */
	static std::string FormatRate(double Rate);
	/** The time since the latest frame: "12 ms", "3.4 s", "125 s"; never negative. */
	static std::string FormatAge(double Seconds);
	/** A coordinate in at most 9 characters: "-123.4", "3.40e+38", "nan", "-inf". */
	static std::string FormatCoordinate(float Value);
	/** "(x, y, z)" with FormatCoordinate's values. */
	static std::string FormatPosition(const FVector& Position);
};
