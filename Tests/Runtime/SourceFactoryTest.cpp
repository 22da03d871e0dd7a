/*
 * Checks how Live Link sources are created from a connection string and from the creation panel,
 * without starting a source. Each panel test builds the panel through a factory, finds its widgets
 * by label, edits them and presses "Ok". The panel's callback turns every source it receives into
 * one line of text in a shared list, and the tests compare that list with the expected lines.
 * Since the list grows over the panel's whole life, the order of edits and presses within a test
 * decides what it holds.
 */
#include "OstrelLiveLinkSource.h"
#include "OstrelLiveLinkSourceFactory.h"
#include "SOstrelLiveLinkSourceFactory.h"
#include "SlateDriver.h"
#include "SlateTreeRenderer.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/WeakObjectPtr.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"

#include <gtest/gtest.h>

namespace
{
	/** What one call of the Live Link panel's callback received, as "<local> UDP|TCP <remote> | <string>". */
	typedef std::vector<std::string> FCreatedList;

	UOstrelLiveLinkSourceFactory* DefaultFactory()
	{
		return UOstrelLiveLinkSourceFactory::StaticClass()->GetDefaultObject<UOstrelLiveLinkSourceFactory>();
	}

	std::string Str(const FString& Text)
	{
		return Text.GetStdString();
	}

	/** A creation panel built by a factory, driven through its labelled widgets, recording what its "Ok" creates. */
	struct FCreationPanel
	{
		// Must stay declared before Root: members are initialised in declaration order, and Root's
		// initialiser passes this list to Build.
		TSharedRef<FCreatedList> Created = MakeShared<FCreatedList>();
		TSharedRef<SWidget> Root;

		explicit FCreationPanel(const UOstrelLiveLinkSourceFactory* Factory = DefaultFactory())
			: Root(Build(Factory, Created))
		{
		}

		static TSharedRef<SWidget> Build(const UOstrelLiveLinkSourceFactory* Factory, TSharedRef<FCreatedList> Created)
		{
			// The lambda holds its own shared reference to the list, so the list stays alive as
			// long as the callback does, even past this struct.
			TSharedPtr<SWidget> Panel = Factory->BuildCreationPanel(ULiveLinkSourceFactory::FOnLiveLinkSourceCreated::CreateLambda(
				[Created](TSharedPtr<ILiveLinkSource> Source, FString ConnectionString)
				{
					// The cast does no type check at run time; it relies on the factory handing
					// over its own kind of source.
					const TSharedPtr<FOstrelLiveLinkSource> Ostrel = StaticCastSharedPtr<FOstrelLiveLinkSource>(Source);
					ASSERT_TRUE(Ostrel.IsValid());
					EXPECT_FALSE(Ostrel->IsSourceStillValid()) << "the panel hands over a source that is not started";
					// The endpoints and the transport come from the source and the rest from the
					// string, so a mismatch between the two shows up. An untouched panel gives the
					// text in DefaultCreation, where UDP on the left matches the 1 on the right.
					Created->push_back(Str(Ostrel->GetLocalEndpoint().ToString() + (Ostrel->IsUDP() ? TEXT(" UDP ") : TEXT(" TCP ")) +
						Ostrel->GetRemoteEndpoint().ToString() + TEXT(" | ") + ConnectionString));
				}));
			return Panel.ToSharedRef();
		}

		TSharedPtr<SEditableTextBox> LocalField() const { return FSlateDriver::FindWidgetByLabel<SEditableTextBox>(Root, TEXT("Local Address")); }
		TSharedPtr<SEditableTextBox> RemoteField() const { return FSlateDriver::FindWidgetByLabel<SEditableTextBox>(Root, TEXT("Remote Address")); }
		TSharedPtr<SCheckBox> UDPBox() const { return FSlateDriver::FindWidgetByLabel<SCheckBox>(Root, TEXT("Is UDP")); }

		void PressOk() const
		{
			const TSharedPtr<SButton> Ok = FSlateDriver::FindWidgetByLabel<SButton>(Root, TEXT("Ok"));
			ASSERT_TRUE(Ok.IsValid());
			// The click must count as handled even when it creates nothing, because the tests with
			// invalid fields or a collected factory press through here too.
			EXPECT_TRUE(FSlateDriver::Click(Ok).IsEventHandled());
		}
	};

	const char* const DefaultCreation = "0.0.0.0:7002 UDP 127.0.0.1:7001 | 0.0.0.0:7002, 1, 127.0.0.1:7001";
}

TEST(SourceFactory, OffersASubPanelAndCreatesSourcesFromConnectionStrings)
{
	const UOstrelLiveLinkSourceFactory* Factory = DefaultFactory();
	EXPECT_EQ(Factory->GetMenuType(), ULiveLinkSourceFactory::EMenuType::SubPanel);

	const TSharedPtr<ILiveLinkSource> Source = Factory->CreateSource(TEXT("127.0.0.1:7002, 0, 127.0.0.1:7001"));
	ASSERT_TRUE(Source.IsValid());
	EXPECT_FALSE(Source->IsSourceStillValid());
	EXPECT_EQ(Str(Source->GetSourceMachineName().ToString()), "127.0.0.1:7001");
	// Two of the three parts are not enough: the result is a null pointer, not a source with a
	// default remote endpoint.
	EXPECT_FALSE(Factory->CreateSource(TEXT("127.0.0.1:7002, 0")).IsValid());
}

TEST(SourceFactory, PanelShowsTwoFieldsACheckBoxAndOk)
{
	const FCreationPanel Panel;
	EXPECT_EQ(Str(FSlateTreeRenderer::RenderText(Panel.Root)),
		"SOstrelLiveLinkSourceFactory\n"
		"  SBox WidthOverride=250\n"
		"    SVerticalBox\n"
		"      SHorizontalBox {AutoHeight}\n"
		"        STextBlock {FillWidth=0.5 HAlign=Left} Text=\"Local Address\"\n"
		"        SEditableTextBox {FillWidth=0.5 HAlign=Right} Text=\"0.0.0.0:7002\"\n"
		"      SHorizontalBox {AutoHeight}\n"
		"        STextBlock {FillWidth=0.5 HAlign=Left} Text=\"Is UDP\"\n"
		"        SCheckBox {FillWidth=0.5 HAlign=Right} State=Checked\n"
		"      SHorizontalBox {AutoHeight}\n"
		"        STextBlock {FillWidth=0.5 HAlign=Left} Text=\"Remote Address\"\n"
		"        SEditableTextBox {FillWidth=0.5 HAlign=Right} Text=\"127.0.0.1:7001\"\n"
		"      SButton {AutoHeight HAlign=Right}\n"
		"        STextBlock Text=\"Ok\"\n");
}

TEST(SourceFactory, OkHandsTheCallbackASourceAndItsConnectionString)
{
	const FCreationPanel Panel;
	Panel.PressOk();
	// Unchecking gives the second entry TCP and a 0 in its string; the second toggle below
	// restores UDP for the third.
	FSlateDriver::ToggleCheckBox(Panel.UDPBox());
	Panel.PressOk();
	FSlateDriver::ToggleCheckBox(Panel.UDPBox());
	// The surrounding spaces stay in the field but must not reach the connection string.
	FSlateDriver::EnterText(Panel.LocalField(), TEXT(" 192.168.1.20:9000 "));
	FSlateDriver::EnterText(Panel.RemoteField(), TEXT("10.0.0.5:65535"));
	Panel.PressOk();
	EXPECT_EQ(*Panel.Created, (FCreatedList{DefaultCreation,
								  "0.0.0.0:7002 TCP 127.0.0.1:7001 | 0.0.0.0:7002, 0, 127.0.0.1:7001",
								  "192.168.1.20:9000 UDP 10.0.0.5:65535 | 192.168.1.20:9000, 1, 10.0.0.5:65535"}))
		<< "one open panel creates several sources, and valid committed texts stay as typed";
	EXPECT_EQ(Str(Panel.LocalField()->GetText().ToString()), " 192.168.1.20:9000 ");
}

TEST(SourceFactory, CommittingAnInvalidEndpointPutsTheFieldsDefaultBack)
{
	struct FFieldCase
	{
		const char* Typed;
		ETextCommit::Type Commit;
	};
	// The texts lack a port, exceed the highest port 65535, name a host instead of an address, or
	// carry an extra part. The commit types vary because the reset must not depend on how the
	// commit came about.
	const FFieldCase Cases[] = {
		{"", ETextCommit::OnEnter},
		{"127.0.0.1", ETextCommit::OnEnter},
		{"127.0.0.1:70000", ETextCommit::OnUserMovedFocus},
		{"host:7002", ETextCommit::OnCleared},
		{"1.2.3.4:5, 6", ETextCommit::Default},
	};
	for (const FFieldCase& Case : Cases)
	{
		const FCreationPanel Panel;
		// Valid, non-default values go in first; otherwise a field that ignored the bad commit
		// would look the same as one that was reset.
		FSlateDriver::EnterText(Panel.LocalField(), TEXT("10.0.0.1:1"));
		FSlateDriver::EnterText(Panel.RemoteField(), TEXT("10.0.0.2:2"));
		FSlateDriver::EnterText(Panel.LocalField(), FString(Case.Typed), Case.Commit);
		FSlateDriver::EnterText(Panel.RemoteField(), FString(Case.Typed), Case.Commit);
		EXPECT_EQ(Str(Panel.LocalField()->GetText().ToString()), "0.0.0.0:7002") << Case.Typed;
		EXPECT_EQ(Str(Panel.RemoteField()->GetText().ToString()), "127.0.0.1:7001") << Case.Typed;
		Panel.PressOk();
		EXPECT_EQ(*Panel.Created, FCreatedList{DefaultCreation}) << Case.Typed;
	}
}

TEST(SourceFactory, OkWithAnInvalidUncommittedFieldCreatesNothing)
{
	const FCreationPanel Panel;
	FSlateDriver::TypeText(Panel.LocalField(), TEXT("0.0.0.0:"));
	Panel.PressOk();
	// The local field is made valid again, so only the remote text can stop the second press.
	FSlateDriver::TypeText(Panel.LocalField(), TEXT("0.0.0.0:7002"));
	FSlateDriver::TypeText(Panel.RemoteField(), TEXT("127.0.0.1:7001, 1"));
	Panel.PressOk();
	EXPECT_TRUE(Panel.Created->empty());
	EXPECT_EQ(Str(Panel.RemoteField()->GetText().ToString()), "127.0.0.1:7001, 1") << "nothing resets an uncommitted field";

	FSlateDriver::TypeText(Panel.RemoteField(), TEXT("127.0.0.1:7001"));
	Panel.PressOk();
	EXPECT_EQ(*Panel.Created, FCreatedList{DefaultCreation}) << "a valid uncommitted text is read as it stands";
}

TEST(SourceFactory, OkDoesNothingOnceTheFactoryIsGone)
{
	// A new object rather than the class default object, because this one has to be collectable.
	UOstrelLiveLinkSourceFactory* Factory = NewObject<UOstrelLiveLinkSourceFactory>();
	const FWeakObjectPtr WeakFactory(Factory);
	const FCreationPanel Panel(Factory);
	// This press shows that the panel works while the factory lives, so the single entry at the
	// end proves that the later press added nothing.
	Panel.PressOk();
	// The raw Factory pointer does not keep the object alive and must not be used after this call;
	// only the weak pointer can still be asked.
	CollectGarbage();
	ASSERT_FALSE(WeakFactory.IsValid()) << "the panel does not keep the factory alive";
	Panel.PressOk();
	EXPECT_EQ(*Panel.Created, FCreatedList{DefaultCreation});
}
