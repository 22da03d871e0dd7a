#pragma once

#include "CoreMinimal.h"
#include "HostLogDevice.h"
#include "LiveLinkTypes.h"
#include "StreamHealth.h"
#include "WebServer.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FLiveLinkClient;
class FRetargetPreview;
struct FLiveLinkAcceptedFrame;

/**
 * The host's live view in the browser: feeds the web server from the game thread. Every subject's latest frame (and
 * its retargeted pose) goes out at most DisplayRateHz as a binary message, the skeletons when the subjects change,
 * and four times a second the stream health, the sources and the latest log lines as JSON; docs/web-view-protocol.md
 * describes the messages. Pages add sources through AddSource and remove them through the client. Game thread.
 */
class FWebView
{
public:
	static constexpr double DisplayRateHz = 60.0;
	static constexpr double StateRateHz = 4.0;
	/** Log entries kept for the page, repeats collapsed into one entry. */
	static constexpr size_t MaxLogEntries = 200;
	/** A line equal to one of this many latest entries is counted in that entry instead of making a new one. */
	static constexpr size_t CollapseWindow = 4;

	/** Makes a source from a connection string, as --source does; false with the error to show otherwise. */
	typedef std::function<bool(const std::string& ConnectionString, std::string& OutMessage)> FAddSource;

	FWebView(FLiveLinkClient& InClient, FAddSource InAddSource);
	~FWebView();

	/** Starts serving on Address:Port with the page and three.js of SourceDirectory; false with the reason. */
	bool Start(const std::string& Address, int Port, const std::string& SourceDirectory, std::string& OutError);

	/** The page's address, e.g. "http://127.0.0.1:8080/". */
	std::string GetUrl() const;

	/** A target whose retargeted skeleton is shown beside each subject; null for none. */
	void SetRetargetPreview(const FRetargetPreview* InPreview);

	void OnFrameAccepted(const FLiveLinkAcceptedFrame& Frame);
	void AddLogLines(const std::vector<FHostLogLine>& Lines);

	/** Carries out the pages' requests and publishes what is due; Now is FPlatformTime::Seconds. */
	void Tick(double Now);

	/** Closes every page and stops the server. */
	void Stop();

private:
	struct FSubject
	{
		uint32 Id = 0;
		FLiveLinkSubjectKey Key;
		std::string KeyText;
		FStreamHealth Health;
		TSharedPtr<const FLiveLinkStaticDataStruct, ESPMode::ThreadSafe> StaticData;
		TSharedPtr<const FLiveLinkFrameDataStruct, ESPMode::ThreadSafe> LatestFrame;
		bool bNewFrame = false;
		/** Whether the latest frame carries offsets for bones other than the root. */
		bool bDisplacement = false;
	};

	struct FLogEntry
	{
		std::string Text;
		std::string Verbosity;
		int64 Count = 1;
	};

	void HandleRequests();
	void ForgetRemovedSubjects(std::vector<FWebMessage>& Messages);
	std::string BuildSubjectsMessage() const;
	std::string BuildStateMessage(double Now) const;
	std::string BuildFrameMessage(const FSubject& Subject) const;

	FLiveLinkClient& Client;
	FAddSource AddSource;
	const FRetargetPreview* Preview = nullptr;
	std::unique_ptr<FWebServer> Server;
	std::string Url;
	/** Keyed by source GUID and subject name. */
	std::map<std::string, FSubject> Subjects;
	uint32 NextSubjectId = 1;
	bool bSubjectsChanged = true;
	std::deque<FLogEntry> LogEntries;
	double NextFrames = 0.0;
	double NextState = 0.0;
};
