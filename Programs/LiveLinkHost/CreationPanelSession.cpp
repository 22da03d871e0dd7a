/*
 * Hosts the creation panel of a Live Link source factory and operates it from text commands. Open
 * must succeed first: it builds the factory and the panel and checks that the four labelled
 * widgets exist, which the later commands rely on without checking again. HandleCommand splits a
 * line into words, finds the widget by its label and drives it through FSlateDriver. Clicking Ok
 * makes the panel call back into OnSourceCreated, which adds the source to the client and raises
 * the counter that HandleCommand compares.
 */
#include "CreationPanelSession.h"

#include "ILiveLinkClient.h"
#include "LiveLinkSourceFactory.h"
#include "OstrelPluginAccess.h"
#include "SlateDriver.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"

namespace
{
	// These must equal the captions in the panel exactly, including case, because
	// FindWidgetByLabel compares whole texts case-sensitively.
	const TCHAR* const LocalLabel = TEXT("Local Address");
	const TCHAR* const RemoteLabel = TEXT("Remote Address");
	const TCHAR* const UdpLabel = TEXT("Is UDP");
	const TCHAR* const OkLabel = TEXT("Ok");

	/** Splits "word rest" at the first run of spaces; Rest keeps its own spaces. */
	void SplitWord(const std::string& Line, std::string& OutWord, std::string& OutRest)
	{
		const size_t Begin = Line.find_first_not_of(" \t");
		if (Begin == std::string::npos)
		{
			OutWord.clear();
			OutRest.clear();
			return;
		}
		const size_t End = Line.find_first_of(" \t", Begin);
		OutWord = Line.substr(Begin, End == std::string::npos ? std::string::npos : End - Begin);
		// Line is read for the last time here, before OutRest is assigned, so a caller may pass
		// the same string as Line and OutRest. OutWord must be a different string, since it is
		// already overwritten.
		const size_t RestBegin = End == std::string::npos ? std::string::npos : Line.find_first_not_of(" \t", End);
		OutRest = RestBegin == std::string::npos ? std::string() : Line.substr(RestBegin);
		// Also drops a carriage return left at the end by input with CRLF line ends.
		while (!OutRest.empty() && (OutRest.back() == ' ' || OutRest.back() == '\t' || OutRest.back() == '\r'))
		{
			OutRest.pop_back();
		}
	}
}

FCreationPanelSession::FCreationPanelSession(ILiveLinkClient& InClient, FPrinter InPrint, FStatusPrinter InPrintStatus)
	: Client(InClient), Print(MoveTemp(InPrint)), PrintStatus(MoveTemp(InPrintStatus))
{
}

bool FCreationPanelSession::Open(FString& OutError)
{
	UClass* FactoryClass =
		FOstrelPluginAccess::FindPluginClass(TEXT("OstrelLiveLinkSourceFactory"), ULiveLinkSourceFactory::StaticClass(), OutError);
	if (FactoryClass == nullptr)
	{
		return false;
	}
	// The factory is a UObject held by a plain pointer; AddReferencedObjects reports it, which
	// keeps garbage collection from destroying it during the session.
	Factory = NewObject<ULiveLinkSourceFactory>(GetTransientPackage(), FactoryClass);
	// CreateRaw stores the bare this pointer and keeps nothing alive, so the session must stay at
	// its address for as long as the panel can fire this callback.
	Panel = Factory->BuildCreationPanel(
		ULiveLinkSourceFactory::FOnLiveLinkSourceCreated::CreateRaw(this, &FCreationPanelSession::OnSourceCreated));
	if (!Panel.IsValid())
	{
		OutError = TEXT("the source factory made no creation panel");
		return false;
	}
	const TSharedRef<SWidget> Root = Panel.ToSharedRef();
	// Each label must lead to a widget of the expected class. ShowFields dereferences its three
	// results without a test, so a field added there needs a check here too.
	if (!FSlateDriver::FindWidgetByLabel<SEditableTextBox>(Root, LocalLabel).IsValid()
		|| !FSlateDriver::FindWidgetByLabel<SEditableTextBox>(Root, RemoteLabel).IsValid()
		|| !FSlateDriver::FindWidgetByLabel<SCheckBox>(Root, UdpLabel).IsValid()
		|| !FSlateDriver::FindWidgetByLabel<SButton>(Root, OkLabel).IsValid())
	{
		OutError = TEXT("the creation panel lacks one of its fields \"Local Address\", \"Is UDP\", \"Remote Address\", \"Ok\"");
		return false;
	}
	Print(std::string("Creation panel of \"") + *Factory->GetSourceDisplayName().ToString() + "\" (" + *Factory->GetSourceTooltip().ToString()
		+ ")");
	ShowFields();
	Print("Commands: local TEXT, remote TEXT, type local TEXT, type remote TEXT, udp, ok, show, status, help, done");
	return true;
}

void FCreationPanelSession::ShowFields()
{
	// ToSharedRef needs a valid pointer, so this may run only after Panel has been built.
	const TSharedRef<SWidget> Root = Panel.ToSharedRef();
	const TSharedPtr<SEditableTextBox> Local = FSlateDriver::FindWidgetByLabel<SEditableTextBox>(Root, LocalLabel);
	const TSharedPtr<SEditableTextBox> Remote = FSlateDriver::FindWidgetByLabel<SEditableTextBox>(Root, RemoteLabel);
	const TSharedPtr<SCheckBox> Udp = FSlateDriver::FindWidgetByLabel<SCheckBox>(Root, UdpLabel);
	Print(std::string("Panel: Local Address [") + *Local->GetText().ToString() + "]  Is UDP [" + (Udp->IsChecked() ? "x" : " ")
		+ "]  Remote Address [" + *Remote->GetText().ToString() + "]  [Ok]");
}

void FCreationPanelSession::OnSourceCreated(TSharedPtr<ILiveLinkSource> Source, FString ConnectionString)
{
	// A null source is reported but neither added nor counted.
	if (!Source.IsValid())
	{
		Print("The panel handed over no source for \"" + ConnectionString.GetStdString() + "\"");
		return;
	}
	const FGuid Guid = Client.AddSource(Source);
	// HandleCommand recognises a successful Ok by this counter, so it must rise only when a source
	// was really added.
	++CreatedSources;
	Print("Created source \"" + ConnectionString.GetStdString() + "\" (" + Guid.ToString().GetStdString() + ")");
}

bool FCreationPanelSession::HandleCommand(const std::string& Line)
{
	std::string Command;
	std::string Argument;
	SplitWord(Line, Command, Argument);
	// A blank line does nothing and keeps the session open.
	if (Command.empty())
	{
		return true;
	}
	const TSharedRef<SWidget> Root = Panel.ToSharedRef();
	bool bTypeOnly = false;
	if (Command == "type")
	{
		bTypeOnly = true;
		// Argument serves as both input and rest, which SplitWord allows. For "type local abc" the
		// first split gives "type" and "local abc", and this one gives "local" and "abc", so the
		// branch below serves both forms.
		SplitWord(Argument, Command, Argument);
		if (Command != "local" && Command != "remote")
		{
			Print("Usage: type local TEXT | type remote TEXT");
			return true;
		}
	}

	if (Command == "local" || Command == "remote")
	{
		const TSharedPtr<SEditableTextBox> Field =
			FSlateDriver::FindWidgetByLabel<SEditableTextBox>(Root, Command == "local" ? LocalLabel : RemoteLabel);
		if (bTypeOnly)
		{
			// Without a commit the panel has not yet judged the text, so it is not compared with
			// the field afterwards.
			FSlateDriver::TypeText(Field, FString(Argument));
		}
		else
		{
			FSlateDriver::EnterText(Field, FString(Argument));
			// The panel puts its default back when a committed text is no address; say so, or it looks ignored.
			const std::string Now = Field->GetText().ToString().GetStdString();
			if (Now != Argument)
			{
				Print("'" + Argument + "' is not a valid ADDRESS:PORT; " + (Command == "local" ? "Local Address" : "Remote Address")
					+ " is back to its default " + Now);
			}
		}
		ShowFields();
	}
	else if (Command == "udp")
	{
		FSlateDriver::ToggleCheckBox(FSlateDriver::FindWidgetByLabel<SCheckBox>(Root, UdpLabel));
		ShowFields();
	}
	else if (Command == "ok")
	{
		// The click runs the panel's handler before it returns, so any source it creates is
		// already counted at the comparison below.
		const int32 Before = CreatedSources;
		FSlateDriver::Click(FSlateDriver::FindWidgetByLabel<SButton>(Root, OkLabel));
		if (CreatedSources == Before)
		{
			Print("Ok created nothing: a field holds an address that does not read as ADDRESS:PORT");
		}
	}
	else if (Command == "show")
	{
		ShowFields();
	}
	else if (Command == "status")
	{
		PrintStatus();
	}
	else if (Command == "done" || Command == "quit" || Command == "exit")
	{
		Print("Creation panel closed");
		// This is the only command that ends the session; unknown commands and wrong usage return
		// true.
		return false;
	}
	else if (Command == "help")
	{
		Print("  local TEXT        type TEXT into \"Local Address\" and press Enter");
		Print("  remote TEXT       the same for \"Remote Address\"");
		Print("  type local TEXT   type without pressing Enter (also: type remote TEXT)");
		Print("  udp               click \"Is UDP\"");
		Print("  ok                click \"Ok\"");
		Print("  show              show the fields");
		Print("  status            list sources and subjects");
		Print("  done              close the panel");
	}
	else
	{
		Print("Unknown command '" + Command + "'; type help");
	}
	return true;
}

void FCreationPanelSession::AddReferencedObjects(FReferenceCollector& Collector)
{
	// Only the factory needs reporting, since the panel is kept alive by its shared pointer, which
	// the garbage collector does not manage.
	Collector.AddReferencedObject(Factory);
}
