// Stands for the engine's Widgets/Layout/SBox.h: SBox, one child with optional size overrides.
#pragma once

#include "Layout/Margin.h"
#include "Types/SlateStructs.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** Holds one child and can force its width and height; the child is placed with HAlign, VAlign and Padding. */
class SLATE_API SBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SBox) : _HAlign(HAlign_Fill), _VAlign(VAlign_Fill)
	{
	}
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, Padding)
		/** Width in Slate units; unset lets the content decide. */
		SLATE_ATTRIBUTE(FOptionalSize, WidthOverride)
		/** Height in Slate units; unset lets the content decide. */
		SLATE_ATTRIBUTE(FOptionalSize, HeightOverride)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	SBox();

	void Construct(const FArguments& InArgs);

	void SetContent(const TSharedRef<SWidget>& InContent);
	void SetWidthOverride(const TAttribute<FOptionalSize>& InWidthOverride);
	void SetHeightOverride(const TAttribute<FOptionalSize>& InHeightOverride);
	FOptionalSize GetWidthOverride() const;
	FOptionalSize GetHeightOverride() const;

	void DescribeProperties(TArray<FSlateWidgetProperty>& OutProperties) const override;

private:
	TAttribute<FOptionalSize> WidthOverride;
	TAttribute<FOptionalSize> HeightOverride;
};
