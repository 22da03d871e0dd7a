// Stands for the engine's Widgets/SCompoundWidget.h: a widget made of one child tree, built in Construct.
#pragma once

#include "Layout/Children.h"
#include "Widgets/SWidget.h"

/**
 * A widget whose content is another widget tree that it builds in its Construct and puts into ChildSlot:
 * `ChildSlot[ SNew(SBox)[ ... ] ];`.
 */
class SLATECORE_API SCompoundWidget : public SWidget
{
public:
	TArray<TSharedRef<SWidget>> GetChildren() const override;
	void DescribeChildSlot(int32 ChildIndex, TArray<FSlateWidgetProperty>& OutProperties) const override;

	/** The slot that holds the content. */
	const FSimpleSlot& GetChildSlot() const { return ChildSlot; }

protected:
	SCompoundWidget();

	FSimpleSlot ChildSlot;
};
