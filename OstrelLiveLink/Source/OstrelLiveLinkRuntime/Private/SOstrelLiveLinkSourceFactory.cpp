/*
 * Builds a Slate panel that collects two IPv4 endpoints and a UDP choice and hands them to the
 * owner's delegate. Construct lays out the rows and keeps weak pointers to the input widgets,
 * whose contents are the only store of what the user entered. Committing a text puts the default
 * back if the text does not parse. Pressing the button parses both texts afresh and runs the
 * delegate only when both succeed.
 */
#include "SOstrelLiveLinkSourceFactory.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "FOstrelLiveLinkModule"

namespace
{
	const FIPv4Endpoint DefaultLocalEndpoint(FIPv4Address::Any, 7002);
	const FIPv4Endpoint DefaultRemoteEndpoint(FIPv4Address::InternalLoopback, 7001);

	/** Resets the box to Default when NewText is not an endpoint; a valid text stays as typed. */
	void ValidateCommittedEndpoint(const TWeakPtr<SEditableTextBox>& WeakBox, const FText& NewText, const FIPv4Endpoint& Default)
	{
		TSharedPtr<SEditableTextBox> Box = WeakBox.Pin();
		FIPv4Endpoint Parsed;
		if (Box.IsValid() && !FIPv4Endpoint::Parse(NewText.ToString(), Parsed))
		{
			Box->SetText(FText::FromString(Default.ToString()));
		}
	}

	/** One row of the panel: Label on the left half, Value on the right half. */
	TSharedRef<SWidget> MakeLabelledRow(const FText& Label, const TSharedRef<SWidget>& Value)
	{
		return SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.HAlign(HAlign_Left)
			.FillWidth(0.5f)
			[
				SNew(STextBlock)
				.Text(Label)
			]
			+ SHorizontalBox::Slot()
			.HAlign(HAlign_Right)
			.FillWidth(0.5f)
			[
				Value
			];
	}

	// OutEndpoint is meaningful only when this returns true; a destroyed box counts as a failed
	// read.
	bool ReadEndpoint(const TWeakPtr<SEditableTextBox>& WeakBox, FIPv4Endpoint& OutEndpoint)
	{
		TSharedPtr<SEditableTextBox> Box = WeakBox.Pin();
		return Box.IsValid() && FIPv4Endpoint::Parse(Box->GetText().ToString(), OutEndpoint);
	}
}

void SOstrelLiveLinkSourceFactory::Construct(const FArguments& Args)
{
	OkDelegate = Args._OnOkClicked;

	ChildSlot
	[
		SNew(SBox)
		.WidthOverride(250)
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				MakeLabelledRow(LOCTEXT("OstrelLocalPortNumber", "Local Address"),
					SAssignNew(LocalAddressTextBox, SEditableTextBox)
					.Text(FText::FromString(DefaultLocalEndpoint.ToString()))
					.OnTextCommitted(this, &SOstrelLiveLinkSourceFactory::OnLocalAddressCommitted))
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				MakeLabelledRow(LOCTEXT("IsUDP", "Is UDP"),
					SAssignNew(UDPCheckBox, SCheckBox)
					.IsChecked(ECheckBoxState::Checked))
			]
			+ SVerticalBox::Slot()
			.AutoHeight()
			[
				MakeLabelledRow(LOCTEXT("OstrelRemotePortNumber", "Remote Address"),
					SAssignNew(RemoteAddressTextBox, SEditableTextBox)
					.Text(FText::FromString(DefaultRemoteEndpoint.ToString()))
					.OnTextCommitted(this, &SOstrelLiveLinkSourceFactory::OnRemoteAddressCommitted))
			]
			+ SVerticalBox::Slot()
			.HAlign(HAlign_Right)
			.AutoHeight()
			[
				SNew(SButton)
				.OnClicked(this, &SOstrelLiveLinkSourceFactory::OnOkButtonClicked)
				[
					SNew(STextBlock)
					.Text(LOCTEXT("Ok", "Ok"))
				]
			]
		]
	];
}

// CommitType is ignored, so leaving the field checks the text just as pressing Enter does.
void SOstrelLiveLinkSourceFactory::OnLocalAddressCommitted(const FText& NewText, ETextCommit::Type CommitType)
{
	ValidateCommittedEndpoint(LocalAddressTextBox, NewText, DefaultLocalEndpoint);
}

void SOstrelLiveLinkSourceFactory::OnRemoteAddressCommitted(const FText& NewText, ETextCommit::Type CommitType)
{
	ValidateCommittedEndpoint(RemoteAddressTextBox, NewText, DefaultRemoteEndpoint);
}

FReply SOstrelLiveLinkSourceFactory::OnOkButtonClicked()
{
	FIPv4Endpoint LocalEndpoint;
	FIPv4Endpoint RemoteEndpoint;
	TSharedPtr<SCheckBox> CheckBox = UDPCheckBox.Pin();
	// The checks stop at the first failure, and the press is then handled without running the
	// delegate or changing any field.
	if (!ReadEndpoint(LocalAddressTextBox, LocalEndpoint) || !ReadEndpoint(RemoteAddressTextBox, RemoteEndpoint) || !CheckBox.IsValid())
	{
		return FReply::Handled();
	}
	const bool bIsUDP = CheckBox->GetCheckedState() == ECheckBoxState::Checked;
	// The order local, UDP, remote must match the delegate's declaration: both endpoints have the
	// same type, so swapping them would still compile.
	OkDelegate.ExecuteIfBound(LocalEndpoint, bIsUDP, RemoteEndpoint);
	return FReply::Handled();
}

#undef LOCTEXT_NAMESPACE
