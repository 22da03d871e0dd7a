/*
 * Builds small Slate widget trees and checks them from outside: FSlateDriver finds widgets and
 * acts as the user, while FSlateTreeRenderer turns a tree into text or HTML that is compared with
 * exact strings. Several tests share a fixture form that feeds two records: Commits, filled by the
 * form's own commit handler, and Submissions, filled through the submit delegate on a click.
 * Typing changes a box's text without committing it, and a click reads what the boxes hold at that
 * moment. The tree owns its widgets and the form's members refer to them weakly, so releasing the
 * form frees them all.
 */
#include "SlateDriver.h"
#include "SlateTreeRenderer.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Text/STextBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
	DECLARE_DELEGATE_TwoParams(FOnFormSubmitted, const FString&, bool);

	/** A small form built like a creation panel: labelled text field and check box, and a submit button. */
	class STestForm : public SCompoundWidget
	{
	public:
		SLATE_BEGIN_ARGS(STestForm)
		{
		}
			SLATE_ARGUMENT(FString, InitialName)
			SLATE_EVENT(FOnFormSubmitted, OnSubmitted)
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs)
		{
			// Copied into a member because clicks arrive long after the construction arguments are
			// gone.
			OnSubmitted = InArgs._OnSubmitted;

			// clang-format off
			ChildSlot
			[
				SNew(SBox)
				.WidthOverride(250)
				[
					SNew(SVerticalBox)
					+ SVerticalBox::Slot()
					.AutoHeight()
					[
						SNew(SHorizontalBox)
						+ SHorizontalBox::Slot()
						.FillWidth(0.5f)
						.HAlign(HAlign_Left)
						[
							SNew(STextBlock)
							.Text(NSLOCTEXT("SlateTest", "Name", "Name"))
						]
						+ SHorizontalBox::Slot()
						.FillWidth(0.5f)
						.HAlign(HAlign_Right)
						[
							SAssignNew(NameBox, SEditableTextBox)
							.Text(FText::FromString(InArgs._InitialName))
							.OnTextCommitted(this, &STestForm::HandleNameCommitted)
						]
					]
					+ SVerticalBox::Slot()
					.AutoHeight()
					[
						SNew(SHorizontalBox)
						+ SHorizontalBox::Slot()
						.FillWidth(0.5f)
						.HAlign(HAlign_Left)
						[
							SNew(STextBlock)
							.Text(NSLOCTEXT("SlateTest", "Enabled", "Enabled"))
						]
						+ SHorizontalBox::Slot()
						.FillWidth(0.5f)
						.HAlign(HAlign_Right)
						[
							SAssignNew(EnabledCheckBox, SCheckBox)
							.IsChecked(ECheckBoxState::Checked)
						]
					]
					+ SVerticalBox::Slot()
					.AutoHeight()
					.HAlign(HAlign_Right)
					[
						SNew(SButton)
						.OnClicked(this, &STestForm::HandleSubmitClicked)
						[
							SNew(STextBlock)
							.Text(NSLOCTEXT("SlateTest", "Submit", "Submit"))
						]
					]
				]
			];
			// clang-format on
		}

		// Weak, since the tree under ChildSlot owns both boxes. The handlers pin them without a
		// check, which relies on the boxes living as long as the form that receives the event.
		TWeakPtr<SEditableTextBox> NameBox;
		TWeakPtr<SCheckBox> EnabledCheckBox;
		// Every commit in order, including repeats with unchanged text.
		std::vector<std::pair<std::string, ETextCommit::Type>> Commits;

	private:
		/** An empty name is put back to a default, the way a form resets a field it rejects. */
		void HandleNameCommitted(const FText& NewText, ETextCommit::Type CommitType)
		{
			// Recorded before the reset below, so an empty entry is logged as "" although the box
			// then shows "unnamed".
			Commits.emplace_back(*NewText.ToString(), CommitType);
			if (NewText.IsEmpty())
			{
				// Setting the text from code is not a commit, so this does not call the handler
				// again.
				NameBox.Pin()->SetText(FText::FromString(TEXT("unnamed")));
			}
		}

		FReply HandleSubmitClicked()
		{
			// Reads the current text, so a name that was typed but never committed is submitted
			// too. With no delegate bound nothing is sent, yet the click still counts as handled.
			OnSubmitted.ExecuteIfBound(NameBox.Pin()->GetText().ToString(), EnabledCheckBox.Pin()->IsChecked());
			return FReply::Handled();
		}

		FOnFormSubmitted OnSubmitted;
	};

	struct FSubmission
	{
		std::string Name;
		bool bEnabled;
	};

	/** A form whose submissions are recorded; the form holds the recorder only through a raw binding. */
	struct FFormFixture
	{
		// Declared before Form so that it is built first and destroyed last. The lambda below
		// captures this, so the fixture must stay at one address while the form can still submit.
		std::vector<FSubmission> Submissions;
		TSharedRef<STestForm> Form = SNew(STestForm)
			.InitialName(TEXT("Ada"))
			.OnSubmitted_Lambda([this](const FString& Name, bool bEnabled) { Submissions.push_back({*Name, bEnabled}); });

		// Looks the widget up afresh through its visible label. For the name and check boxes the
		// label is the text block in the neighbouring slot; for the button it is the button's own
		// content.
		TSharedPtr<SEditableTextBox> NameBox() const { return FSlateDriver::FindWidgetByLabel<SEditableTextBox>(Form, TEXT("Name")); }
		TSharedPtr<SCheckBox> EnabledBox() const { return FSlateDriver::FindWidgetByLabel<SCheckBox>(Form, TEXT("Enabled")); }
		TSharedPtr<SButton> SubmitButton() const { return FSlateDriver::FindWidgetByLabel<SButton>(Form, TEXT("Submit")); }
	};

	// Gives gtest a std::string that it can compare by value and print on failure.
	std::string Str(const FString& Text)
	{
		return *Text;
	}
}

TEST(Slate, DeclarationBuildsTheTreeThatTheTextFormShows)
{
	FFormFixture Fixture;

	// Two spaces of indent mark each level. Braces hold the settings of the slot a widget sits in
	// and are left out when there are none, as for SBox; the widget's own attributes follow.
	EXPECT_EQ(Str(FSlateTreeRenderer::RenderText(Fixture.Form)),
		"STestForm\n"
		"  SBox WidthOverride=250\n"
		"    SVerticalBox\n"
		"      SHorizontalBox {AutoHeight}\n"
		"        STextBlock {FillWidth=0.5 HAlign=Left} Text=\"Name\"\n"
		"        SEditableTextBox {FillWidth=0.5 HAlign=Right} Text=\"Ada\"\n"
		"      SHorizontalBox {AutoHeight}\n"
		"        STextBlock {FillWidth=0.5 HAlign=Left} Text=\"Enabled\"\n"
		"        SCheckBox {FillWidth=0.5 HAlign=Right} State=Checked\n"
		"      SButton {AutoHeight HAlign=Right}\n"
		"        STextBlock Text=\"Submit\"\n");

	// SAssignNew stored the very widgets that sit in the tree, and label lookup finds them too.
	EXPECT_EQ(Fixture.Form->NameBox.Pin().Get(), Fixture.NameBox().Get());
	EXPECT_EQ(Fixture.Form->EnabledCheckBox.Pin().Get(), Fixture.EnabledBox().Get());
	EXPECT_EQ(FSlateDriver::FindWidget<SButton>(Fixture.Form).Get(), Fixture.SubmitButton().Get());
	// The index counts matches from 0 in tree order: Name, Enabled, Submit. Index 3 is therefore
	// past the end and gives a null pointer.
	EXPECT_EQ(Str(FSlateDriver::FindWidget<STextBlock>(Fixture.Form, 2)->GetText().ToString()), "Submit");
	EXPECT_FALSE(FSlateDriver::FindWidget<STextBlock>(Fixture.Form, 3).IsValid());
	// Labels match by exact case, so "name" does not find "Name".
	EXPECT_FALSE(FSlateDriver::FindWidgetByLabel<SEditableTextBox>(Fixture.Form, TEXT("name")).IsValid());

	const TSharedRef<SWidget> CheckBox = Fixture.EnabledBox().ToSharedRef();
	const FString Path = FSlateDriver::GetWidgetPath(Fixture.Form, CheckBox);
	// One index per level, starting with 0 for the root itself: form 0, SBox 0, SVerticalBox 0,
	// second row 1, second slot 1.
	EXPECT_EQ(Str(Path), "0.0.0.1.1");
	EXPECT_EQ(FSlateDriver::FindWidgetByPath(Fixture.Form, Path).Get(), &CheckBox.Get());
	// In turn: no path, a root other than 0, a child index past the end, a negative index, an
	// empty step, and a step below the check box, which has no children. Each must give null
	// rather than a nearby widget.
	for (const TCHAR* BadPath : {"", "1", "0.9", "0.-1", "0..0", "0.0.0.1.1.0"})
	{
		EXPECT_FALSE(FSlateDriver::FindWidgetByPath(Fixture.Form, BadPath).IsValid()) << BadPath;
	}
	EXPECT_EQ(Str(FSlateDriver::FindWidgetByType(Fixture.Form, TEXT("SHorizontalBox"), 1)->GetTypeAsString()), "SHorizontalBox");
	// Index 1 is the second row, whose path is the check box's path without its last step.
	EXPECT_EQ(Str(FSlateDriver::GetWidgetPath(Fixture.Form, FSlateDriver::FindWidgetByType(Fixture.Form, TEXT("SHorizontalBox"), 1).ToSharedRef())),
		"0.0.0.1");
}

TEST(Slate, TypingChangesTheTextAndOnlyCommittingFiresTheEvent)
{
	FFormFixture Fixture;
	const TSharedPtr<SEditableTextBox> NameBox = Fixture.NameBox();
	std::vector<std::string> Changes;
	// Replaces the whole text, so "Ada" becomes "Grace" and not "AdaGrace".
	FSlateDriver::TypeText(NameBox, TEXT("Grace"));
	EXPECT_EQ(Str(NameBox->GetText().ToString()), "Grace");
	EXPECT_TRUE(Fixture.Form->Commits.empty());

	FSlateDriver::CommitText(NameBox, ETextCommit::OnEnter);
	// Commits the same text again; the handler must run even though nothing changed since the last
	// commit.
	FSlateDriver::CommitText(NameBox, ETextCommit::OnUserMovedFocus);
	ASSERT_EQ(Fixture.Form->Commits.size(), 2u);
	EXPECT_EQ(Fixture.Form->Commits[0], std::make_pair(std::string("Grace"), ETextCommit::OnEnter));
	EXPECT_EQ(Fixture.Form->Commits[1], std::make_pair(std::string("Grace"), ETextCommit::OnUserMovedFocus));

	// A handler may replace the text it was handed; the commit still reports what the user entered.
	FSlateDriver::EnterText(NameBox, TEXT(""));
	EXPECT_EQ(Fixture.Form->Commits.back(), std::make_pair(std::string(""), ETextCommit::OnEnter));
	EXPECT_EQ(Str(NameBox->GetText().ToString()), "unnamed");

	// OnTextChanged follows every edit, not commits.
	const TSharedRef<SEditableTextBox> Watched = SNew(SEditableTextBox).OnTextChanged_Lambda(
		[&Changes](const FText& Text) { Changes.push_back(*Text.ToString()); });
	FSlateDriver::TypeText(Watched, TEXT("a"));
	// EnterText types and then commits with OnEnter. It adds just "ab" to Changes, which shows
	// that the commit half does not fire OnTextChanged.
	FSlateDriver::EnterText(Watched, TEXT("ab"));
	EXPECT_EQ(Changes, (std::vector<std::string>{"a", "ab"}));
}

TEST(Slate, ToggleFlipsAFixedStateAndReportsButKeepsABoundOne)
{
	struct FCase
	{
		ECheckBoxState Initial;
		ECheckBoxState Expected;
	};
	// Anything but Checked turns into Checked, so Undetermined never goes straight to Unchecked.
	const FCase Cases[] = {
		{ECheckBoxState::Unchecked, ECheckBoxState::Checked},
		{ECheckBoxState::Checked, ECheckBoxState::Unchecked},
		{ECheckBoxState::Undetermined, ECheckBoxState::Checked},
	};
	for (const FCase& Case : Cases)
	{
		std::vector<ECheckBoxState> Reported;
		const TSharedRef<SCheckBox> Fixed = SNew(SCheckBox).IsChecked(Case.Initial).OnCheckStateChanged_Lambda(
			[&Reported](ECheckBoxState State) { Reported.push_back(State); });
		FSlateDriver::ToggleCheckBox(Fixed);
		EXPECT_EQ(Fixed->GetCheckedState(), Case.Expected) << LexToString(Case.Initial);
		EXPECT_EQ(Reported, std::vector<ECheckBoxState>{Case.Expected}) << LexToString(Case.Initial);

		// Bound to a getter: the getter stays the truth until its owner acts on the report.
		ECheckBoxState Owned = Case.Initial;
		// Reports into the same vector as the fixed box, which is why only the last entry is
		// checked below.
		const TSharedRef<SCheckBox> Bound = SNew(SCheckBox)
			.IsChecked_Lambda([&Owned] { return Owned; })
			.OnCheckStateChanged_Lambda([&Reported](ECheckBoxState State) { Reported.push_back(State); });
		FSlateDriver::ToggleCheckBox(Bound);
		// Starting from Unchecked, the toggle reports Checked while the box still reads Unchecked
		// from Owned; it follows only once Owned is assigned.
		EXPECT_EQ(Bound->GetCheckedState(), Case.Initial) << LexToString(Case.Initial);
		EXPECT_EQ(Reported.back(), Case.Expected) << LexToString(Case.Initial);
		Owned = Reported.back();
		EXPECT_EQ(Bound->GetCheckedState(), Case.Expected) << LexToString(Case.Initial);
	}

	// With nothing bound the box still keeps its own state.
	const TSharedRef<SCheckBox> Silent = SNew(SCheckBox);
	// Starts unchecked and goes checked, unchecked, checked. A toggle that failed to store its
	// state, or only ever set it, would still pass with one call, but not the full sequence of
	// flips.
	FSlateDriver::ToggleCheckBox(Silent);
	FSlateDriver::ToggleCheckBox(Silent);
	FSlateDriver::ToggleCheckBox(Silent);
	EXPECT_TRUE(Silent->IsChecked());
}

TEST(Slate, ClickRunsTheHandlerOnceAndReturnsItsReply)
{
	FFormFixture Fixture;
	FSlateDriver::TypeText(Fixture.NameBox(), TEXT("Grace"));
	FSlateDriver::ToggleCheckBox(Fixture.EnabledBox());

	EXPECT_TRUE(FSlateDriver::Click(Fixture.SubmitButton()).IsEventHandled());
	ASSERT_EQ(Fixture.Submissions.size(), 1u);
	EXPECT_EQ(Fixture.Submissions[0].Name, "Grace");
	// The check box starts checked, so the single toggle above makes this false.
	EXPECT_FALSE(Fixture.Submissions[0].bEnabled);
	// The typed name reached the submission without any commit.
	EXPECT_TRUE(Fixture.Form->Commits.empty());

	// A button with no click handler replies unhandled instead of failing.
	EXPECT_FALSE(FSlateDriver::Click(SNew(SButton)).IsEventHandled());
}

TEST(Slate, AttributesBoundToGettersAreReadAtEachUse)
{
	// Captured by reference in the getter, so it must outlive every read of the text block.
	FString Status(TEXT("idle"));
	const TSharedRef<SWidget> Root = SNew(SVerticalBox)
		+ SVerticalBox::Slot().FillHeight(2.f).VAlign(VAlign_Bottom).Padding(4.f, 2.f)
		[
			SNew(STextBlock).Text_Lambda([&Status] { return FText::FromString(Status); })
		];
	// Changed after the tree was built; a value copied at construction would still render "idle".
	Status = TEXT("running");

	// The two padding values are horizontal and vertical, so 4 and 2 expand to 4,2,4,2 for left,
	// top, right and bottom.
	EXPECT_EQ(Str(FSlateTreeRenderer::RenderText(Root)),
		"SVerticalBox\n"
		"  STextBlock {FillHeight=2 VAlign=Bottom Padding=4,2,4,2} Text=\"running\"\n");
}

TEST(Slate, HtmlMirrorsTheTreeAndEscapesText)
{
	FFormFixture Fixture;
	// Holds all five characters that HTML needs escaped: <, >, &, and both kinds of quote.
	FSlateDriver::TypeText(Fixture.NameBox(), TEXT("<b>\"Tom\" & 'Jerry'</b>"));
	const TSharedRef<STextBlock> Label = SNew(STextBlock).Text(FText::FromString(TEXT("a\"b\\c\nd")));

	const std::string Html = Str(FSlateTreeRenderer::RenderHtml(Fixture.Form));
	// The text appears in both data-text and value, and each copy must be escaped, or a quote
	// would end the attribute early.
	EXPECT_NE(Html.find("<input type=\"text\" class=\"slate-SEditableTextBox\" data-widget=\"SEditableTextBox\" "
						"data-path=\"0.0.0.0.1\" data-text=\"&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/b&gt;\" "
						"value=\"&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/b&gt;\">"),
		std::string::npos)
		<< Html;
	// Looks for the raw tag anywhere in the output; "<button" does not match because of the
	// closing bracket.
	EXPECT_EQ(Html.find("<b>"), std::string::npos) << Html;
	EXPECT_NE(Html.find("data-path=\"0.0.0.1.1\" data-state=\"Checked\"><input type=\"checkbox\" checked>"), std::string::npos)
		<< Html;
	EXPECT_NE(Html.find("<div class=\"slate-SBox\" data-widget=\"SBox\" data-path=\"0.0\" data-width-override=\"250\" "
						"style=\"width:250px;\">"),
		std::string::npos)
		<< Html;
	// A slot becomes a div of its own around the widget. FillWidth 0.5 turns into the flex grow
	// factor, and right alignment into flex-end, because the slot lays out its content as a
	// column.
	EXPECT_NE(Html.find("<div class=\"slate-slot\" data-fill-width=\"0.5\" data-halign=\"Right\" "
						"style=\"flex:0.5 1 0px;min-width:0;display:flex;flex-direction:column;align-items:flex-end;\">"),
		std::string::npos)
		<< Html;
	EXPECT_NE(Html.find("<button type=\"button\" class=\"slate-SButton\""), std::string::npos) << Html;
	EXPECT_NE(Html.find(">Submit</span>"), std::string::npos) << Html;

	// Every opened element is closed, so the fragment nests as the tree does.
	for (const char* Tag : {"div", "label", "button", "span"})
	{
		size_t Opened = 0;
		size_t Closed = 0;
		// Matches the tag's start without ">", since opening tags carry attributes. Input elements
		// are not in the list because HTML gives them no closing tag.
		for (size_t At = Html.find(std::string("<") + Tag); At != std::string::npos; At = Html.find(std::string("<") + Tag, At + 1))
		{
			++Opened;
		}
		for (size_t At = Html.find(std::string("</") + Tag + ">"); At != std::string::npos;
			 At = Html.find(std::string("</") + Tag + ">", At + 1))
		{
			++Closed;
		}
		EXPECT_EQ(Opened, Closed) << Tag;
	}

	// The text form escapes quote, backslash and newline so that each widget stays on one line.
	// The HTML form escapes only the quote and keeps the backslash and the line break as they are.
	EXPECT_EQ(Str(FSlateTreeRenderer::RenderText(Label)), "STextBlock Text=\"a\\\"b\\\\c\\nd\"\n");
	EXPECT_EQ(Str(FSlateTreeRenderer::RenderHtml(Label)),
		"<span class=\"slate-STextBlock\" data-widget=\"STextBlock\" data-path=\"0\" data-text=\"a&quot;b\\c\nd\">"
		"a&quot;b\\c\nd</span>\n");
}

TEST(Slate, ChildrenLiveExactlyAsLongAsTheTree)
{
	// Held by a shared pointer so that the test can destroy the fixture midway and look at what
	// remains.
	TSharedPtr<FFormFixture> Fixture = MakeShared<FFormFixture>();
	const TWeakPtr<STestForm> Form = Fixture->Form;
	const TWeakPtr<SEditableTextBox> NameBox = Fixture->Form->NameBox;
	// The strong pointers returned by the lookups die with their statements, so only weak
	// references are left to watch the tree.
	const TWeakPtr<SButton> Button = Fixture->SubmitButton();
	const TWeakPtr<SWidget> Box = FSlateDriver::FindWidget<SBox>(Fixture->Form);

	// The event bindings into the form are weak, so the tree is owned only by the fixture's reference.
	EXPECT_EQ(Fixture->Form.GetSharedReferenceCount(), 1);
	EXPECT_TRUE(NameBox.IsValid());
	EXPECT_TRUE(Button.IsValid());
	EXPECT_TRUE(Box.IsValid());

	// Drops the last owner of the form; a cycle between the form and its children would keep some
	// of the pointers below valid.
	Fixture.Reset();
	EXPECT_FALSE(Form.IsValid());
	EXPECT_FALSE(NameBox.IsValid());
	EXPECT_FALSE(Button.IsValid());
	EXPECT_FALSE(Box.IsValid());
}
