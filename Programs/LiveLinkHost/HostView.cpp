#include "HostView.h"

#include "LiveLinkClient.h"
#include "RetargetPreview.h"
#include "Roles/LiveLinkAnimationRole.h"
#include "Roles/LiveLinkAnimationTypes.h"

#include <cstdarg>

namespace
{
	constexpr double ScreenInterval = 0.25;
	constexpr double LineInterval = 1.0;
	/** Rates are frame counts over at least this window. */
	constexpr double RateWindow = 1.0;
	constexpr size_t RecentLineCount = 10;

	std::string Printf(const char* Format, ...) __attribute__((format(printf, 1, 2)));
	std::string Printf(const char* Format, ...)
	{
		char Text[512];
		va_list Arguments;
		va_start(Arguments, Format);
		std::vsnprintf(Text, sizeof(Text), Format, Arguments);
		va_end(Arguments);
		return Text;
	}

	std::string FormatVector(const FVector& Vector)
	{
		return Printf("(%.1f, %.1f, %.1f)", Vector.X, Vector.Y, Vector.Z);
	}

	/** The latest frame's hips translation of the subject, enabled or not. */
	bool GetStreamHips(FLiveLinkClient& Client, const FLiveLinkSubjectKey& Key, FVector& OutHips)
	{
		FLiveLinkSubjectFrameData Frame;
		const FLiveLinkAnimationFrameData* Animation = nullptr;
		TArray<FLiveLinkFrameDataStruct> Frames;
		if (Client.IsSubjectEnabled(Key, false))
		{
			if (Client.EvaluateFrame_AnyThread(Key.SubjectName, ULiveLinkAnimationRole::StaticClass(), Frame))
			{
				Animation = Frame.FrameData.Cast<FLiveLinkAnimationFrameData>();
			}
		}
		else if (Client.CopySubjectFrames_AnyThread(Key, Frames) && Frames.Num() > 0)
		{
			Animation = Frames.Last().Cast<FLiveLinkAnimationFrameData>();
		}
		if (Animation == nullptr || Animation->Transforms.Num() == 0)
		{
			return false;
		}
		OutHips = Animation->Transforms[0].GetTranslation();
		return true;
	}
}

FHostView::FHostView(FILE* InOut, bool bInScreenMode) : Out(InOut), bScreenMode(bInScreenMode)
{
}

FHostView::~FHostView()
{
	std::fflush(Out);
}

void FHostView::SetPaused(bool bInPaused)
{
	bPaused = bInPaused;
	NextDraw = 0.0;
}

void FHostView::PrintNow(const std::string& Line)
{
	std::fputs(Line.c_str(), Out);
	std::fputc('\n', Out);
	std::fflush(Out);
}

void FHostView::AddLogLines(const std::vector<FHostLogLine>& Lines)
{
	for (const FHostLogLine& Line : Lines)
	{
		AddMessage(Line.Format());
	}
}

void FHostView::AddMessage(const std::string& Line)
{
	if (!bScreenMode || bPaused)
	{
		PrintNow(Line);
	}
	RecentLines.push_back(Line);
	while (RecentLines.size() > RecentLineCount)
	{
		RecentLines.pop_front();
	}
}

void FHostView::AddEmulatorLine(const std::string& Line)
{
	if (Line.empty())
	{
		return;
	}
	EmulatorLine = "VelcastEmulator: " + Line;
	if (!bScreenMode || bPaused)
	{
		PrintNow(EmulatorLine);
	}
}

void FHostView::PrintBlock(const std::string& Text)
{
	std::fputs(Text.c_str(), Out);
	std::fflush(Out);
}

double FHostView::UpdateRate(const FLiveLinkSubjectKey& Key, int64 Frames, double Now)
{
	std::deque<FRateSample>& Samples = RateSamples[Key.Source.ToString().GetStdString() + "/" + Key.SubjectName.ToString().GetStdString()];
	Samples.push_back(FRateSample{Now, Frames});
	// Keeps the newest sample that is at least one window old as the base of the rate.
	while (Samples.size() > 2 && Samples[1].Time <= Now - RateWindow)
	{
		Samples.pop_front();
	}
	const FRateSample& Base = Samples.front();
	return Now > Base.Time ? double(Frames - Base.Frames) / (Now - Base.Time) : 0.0;
}

std::string FHostView::FormatSources(const FLiveLinkClient& Client, bool bMultiLine) const
{
	std::string Text;
	const TArray<FLiveLinkSourceInfo> Infos = Client.GetSourceInfos();
	if (bMultiLine)
	{
		Text += Printf("Sources (%d)\n", Infos.Num());
		Text += Printf("  %-14s %-22s %-10s %s\n", "TYPE", "MACHINE", "STATUS", "VALID");
	}
	for (const FLiveLinkSourceInfo& Info : Infos)
	{
		const std::string Validity = Info.bShuttingDown ? "shutting down" : Info.bIsValid ? "valid" : "not valid";
		if (bMultiLine)
		{
			Text += Printf("  %-14s %-22s %-10s %s\n", *Info.SourceType.ToString(), *Info.MachineName.ToString(),
				*Info.Status.ToString(), Validity.c_str());
		}
		else
		{
			Text += Printf("; source %s %s %s %s", *Info.SourceType.ToString(), *Info.MachineName.ToString(), *Info.Status.ToString(),
				Validity.c_str());
		}
	}
	return Text;
}

std::string FHostView::FormatSubjects(FLiveLinkClient& Client, double Now, bool bMultiLine)
{
	std::string Text;
	const TArray<FLiveLinkSubjectKey> Keys = Client.GetSubjects(true, false);
	if (bMultiLine)
	{
		Text += Printf("Subjects (%d)\n", Keys.Num());
		Text += Printf("  %-16s %8s %10s %8s %8s  %-26s%s\n", "NAME", "FRAMES", "RATE", "AGE", "DROPPED", "HIPS",
			Preview != nullptr ? "TARGET HIPS" : "");
	}
	for (const FLiveLinkSubjectKey& Key : Keys)
	{
		FLiveLinkSubjectStatistics Statistics;
		if (!Client.GetSubjectStatistics(Key, Statistics))
		{
			continue;
		}
		const double Rate = UpdateRate(Key, Statistics.FramesReceived, Now);
		const std::string Age =
			Statistics.LastFrameTime > 0.0 ? Printf("%.0f ms", (Now - Statistics.LastFrameTime) * 1000.0) : std::string("-");
		FVector Hips;
		const std::string HipsText = GetStreamHips(Client, Key, Hips) ? FormatVector(Hips) : std::string("-");
		FVector TargetHips;
		const std::string TargetText = Preview != nullptr && Preview->GetHipsPosition(Key.SubjectName, TargetHips)
			? FormatVector(TargetHips)
			: std::string(Preview != nullptr ? "-" : "");
		const std::string Name = Key.SubjectName.ToString().GetStdString();
		if (bMultiLine)
		{
			Text += Printf("  %-16s %8lld %7.1f Hz %8s %8lld  %-26s%s\n", Name.c_str(), static_cast<long long>(Statistics.FramesReceived),
				Rate, Age.c_str(), static_cast<long long>(Statistics.FramesDropped), HipsText.c_str(), TargetText.c_str());
		}
		else
		{
			Text += Printf("; subject %s %lld frames %.1f Hz age %s dropped %lld hips %s", Name.c_str(),
				static_cast<long long>(Statistics.FramesReceived), Rate, Age.c_str(), static_cast<long long>(Statistics.FramesDropped),
				HipsText.c_str());
			if (!TargetText.empty())
			{
				Text += " target hips " + TargetText;
			}
		}
	}
	return Text;
}

void FHostView::Update(FLiveLinkClient& Client, double Seconds, double Now)
{
	if (bPaused || Now < NextDraw)
	{
		return;
	}
	if (!bScreenMode)
	{
		NextDraw = NextDraw == 0.0 ? Now + LineInterval : NextDraw + LineInterval;
		if (NextDraw <= Now)
		{
			NextDraw = Now + LineInterval;
		}
		PrintNow(Printf("[%.1f s]", Seconds) + FormatSources(Client, false) + FormatSubjects(Client, Now, false));
		return;
	}

	NextDraw = Now + ScreenInterval;
	std::string Screen = "\x1b[H\x1b[2J";
	Screen += Printf("LiveLinkHost  %.1f s  (Ctrl-C to stop)\n", Seconds);
	if (!Title.empty())
	{
		Screen += Title + "\n";
	}
	if (!EmulatorLine.empty())
	{
		Screen += EmulatorLine + "\n";
	}
	Screen += "\n" + FormatSources(Client, true) + "\n" + FormatSubjects(Client, Now, true) + "\nLog\n";
	for (const std::string& Line : RecentLines)
	{
		Screen += "  " + Line + "\n";
	}
	std::fputs(Screen.c_str(), Out);
	std::fflush(Out);
	bScreenDrawn = true;
}
