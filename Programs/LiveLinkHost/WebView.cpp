/*
 * Turns accepted animation frames, log lines and source states into the messages streamed to the
 * open pages, and carries out what the pages ask for. OnFrameAccepted and AddLogLines just store
 * data between ticks. Tick does the rest in a fixed order: requests, removed subjects, the
 * skeleton list if it changed, then frames and state when each is due, all handed over in one
 * Publish call. Skeletons, state and log are JSON text; frames are packed binary. Nothing here
 * takes a lock, so calls must come from one thread.
 */
#include "WebView.h"

#include "JsonValue.h"
#include "LiveLinkClient.h"
#include "RetargetPreview.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "SubjectStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace
{
	/** The binary frame message; docs/web-view-protocol.md describes it. */
	constexpr uint8 FrameMessageType = 1;
	// The two flags are bits of the header's second byte and may be set together: a frame with
	// both carries 3.
	constexpr uint8 FrameHasTarget = 1;
	constexpr uint8 FrameHasDisplacement = 2;
	// Must equal the bytes BuildFrameMessage writes ahead of the transforms: 1 + 1 + 2 + 4 + 4 + 2
	// + 2 = 16.
	constexpr size_t FrameHeaderSize = 16;

	void AppendBytes(std::string& Out, const void* Data, size_t Size)
	{
		// The pages read little-endian values, which is this machine's order.
		Out.append(static_cast<const char*>(Data), Size);
	}

	// T decides how many bytes go out, so callers spell it out: a plain 0 would be deduced as int
	// and take four bytes instead of two.
	template <typename T>
	void AppendValue(std::string& Out, T Value)
	{
		AppendBytes(Out, &Value, sizeof(Value));
	}

	/** A JSON number, or null when the figure is not known (negative) or not finite. */
	std::string Number(double Value, bool bNullWhenNegative = true)
	{
		// JSON has no notation for NaN or infinity; printing one would make the whole message
		// unreadable to the page.
		if (!std::isfinite(Value) || (bNullWhenNegative && Value < 0.0))
		{
			return "null";
		}
		char Text[32];
		// Six significant digits, so 59.940060 becomes 59.9401. The longest result, with sign and
		// exponent, fits well within the buffer.
		std::snprintf(Text, sizeof(Text), "%.6g", Value);
		return Text;
	}

	std::string Quote(const FString& Text)
	{
		return FJsonValue::Quote(Text.GetStdString());
	}

	// Null for an empty pointer as well as for a frame that does not hold animation data, so one
	// test covers both.
	const FLiveLinkAnimationFrameData* GetAnimation(const TSharedPtr<const FLiveLinkFrameDataStruct, ESPMode::ThreadSafe>& Frame)
	{
		return Frame.IsValid() ? Frame->Cast<FLiveLinkAnimationFrameData>() : nullptr;
	}
}

FWebView::FWebView(FLiveLinkClient& InClient, FAddSource InAddSource) : Client(InClient), AddSource(std::move(InAddSource))
{
}

FWebView::~FWebView()
{
	Stop();
}

// An address with port 0 is usable too: the URL is put together after the server has started, from
// the port it really listens on.
bool FWebView::Start(const std::string& Address, int Port, const std::string& SourceDirectory, std::string& OutError)
{
	FWebServer::FSettings Settings;
	Settings.Address = Address;
	Settings.Port = Port;
	Settings.PageDirectory = SourceDirectory + "/Programs/LiveLinkHost/Web";
	Settings.ThreeDirectory = SourceDirectory + "/node_modules/three";
	Server = std::make_unique<FWebServer>();
	if (!Server->Start(Settings, OutError))
	{
		// A null Server is what Tick and Stop take as "not running", so a failed start must not
		// leave the object behind.
		Server.reset();
		return false;
	}
	Url = "http://" + Address + ":" + std::to_string(Server->GetPort()) + "/";
	return true;
}

std::string FWebView::GetUrl() const
{
	return Url;
}

void FWebView::SetRetargetPreview(const FRetargetPreview* InPreview)
{
	Preview = InPreview;
	// The target's bones and each subject's mapping to them are part of the subjects message, so
	// it has to be sent again.
	bSubjectsChanged = true;
}

void FWebView::Stop()
{
	// Makes a second call harmless, such as the destructor's after an explicit Stop.
	if (Server != nullptr)
	{
		Server->Stop();
		Server.reset();
	}
}

void FWebView::OnFrameAccepted(const FLiveLinkAcceptedFrame& Frame)
{
	const FLiveLinkAnimationFrameData* Animation = GetAnimation(Frame.FrameData);
	// Frames of other kinds create no subject. BuildFrameMessage relies on this: it uses the
	// stored frame's animation data without testing for null.
	if (Animation == nullptr)
	{
		return;
	}
	// ForgetRemovedSubjects builds the same text from the client's keys. If the two forms
	// differed, each subject would be erased on the next tick.
	const std::string KeyText = Frame.SubjectKey.Source.ToString().GetStdString() + "/" + Frame.SubjectKey.SubjectName.ToString().GetStdString();
	auto Found = Subjects.find(KeyText);
	if (Found == Subjects.end())
	{
		FSubject Subject;
		// Ids are not reused: a subject that is removed and comes back gets a new one, so its
		// frames cannot be mistaken for those of its earlier skeleton.
		Subject.Id = NextSubjectId++;
		Subject.Key = Frame.SubjectKey;
		Subject.KeyText = KeyText;
		Found = Subjects.emplace(KeyText, std::move(Subject)).first;
	}
	FSubject& Subject = Found->second;
	// Compares pointers, not contents: a new static data object causes a new subjects message even
	// if its bones are the same.
	if (Subject.StaticData != Frame.StaticData)
	{
		Subject.StaticData = Frame.StaticData;
		bSubjectsChanged = true;
	}
	bool bFinite = true;
	bool bDisplacement = false;
	for (int32 Index = 0; Index < Animation->Transforms.Num(); ++Index)
	{
		bFinite = bFinite && IsFiniteTransform(Animation->Transforms[Index]);
		// Index 0 is the root, whose movement does not count. The test against zero is exact, and
		// a NaN offset counts as displacement because it compares unequal to zero.
		bDisplacement = bDisplacement || (Index > 0 && Animation->Transforms[Index].GetTranslation().SizeSquared() != 0.0f);
	}
	Subject.Health.AddFrame(Frame.AcceptedTime, bFinite);
	// Replaces a frame that has not been sent yet. When several arrive between two sends, the
	// pages get the newest, while Health has been given them all.
	Subject.LatestFrame = Frame.FrameData;
	Subject.bDisplacement = bDisplacement;
	Subject.bNewFrame = true;
}

void FWebView::AddLogLines(const std::vector<FHostLogLine>& Lines)
{
	for (const FHostLogLine& Line : Lines)
	{
		const std::string Text = Line.Format();
		// A refused packet logs a few lines in turn, so a flood repeats a short cycle: each line of the cycle is
		// collapsed into its own entry, which moves up to the newest place.
		const size_t Window = std::min(LogEntries.size(), CollapseWindow);
		// With an empty log the window is 0 and the search returns end(). An equal line further
		// back than the window is not found and gets a new entry.
		const auto Found = std::find_if(LogEntries.end() - std::ptrdiff_t(Window), LogEntries.end(),
			[&Text](const FLogEntry& Entry) { return Entry.Text == Text; });
		if (Found != LogEntries.end())
		{
			// Moved out before the erase, which destroys the element and invalidates Found.
			FLogEntry Entry = std::move(*Found);
			++Entry.Count;
			LogEntries.erase(Found);
			LogEntries.push_back(std::move(Entry));
			continue;
		}
		LogEntries.push_back(FLogEntry{Text, ToString(Line.Verbosity), 1});
		// One entry at most is added per line, so dropping a single one restores the limit.
		if (LogEntries.size() > MaxLogEntries)
		{
			LogEntries.pop_front();
		}
	}
}

void FWebView::Tick(double Now)
{
	if (Server == nullptr)
	{
		return;
	}
	HandleRequests();
	std::vector<FWebMessage> Messages;
	// Must run before the test of bSubjectsChanged, which it may set; the shortened list then goes
	// out in the same tick.
	ForgetRemovedSubjects(Messages);
	if (bSubjectsChanged)
	{
		bSubjectsChanged = false;
		// Queued ahead of the frames, so a new subject's id and bones are announced before its
		// first frame.
		Messages.push_back(FWebMessage{"subjects", std::make_shared<const std::string>(BuildSubjectsMessage()), false});
	}
	if (Now >= NextFrames)
	{
		// Adding the period to the due time, not to Now, keeps the average rate when ticks come
		// late: due at 10.000 and run at 10.005, the next is due at 10.0167. After a long pause
		// Now wins, so missed sends are not made up in a burst.
		NextFrames = std::max(NextFrames + 1.0 / DisplayRateHz, Now);
		for (auto& Entry : Subjects)
		{
			FSubject& Subject = Entry.second;
			if (Subject.bNewFrame && Subject.StaticData.IsValid())
			{
				Subject.bNewFrame = false;
				// The id is in the key, so that a slow page keeps the latest frame of each subject
				// rather than one frame for them all.
				Messages.push_back(FWebMessage{"frame/" + std::to_string(Subject.Id),
					std::make_shared<const std::string>(BuildFrameMessage(Subject)), true});
			}
		}
	}
	if (Now >= NextState)
	{
		NextState = std::max(NextState + 1.0 / StateRateHz, Now);
		Messages.push_back(FWebMessage{"state", std::make_shared<const std::string>(BuildStateMessage(Now)), false});
	}
	if (!Messages.empty())
	{
		Server->Publish(std::move(Messages));
	}
}

void FWebView::HandleRequests()
{
	for (FWebRequest& Request : Server->TakeRequests())
	{
		if (Request.Target == "/api/sources")
		{
			std::string Message;
			// Message is the answer's text in both cases: the confirmation on success, the error
			// otherwise.
			if (AddSource(Request.Body, Message))
			{
				Request.Respond(200, "{\"message\": " + FJsonValue::Quote(Message) + "}");
			}
			else
			{
				Request.Respond(400, "{\"error\": " + FJsonValue::Quote(Message) + "}");
			}
			continue;
		}
		if (Request.Target == "/api/sources/remove")
		{
			bool bFound = false;
			for (const FLiveLinkSourceInfo& Info : Client.GetSourceInfos())
			{
				// The body has to match the GUID text exactly as the state message gives it. A
				// source already shutting down is passed over, so repeating the request then gets
				// a 404.
				if (Info.SourceGuid.ToString().GetStdString() == Request.Body && !Info.bShuttingDown)
				{
					Client.RemoveSource(Info.SourceGuid);
					bFound = true;
					break;
				}
			}
			if (bFound)
			{
				Request.Respond(200, "{\"message\": " + FJsonValue::Quote("Removing source " + Request.Body) + "}");
			}
			else
			{
				Request.Respond(404, "{\"error\": " + FJsonValue::Quote("No source " + Request.Body + " to remove") + "}");
			}
			continue;
		}
		// Unknown paths are answered too, so the page is not left waiting.
		Request.Respond(404, "{\"error\": \"Unknown request\"}");
	}
}

void FWebView::ForgetRemovedSubjects(std::vector<FWebMessage>& Messages)
{
	std::set<std::string> Current;
	for (const FLiveLinkSubjectKey& Key : Client.GetSubjects(true, false))
	{
		Current.insert(Key.Source.ToString().GetStdString() + "/" + Key.SubjectName.ToString().GetStdString());
	}
	for (auto Entry = Subjects.begin(); Entry != Subjects.end();)
	{
		if (Current.count(Entry->first) != 0)
		{
			++Entry;
			continue;
		}
		// The null payload withdraws a frame that a page has not been sent yet; otherwise it could
		// arrive after the list that no longer has this id.
		Messages.push_back(FWebMessage{"frame/" + std::to_string(Entry->second.Id), nullptr, true});
		Entry = Subjects.erase(Entry);
		bSubjectsChanged = true;
	}
}

std::string FWebView::BuildSubjectsMessage() const
{
	std::string Out = "{\"type\": \"subjects\", \"target\": ";
	if (Preview != nullptr)
	{
		const FReferenceSkeleton& Skeleton = Preview->GetSkeleton();
		std::string Names;
		std::string Parents;
		for (int32 Bone = 0; Bone < Skeleton.GetNum(); ++Bone)
		{
			Names += (Bone == 0 ? "" : ", ") + Quote(Skeleton.GetBoneName(Bone).ToString());
			Parents += (Bone == 0 ? "" : ", ") + std::to_string(Skeleton.GetParentIndex(Bone));
		}
		Out += "{\"bones\": [" + Names + "], \"parents\": [" + Parents + "]}";
	}
	else
	{
		Out += "null";
	}
	Out += ", \"subjects\": [";
	bool bFirst = true;
	for (const auto& Entry : Subjects)
	{
		const FSubject& Subject = Entry.second;
		const FLiveLinkSkeletonStaticData* Skeleton =
			Subject.StaticData.IsValid() ? Subject.StaticData->Cast<FLiveLinkSkeletonStaticData>() : nullptr;
		// Left out before a separator is written, which is why bFirst and not the position decides
		// on the comma.
		if (Skeleton == nullptr)
		{
			continue;
		}
		std::string Names;
		std::string Parents;
		std::string TargetBones;
		for (int32 Bone = 0; Bone < Skeleton->GetBoneNames().Num(); ++Bone)
		{
			const char* Separator = Bone == 0 ? "" : ", ";
			const FName Name = Skeleton->GetBoneNames()[Bone];
			Names += Separator + Quote(Name.ToString());
			// A bone without an entry in a shorter parent list is sent as a root (-1), which keeps
			// names, parents and target bones the same length.
			const int32 Parent = Bone < Skeleton->GetBoneParents().Num() ? Skeleton->GetBoneParents()[Bone] : INDEX_NONE;
			Parents += Separator + std::to_string(Parent);
			TargetBones += Separator + std::to_string(Preview != nullptr ? Preview->FindTargetBoneIndex(Name) : INDEX_NONE);
		}
		Out += bFirst ? "" : ", ";
		bFirst = false;
		Out += "{\"id\": " + std::to_string(Subject.Id) + ", \"name\": " + Quote(Subject.Key.SubjectName.ToString())
			+ ", \"source\": " + Quote(Subject.Key.Source.ToString()) + ", \"bones\": [" + Names + "], \"parents\": ["
			+ Parents + "], \"targetBones\": [" + TargetBones + "]}";
	}
	return Out + "]}";
}

std::string FWebView::BuildStateMessage(double Now) const
{
	std::string Out = "{\"type\": \"state\", \"sources\": [";
	// Filled while the sources are written and read for the subjects below. A subject whose source
	// is not listed gets false, the value that operator[] creates.
	std::map<std::string, bool> SourceValid;
	bool bFirst = true;
	for (const FLiveLinkSourceInfo& Info : Client.GetSourceInfos())
	{
		const std::string Guid = Info.SourceGuid.ToString().GetStdString();
		// Stricter than the "valid" field sent to the page: for the health figures, a source that
		// is shutting down no longer counts as valid.
		SourceValid[Guid] = Info.bIsValid && !Info.bShuttingDown;
		Out += bFirst ? "" : ", ";
		bFirst = false;
		Out += "{\"guid\": " + FJsonValue::Quote(Guid) + ", \"type\": " + Quote(Info.SourceType.ToString())
			+ ", \"machine\": " + Quote(Info.MachineName.ToString()) + ", \"status\": " + Quote(Info.Status.ToString())
			+ ", \"valid\": " + (Info.bIsValid ? "true" : "false") + ", \"shuttingDown\": "
			+ (Info.bShuttingDown ? "true" : "false") + "}";
	}
	Out += "], \"subjects\": [";
	bFirst = true;
	for (const auto& Entry : Subjects)
	{
		const FSubject& Subject = Entry.second;
		const std::string Guid = Subject.Key.Source.ToString().GetStdString();
		const FStreamHealth::FFigures Figures = Subject.Health.GetFigures(Now, SourceValid[Guid]);
		FLiveLinkSubjectStatistics Statistics;
		Client.GetSubjectStatistics(Subject.Key, Statistics);
		std::string History;
		for (size_t Step = 0; Step < Figures.RateHistory.size(); ++Step)
		{
			History += (Step == 0 ? "" : ", ") + Number(Figures.RateHistory[Step]);
		}
		Out += bFirst ? "" : ", ";
		bFirst = false;
		Out += "{\"id\": " + std::to_string(Subject.Id) + ", \"frames\": " + std::to_string(Figures.Frames)
			+ ", \"rate\": " + Number(Figures.RateHz) + ", \"history\": [" + History + "], \"jitterP50\": "
			+ Number(Figures.JitterP50Ms) + ", \"jitterP99\": " + Number(Figures.JitterP99Ms) + ", \"age\": "
			+ Number(Figures.AgeSeconds) + ", \"stalled\": " + (Figures.bStalled ? "true" : "false")
			+ ", \"nonFinite\": " + std::to_string(Figures.NonFiniteFrames) + ", \"dropped\": "
			+ std::to_string(Statistics.FramesDropped) + ", \"displacement\": " + (Subject.bDisplacement ? "true" : "false")
			+ "}";
	}
	Out += "], \"log\": [";
	bFirst = true;
	// Newest first, the reverse of the order in which the entries are stored.
	for (auto Entry = LogEntries.rbegin(); Entry != LogEntries.rend(); ++Entry)
	{
		Out += bFirst ? "" : ", ";
		bFirst = false;
		Out += "{\"text\": " + FJsonValue::Quote(Entry->Text) + ", \"verbosity\": " + FJsonValue::Quote(Entry->Verbosity)
			+ ", \"count\": " + std::to_string(Entry->Count) + "}";
	}
	return Out + "]}";
}

// Lays out the header, seven floats per source bone and three per target bone. 59 bones without a
// target take 16 + 59 * 28 = 1668 bytes; a target of 60 bones adds 720. Needs a subject whose
// LatestFrame holds animation data.
std::string FWebView::BuildFrameMessage(const FSubject& Subject) const
{
	const FLiveLinkAnimationFrameData* Animation = GetAnimation(Subject.LatestFrame);
	const FLiveLinkRetargetResult* Target =
		Preview != nullptr ? Preview->FindLatestResult(Subject.Key.SubjectName) : nullptr;
	const int32 BoneCount = Animation->Transforms.Num();
	// No preview, or no result for this subject yet, gives 0: the target flag stays clear and no
	// target positions follow.
	const int32 TargetCount = Target != nullptr ? Target->ComponentTransforms.Num() : 0;

	std::string Out;
	Out.reserve(FrameHeaderSize + size_t(BoneCount) * 28 + size_t(TargetCount) * 12);
	AppendValue<uint8>(Out, FrameMessageType);
	AppendValue<uint8>(Out, uint8((TargetCount > 0 ? FrameHasTarget : 0) | (Subject.bDisplacement ? FrameHasDisplacement : 0)));
	AppendValue<uint16>(Out, uint16(BoneCount));
	AppendValue<uint32>(Out, Subject.Id);
	AppendValue<uint32>(Out, uint32(Subject.Health.GetFrames()));
	AppendValue<uint16>(Out, uint16(TargetCount));
	// Fills the header from 14 to 16 bytes, so the floats start at a multiple of four, as a page
	// needs to view them as a Float32Array.
	AppendValue<uint16>(Out, 0);
	for (const FTransform& Transform : Animation->Transforms)
	{
		const FQuat& Rotation = Transform.GetRotation();
		const FVector& Translation = Transform.GetTranslation();
		const float Values[7] = {Rotation.X, Rotation.Y, Rotation.Z, Rotation.W, Translation.X, Translation.Y, Translation.Z};
		AppendBytes(Out, Values, sizeof(Values));
	}
	// Positions alone are sent for the target, so its skeleton can be drawn as points and lines
	// but its bone rotations are not available to the page.
	for (int32 Bone = 0; Bone < TargetCount; ++Bone)
	{
		const FVector& Translation = Target->ComponentTransforms[Bone].GetTranslation();
		const float Values[3] = {Translation.X, Translation.Y, Translation.Z};
		AppendBytes(Out, Values, sizeof(Values));
	}
	return Out;
}
