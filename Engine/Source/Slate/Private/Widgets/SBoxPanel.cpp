/*
 * Stores the slots of vertical and horizontal boxes and describes them to callers that walk the
 * children. Both box classes differ only in the orientation they pass to the base and in their
 * slot type. Slots may be empty, so a child index and a slot index are not the same number.
 */
#include "Widgets/SBoxPanel.h"

void SBoxPanel::FSlot::DescribeLayout(TArray<FSlateWidgetProperty>& OutProperties) const
{
	const bool bVertical = Orientation == Orient_Vertical;
	if (SizeRule == ESlotSizeRule::Auto)
	{
		OutProperties.Add({bVertical ? TEXT("AutoHeight") : TEXT("AutoWidth"), FString()});
	}
	else
	{
		// FillWidth(0.5f) in a horizontal box gives "FillWidth" with "0.5".
		OutProperties.Add({bVertical ? TEXT("FillHeight") : TEXT("FillWidth"), FString::Printf(TEXT("%g"), SizeValue)});
	}
	FSlotBase::DescribeLayout(OutProperties);
}

SBoxPanel::SBoxPanel(EOrientation InOrientation) : Orientation(InOrientation)
{
}

void SBoxPanel::ClearChildren()
{
	Children.Empty();
}

TArray<TSharedRef<SWidget>> SBoxPanel::GetChildren() const
{
	TArray<TSharedRef<SWidget>> Widgets;
	for (const TUniquePtr<FSlot>& Slot : Children)
	{
		if (Slot->GetWidget().IsValid())
		{
			Widgets.Add(Slot->GetWidget().ToSharedRef());
		}
	}
	return Widgets;
}

void SBoxPanel::DescribeChildSlot(int32 ChildIndex, TArray<FSlateWidgetProperty>& OutProperties) const
{
	// ChildIndex counts only the filled slots, as GetChildren does.
	for (const TUniquePtr<FSlot>& Slot : Children)
	{
		// The index is counted down only at filled slots, because && skips the decrement for empty
		// ones. With slots A, empty, B and index 1, A lowers it to 0 and B matches.
		if (Slot->GetWidget().IsValid() && ChildIndex-- == 0)
		{
			Slot->DescribeLayout(OutProperties);
			return;
		}
	}
}

SVerticalBox::SVerticalBox() : SBoxPanel(Orient_Vertical)
{
}

void SVerticalBox::Construct(const FArguments& InArgs)
{
	for (const FSlot& Slot : InArgs.Slots)
	{
		AddNewSlot<FSlot>(Slot);
	}
}

SVerticalBox::FSlot& SVerticalBox::AddSlot()
{
	// The slot is held by pointer, so the returned reference survives later additions, but not
	// ClearChildren.
	return AddNewSlot<FSlot>();
}

SHorizontalBox::SHorizontalBox() : SBoxPanel(Orient_Horizontal)
{
}

void SHorizontalBox::Construct(const FArguments& InArgs)
{
	for (const FSlot& Slot : InArgs.Slots)
	{
		AddNewSlot<FSlot>(Slot);
	}
}

SHorizontalBox::FSlot& SHorizontalBox::AddSlot()
{
	return AddNewSlot<FSlot>();
}
