/*
 * Presents the single ChildSlot as a list that is empty or holds one child.
 */
#include "Widgets/SCompoundWidget.h"

SCompoundWidget::SCompoundWidget() = default;

TArray<TSharedRef<SWidget>> SCompoundWidget::GetChildren() const
{
	TArray<TSharedRef<SWidget>> Children;
	if (ChildSlot.GetWidget().IsValid())
	{
		Children.Add(ChildSlot.GetWidget().ToSharedRef());
	}
	return Children;
}

void SCompoundWidget::DescribeChildSlot(int32 ChildIndex, TArray<FSlateWidgetProperty>& OutProperties) const
{
	// ChildIndex is ignored because there is just one slot to describe.
	ChildSlot.DescribeLayout(OutProperties);
}
