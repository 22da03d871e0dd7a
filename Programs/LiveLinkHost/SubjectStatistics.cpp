/*
 * Counts frames as the client accepts them and, at each Update, derives every subject's source,
 * stall mark and rate from those counts. OnFrameAccepted creates a subject at its first frame.
 * Update rebuilds the source list before it visits the subjects, because their source number and
 * stall mark are looked up in it. Subjects and RateSamples share one index, which SubjectIndex
 * finds by key; nothing here removes a subject, so an index stays good.
 */
#include "SubjectStatistics.h"

#include "LiveLinkClient.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "SourceDiagnosis.h"

#include <cmath>

namespace
{
	/** Rates are frame counts over at least this window, once the subject is that old. */
	constexpr double RateWindow = 1.0;

	bool HasNonFiniteValue(const FLiveLinkAcceptedFrame& Frame)
	{
		const FLiveLinkAnimationFrameData* Animation =
		    Frame.FrameData.IsValid() ? Frame.FrameData->Cast<FLiveLinkAnimationFrameData>() : nullptr;
		if (Animation == nullptr)
		{
			// A frame without data, or of another role, counts as finite: only bone transforms are
			// examined.
			return false;
		}
		for (const FTransform& Transform : Animation->Transforms)
		{
			if (!IsFiniteTransform(Transform))
			{
				return true;
			}
		}
		return false;
	}
} // namespace

bool IsFiniteTransform(const FTransform& Transform)
{
	const FQuat& Rotation = Transform.GetRotation();
	const FVector& Translation = Transform.GetTranslation();
	const FVector& Scale = Transform.GetScale3D();
	const float Values[10] = {Rotation.X,    Rotation.Y,    Rotation.Z, Rotation.W, Translation.X,
	                          Translation.Y, Translation.Z, Scale.X,    Scale.Y,    Scale.Z};
	for (const float Value : Values)
	{
		if (!std::isfinite(Value))
		{
			return false;
		}
	}
	return true;
}

double FSubjectFacts::GetMeanRate() const
{
	// N frames enclose N - 1 intervals: 11 frames over 2 seconds give 10 / 2 = 5. Frames that all
	// came at one time have no span and give -1.
	const double Span = LastTime - FirstTime;
	return Frames > 1 && Span > 0.0 ? double(Frames - 1) / Span : -1.0;
}

void FSubjectStatistics::OnFrameAccepted(const FLiveLinkAcceptedFrame& Frame, double Seconds)
{
	const std::string Guid = Frame.SubjectKey.Source.ToString().GetStdString();
	const std::string Name = Frame.SubjectKey.SubjectName.ToString().GetStdString();
	// The same subject name from two sources makes two subjects.
	const std::string Key = Guid + "/" + Name;
	auto Found = SubjectIndex.find(Key);
	if (Found == SubjectIndex.end())
	{
		FSubjectFacts Subject;
		Subject.Key = Frame.SubjectKey;
		Subject.Name = Name;
		Subject.SourceGuid = Guid;
		Subject.FirstTime = Seconds;
		// Subjects.size() is the index the new subject gets below; RateSamples must grow in the
		// same step to keep the shared index.
		Found = SubjectIndex.emplace(Key, Subjects.size()).first;
		Subjects.push_back(Subject);
		RateSamples.emplace_back();
	}
	FSubjectFacts& Subject = Subjects[Found->second];
	++Subject.Frames;
	Subject.LastTime = Seconds;
	if (HasNonFiniteValue(Frame))
	{
		++Subject.NonFiniteFrames;
	}
}

// The pointer leads into Sources, so it is good only until the next Update clears that vector.
const FSourceFacts* FSubjectStatistics::FindSource(const FGuid& Guid) const
{
	for (const FSourceFacts& Source : Sources)
	{
		if (Source.Guid == Guid)
		{
			return &Source;
		}
	}
	return nullptr;
}

void FSubjectStatistics::Update(const FLiveLinkClient& Client, const FSourceDiagnosis* Diagnosis, double Seconds)
{
	Sources.clear();
	for (const FLiveLinkSourceInfo& Info : Client.GetSourceInfos())
	{
		FSourceFacts Source;
		Source.Guid = Info.SourceGuid;
		// Numbers are positions in the client's list, counted anew each time, so a source's number
		// can change between updates.
		Source.Number = int32(Sources.size()) + 1;
		Source.Type = Info.SourceType.ToString().GetStdString();
		Source.MachineName = Info.MachineName.ToString().GetStdString();
		Source.Status = Info.Status.ToString().GetStdString();
		Source.bValid = Info.bIsValid;
		Source.bShuttingDown = Info.bShuttingDown;
		Source.Reason =
		    Info.bIsValid || Diagnosis == nullptr ? std::string() : Diagnosis->GetReason(Source.MachineName);
		Sources.push_back(Source);
	}
	for (size_t Index = 0; Index < Subjects.size(); ++Index)
	{
		FSubjectFacts& Subject = Subjects[Index];
		FLiveLinkSubjectStatistics Statistics;
		// When the client has no statistics for the subject, Dropped keeps its last value.
		if (Client.GetSubjectStatistics(Subject.Key, Statistics))
		{
			Subject.Dropped = Statistics.FramesDropped;
		}
		const FSourceFacts* Source = FindSource(Subject.Key.Source);
		Subject.SourceNumber = Source != nullptr ? Source->Number : 0;
		Subject.SourceMachineName = Source != nullptr ? Source->MachineName : std::string();
		// Silence from a source that is gone, invalid or shutting down is expected and is not a
		// stall.
		const bool bSourceLive = Source != nullptr && Source->bValid && !Source->bShuttingDown;
		Subject.bStalled = bSourceLive && Subject.Frames > 0 && Seconds - Subject.LastTime >= StallSeconds;
		UpdateRate(Subject, RateSamples[Index], Seconds);
	}
}

// Adds a sample at every Update, even without new frames, so the rate sinks to 0 when a stream
// stops. With samples at 0.0, 0.4, 0.8, 1.2 and 1.6 s, the base at 1.6 is the one of 0.4; 12
// frames then and 48 now give 36 / 1.2 = 30.
void FSubjectStatistics::UpdateRate(FSubjectFacts& Subject, std::deque<FRateSample>& Samples, double Seconds)
{
	Samples.push_back(FRateSample{Seconds, Subject.Frames});
	// Keeps the newest sample that is at least one window old as the base of the rate.
	while (Samples.size() > 2 && Samples[1].Time <= Seconds - RateWindow)
	{
		Samples.pop_front();
	}
	if (Subject.Frames < 2)
	{
		Subject.Rate = -1.0;
		return;
	}
	const FRateSample& Base = Samples.front();
	// A subject younger than the window has no base that old: its rate is the mean since its first frame.
	if (Base.Time > Seconds - RateWindow || Base.Frames == 0)
	{
		Subject.Rate = Subject.GetMeanRate();
		return;
	}
	Subject.Rate =
	    Seconds > Base.Time ? double(Subject.Frames - Base.Frames) / (Seconds - Base.Time) : Subject.GetMeanRate();
}
