/*
 * Holds a slot's child and describes only the layout settings that differ from the defaults, so a
 * plain slot adds no entries.
 */
#include "Layout/SlotBase.h"

#include "Widgets/SWidget.h"

FSlotBase::FSlotBase() = default;

FSlotBase::~FSlotBase() = default;

void FSlotBase::AttachWidget(const TSharedPtr<SWidget>& InWidget)
{
	Widget = InWidget;
}

void FSlotBase::DetachWidget()
{
	Widget.Reset();
}

void FSlotBase::DescribeLayout(TArray<FSlateWidgetProperty>& OutProperties) const
{
	if (HAlignment != HAlign_Fill)
	{
		OutProperties.Add({TEXT("HAlign"), LexToString(HAlignment)});
	}
	if (VAlignment != VAlign_Fill)
	{
		OutProperties.Add({TEXT("VAlign"), LexToString(VAlignment)});
	}
	// A padding explicitly set to zero is left out just like an unset one.
	if (SlotPadding.IsSet() && SlotPadding.Get() != FMargin())
	{
		OutProperties.Add({TEXT("Padding"), LexToString(SlotPadding.Get())});
	}
}
