#pragma once

#include "CoreMinimal.h"
#include "ILiveLinkSource.h"
#include "UObject/GCObject.h"
#include "Widgets/SWidget.h"

#include <functional>
#include <string>

class ILiveLinkClient;
class ULiveLinkSourceFactory;

/**
 * The plug-in's source creation panel on a terminal, as the Live Link panel would host it: the factory class
 * "OstrelLiveLinkSourceFactory" builds the panel with a callback that adds each new source to the client, and
 * line commands drive the panel's widgets as a user would (type and commit a field, click "Is UDP", click "Ok").
 * Commands: "local TEXT", "remote TEXT" (type and press Enter), "type local TEXT", "type remote TEXT" (type only),
 * "udp", "ok", "show", "status", "help", "done". Game thread.
 */
class FCreationPanelSession : public FGCObject
{
public:
	/** Receives every line the session shows. */
	typedef std::function<void(const std::string&)> FPrinter;
	/** Shows the client's sources and subjects, for the "status" command. */
	typedef std::function<void()> FStatusPrinter;

	FCreationPanelSession(ILiveLinkClient& InClient, FPrinter InPrint, FStatusPrinter InPrintStatus);

	/** Makes the factory and its panel and shows its fields; false with the reason in OutError. */
	bool Open(FString& OutError);

	/** Runs one command line; returns false once the session is over ("done"). */
	bool HandleCommand(const std::string& Line);

	/** What an interactive user is shown before each command. */
	static const char* GetPrompt() { return "panel> "; }

	/** Sources the panel's callback has added to the client. */
	int32 GetCreatedSourceCount() const { return CreatedSources; }

	void AddReferencedObjects(FReferenceCollector& Collector) override;
	FString GetReferencerName() const override { return TEXT("FCreationPanelSession"); }

private:
	/** Shows the fields' texts and the check box, as one line. */
	void ShowFields();
	void OnSourceCreated(TSharedPtr<ILiveLinkSource> Source, FString ConnectionString);

	ILiveLinkClient& Client;
	FPrinter Print;
	FStatusPrinter PrintStatus;
	ULiveLinkSourceFactory* Factory = nullptr;
	TSharedPtr<SWidget> Panel;
	int32 CreatedSources = 0;
};
