#include "ConnectionString.h"
#include "LiveLinkClientReference.h"
#include "OstrelLiveLinkBPLibrary.h"
#include "OstrelLiveLinkSource.h"
#include "OstrelLiveLinkSourceFactory.h"
#include "RecordingLiveLinkClient.h"

#include <gtest/gtest.h>

namespace
{
	// When Local is null, Expected ignores bIsUDP and Remote, so their values in such rows carry
	// no meaning.
	struct FConnectionCase
	{
		const char* Text;
		/** Null when the text must give no source. */
		const char* Local;
		// An empty or blank middle part counts as false, as do "0" and "off"; "1", "2", "true" and
		// "yes" count as true.
		bool bIsUDP;
		const char* Remote;
	};

	// Accepted strings come first, refused ones after them. The port limits are covered from both
	// sides: 0 and 65535 pass, while 65536 and -1 are refused. A trailing comma makes a fourth,
	// empty part, which is refused like "7003" in that place.
	const FConnectionCase ConnectionCases[] = {
		{"127.0.0.1:7002, 0, 127.0.0.1:7001", "127.0.0.1:7002", false, "127.0.0.1:7001"},
		{"0.0.0.0:7002,1,127.0.0.1:7001", "0.0.0.0:7002", true, "127.0.0.1:7001"},
		{" \t0.0.0.0:7002\t , \t1\t ,  127.0.0.1:7001 \t", "0.0.0.0:7002", true, "127.0.0.1:7001"},
		{"0.0.0.0:7002,,127.0.0.1:7001", "0.0.0.0:7002", false, "127.0.0.1:7001"},
		{"0.0.0.0:7002, \t ,127.0.0.1:7001", "0.0.0.0:7002", false, "127.0.0.1:7001"},
		{"10.1.2.3:0, 0, 255.255.255.255:65535", "10.1.2.3:0", false, "255.255.255.255:65535"},
		{"0.0.0.0:7002, true, 127.0.0.1:7001", "0.0.0.0:7002", true, "127.0.0.1:7001"},
		{"0.0.0.0:7002, yes, 127.0.0.1:7001", "0.0.0.0:7002", true, "127.0.0.1:7001"},
		{"0.0.0.0:7002, 2, 127.0.0.1:7001", "0.0.0.0:7002", true, "127.0.0.1:7001"},
		{"0.0.0.0:7002, off, 127.0.0.1:7001", "0.0.0.0:7002", false, "127.0.0.1:7001"},
		{"0.0.0.0:7002, 1", nullptr, false, nullptr},
		{"0.0.0.0:7002 1 127.0.0.1:7001", nullptr, false, nullptr},
		{"", nullptr, false, nullptr},
		{"0.0.0.0:7002, 1, 127.0.0.1:7001, 7003", nullptr, false, nullptr},
		{"0.0.0.0:7002, 1, 127.0.0.1:7001,", nullptr, false, nullptr},
		{"0.0.0.0, 1, 127.0.0.1:7001", nullptr, false, nullptr},
		{"0.0.0.0:7002, 1, 127.0.0.1", nullptr, false, nullptr},
		{":7002, 1, 127.0.0.1:7001", nullptr, false, nullptr},
		{"localhost:7002, 1, 127.0.0.1:7001", nullptr, false, nullptr},
		{"256.0.0.1:7002, 1, 127.0.0.1:7001", nullptr, false, nullptr},
		{"1.2.3:7002, 1, 127.0.0.1:7001", nullptr, false, nullptr},
		{"0.0.0.0:65536, 1, 127.0.0.1:7001", nullptr, false, nullptr},
		{"0.0.0.0:7002, 1, 127.0.0.1:-1", nullptr, false, nullptr},
		{"0.0.0.0:7002, 1, 127.0.0.1:70a1", nullptr, false, nullptr},
		{"0.0.0.0:7002, 1, 127.0.0.1:7001:7001", nullptr, false, nullptr},
	};

	// The cast has no runtime check, so pass it pointers to this module's source type or null;
	// null stays null and Describe then reports it.
	TSharedPtr<FOstrelLiveLinkSource> AsOstrelSource(const TSharedPtr<ILiveLinkSource>& Source)
	{
		return StaticCastSharedPtr<FOstrelLiveLinkSource>(Source);
	}

	std::string Describe(const TSharedPtr<FOstrelLiveLinkSource>& Source)
	{
		// Gives the same text as Expected does for a row without Local, so a correct refusal
		// compares equal.
		if (!Source.IsValid())
		{
			return "no source";
		}
		return (Source->GetLocalEndpoint().ToString() + (Source->IsUDP() ? TEXT(" UDP ") : TEXT(" TCP ")) + Source->GetRemoteEndpoint().ToString()).GetStdString();
	}

	std::string Expected(const FConnectionCase& Case)
	{
		return Case.Local ? std::string(Case.Local) + (Case.bIsUDP ? " UDP " : " TCP ") + Case.Remote : "no source";
	}
}

TEST(ConnectionString, ParsesThreeTrimmedPartsOrGivesNoSource)
{
	const UOstrelLiveLinkSourceFactory* Factory = UOstrelLiveLinkSourceFactory::StaticClass()->GetDefaultObject<UOstrelLiveLinkSourceFactory>();
	for (const FConnectionCase& Case : ConnectionCases)
	{
		const TSharedPtr<FOstrelLiveLinkSource> Parsed = ParseConnectionString(FString(Case.Text));
		EXPECT_EQ(Describe(Parsed), Expected(Case)) << '"' << Case.Text << '"';
		const TSharedPtr<ILiveLinkSource> FromFactory = Factory->CreateSource(FString(Case.Text));
		EXPECT_EQ(Describe(AsOstrelSource(FromFactory)), Expected(Case)) << "factory, \"" << Case.Text << '"';
		if (FromFactory.IsValid())
		{
			EXPECT_FALSE(FromFactory->IsSourceStillValid()) << "not started before a client adopts it";
		}
	}
}

TEST(ConnectionString, TheFactorysOkStringParsesBackToTheSameValues)
{
	UOstrelLiveLinkSourceFactory* Factory = UOstrelLiveLinkSourceFactory::StaticClass()->GetDefaultObject<UOstrelLiveLinkSourceFactory>();
	for (const FConnectionCase& Case : ConnectionCases)
	{
		const TSharedPtr<FOstrelLiveLinkSource> Parsed = ParseConnectionString(FString(Case.Text));
		// A refused string has no endpoints to hand to the panel, and Case.Local, used below, is
		// null in those rows.
		if (!Parsed.IsValid())
		{
			continue;
		}
		FString Written;
		TSharedPtr<ILiveLinkSource> Created;
		// The lambda writes to locals captured by reference, and the checks below read them at
		// once, so the callback has to run before OnPanelOkClicked returns.
		Factory->OnPanelOkClicked(Parsed->GetLocalEndpoint(), Parsed->IsUDP(), Parsed->GetRemoteEndpoint(),
			ULiveLinkSourceFactory::FOnLiveLinkSourceCreated::CreateLambda(
				[&](TSharedPtr<ILiveLinkSource> Source, FString ConnectionString)
				{
					Created = Source;
					Written = ConnectionString;
				}));
		const std::string Canonical = std::string(Case.Local) + (Case.bIsUDP ? ", 1, " : ", 0, ") + Case.Remote;
		EXPECT_EQ(Written.GetStdString(), Canonical) << '"' << Case.Text << '"';
		EXPECT_EQ(Describe(AsOstrelSource(Created)), Expected(Case));
		EXPECT_EQ(Describe(ParseConnectionString(Written)), Expected(Case)) << '"' << Case.Text << '"';
	}
}

TEST(ConnectionString, BlueprintNodeAddsEachParsedSourceAndEmptiesTheHandleOtherwise)
{
	FRecordingLiveLinkClient Client(false);
	// CreateSource takes no client argument, so the client has to be registered first. Declared
	// after Client, the registration is also undone before Client is destroyed.
	FLiveLinkClientReference::FScopedRegistration Registration(&Client);

	FLiveLinkSourceHandle First;
	FLiveLinkSourceHandle Second;
	UOstrelLiveLinkBPLibrary::CreateSource(TEXT("127.0.0.1:7002, 0, 127.0.0.1:7001"), First);
	UOstrelLiveLinkBPLibrary::CreateSource(TEXT("127.0.0.1:7002, 0, 127.0.0.1:7001"), Second);
	const std::vector<FRecordedLiveLinkCall> Added = Client.Calls(ERecordedLiveLinkCall::AddSource);
	ASSERT_EQ(Added.size(), 2u) << "nothing checks for an existing source with the same endpoints";
	EXPECT_EQ(Added[0].Source, First.SourcePointer);
	EXPECT_EQ(Added[1].Source, Second.SourcePointer);
	EXPECT_NE(First.SourcePointer, Second.SourcePointer);
	EXPECT_EQ(Describe(AsOstrelSource(First.SourcePointer)), "127.0.0.1:7002 TCP 127.0.0.1:7001");

	for (const TCHAR* Malformed : {TEXT("127.0.0.1:7002, 0"), TEXT("127.0.0.1:7002, 0, 127.0.0.1"), TEXT("")})
	{
		// On the first pass First still holds the source added above, which shows that a failed
		// call clears the handle and does not leave it as it was.
		UOstrelLiveLinkBPLibrary::CreateSource(Malformed, First);
		EXPECT_FALSE(First.SourcePointer.IsValid()) << "the earlier source is replaced by none: " << Malformed;
	}
	EXPECT_EQ(Client.Count(ERecordedLiveLinkCall::AddSource), 2) << "a malformed string adds nothing to the client";
}
