/*
 * Copies the declared arguments into the button and its one content slot, and turns a click into
 * the reply of the bound handler.
 */
#include "Widgets/Input/SButton.h"

SButton::SButton() = default;

void SButton::Construct(const FArguments& InArgs)
{
	OnClicked = InArgs._OnClicked;
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign);
	if (InArgs._ContentPadding.IsSet())
	{
		ChildSlot.Padding(InArgs._ContentPadding);
	}
	ChildSlot.AttachWidget(InArgs._Content.Widget);
}

void SButton::SetContent(const TSharedRef<SWidget>& InContent)
{
	// Replaces only the child; the slot keeps its alignment and padding.
	ChildSlot[InContent];
}

void SButton::SetOnClicked(const FOnClicked& InOnClicked)
{
	OnClicked = InOnClicked;
}

FReply SButton::HandleClicked()
{
	return OnClicked.IsBound() ? OnClicked.Execute() : FReply::Unhandled();
}
