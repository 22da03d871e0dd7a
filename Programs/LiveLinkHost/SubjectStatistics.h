#pragma once

#include "CoreMinimal.h"
#include "LiveLinkTypes.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

class FLiveLinkClient;
class FSourceDiagnosis;
struct FLiveLinkAcceptedFrame;

/** Whether every component of Transform (rotation, translation, scale) is finite. */
bool IsFiniteTransform(const FTransform& Transform);

/** What the host knows of one source, as of the latest Update. */
struct FSourceFacts
{
	FGuid Guid;
	/** 1 for the first source the client listed, and so on: how subjects name their source on the screen. */
	int32 Number = 0;
	std::string Type;
	/** The source's machine name: the endpoint it binds (UDP) or connects to (TCP). */
	std::string MachineName;
	std::string Status;
	bool bValid = false;
	bool bShuttingDown = false;
	/** Why it is not valid, when the host can tell; empty otherwise. */
	std::string Reason;
};

/** What the host knows of one subject (one subject name of one source), as of the latest Update. */
struct FSubjectFacts
{
	FLiveLinkSubjectKey Key;
	/** The subject name as received: show it through FTerminalText::Escape. */
	std::string Name;
	std::string SourceGuid;
	/** The source's FSourceFacts::Number and machine name; 0 and empty once the source is gone. */
	int32 SourceNumber = 0;
	std::string SourceMachineName;
	/** Frames the client accepted, and how many of them held a value that is not finite. */
	int64 Frames = 0;
	int64 NonFiniteFrames = 0;
	/** Frames the client refused for this subject. */
	int64 Dropped = 0;
	/** Seconds since the host started at the first and the latest accepted frame. */
	double FirstTime = 0.0;
	double LastTime = 0.0;
	/** Frames per second over about the last second; negative while unknown (fewer than two frames). */
	double Rate = -1.0;
	/** No frame for StallSeconds although the source is valid: the stream stopped without the source noticing. */
	bool bStalled = false;
	/** Frames counted when the subject was last retargeted. */
	int64 RetargetedFrames = 0;

	/** Frames per second from the first to the latest frame; negative with fewer than two frames. */
	double GetMeanRate() const;
};

/**
 * The host's per-subject and per-source facts, in one place for every view of them (the terminal, the summary, the
 * panel's status): frames counted as the client accepts them, rates, stalls, non-finite values, and each subject's
 * source with its validity. Game thread.
 */
class FSubjectStatistics
{
public:
	/** A subject whose valid source sent nothing for this long is marked stalled. */
	static constexpr double StallSeconds = 0.5;

	/** Counts Frame, accepted Seconds after the host started. */
	void OnFrameAccepted(const FLiveLinkAcceptedFrame& Frame, double Seconds);

	/**
	 * Refreshes sources, dropped counts, rates and stalls from the client, at Seconds after the host started.
	 * Diagnosis, when given, tells why sources are not valid.
	 */
	void Update(const FLiveLinkClient& Client, const FSourceDiagnosis* Diagnosis, double Seconds);

	/** Subjects in the order their first frame came. */
	const std::vector<FSubjectFacts>& GetSubjects() const { return Subjects; }
	std::vector<FSubjectFacts>& GetSubjects() { return Subjects; }
	/** Sources in the client's order, as of the latest Update. */
	const std::vector<FSourceFacts>& GetSources() const { return Sources; }
	/** The source of that GUID as of the latest Update, or null. */
	const FSourceFacts* FindSource(const FGuid& Guid) const;

private:
	struct FRateSample
	{
		double Time = 0.0;
		int64 Frames = 0;
	};

	void UpdateRate(FSubjectFacts& Subject, std::deque<FRateSample>& Samples, double Seconds);

	std::vector<FSubjectFacts> Subjects;
	/** Index into Subjects by source GUID and subject name. */
	std::map<std::string, size_t> SubjectIndex;
	/** Per subject (same index), frame counts of the latest updates, reaching back about one second. */
	std::vector<std::deque<FRateSample>> RateSamples;
	std::vector<FSourceFacts> Sources;
};
