// Stands for the engine's Widgets/Text/STextBlock.h: STextBlock, a read-only text.
#pragma once

#include "Internationalization/Text.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SWidget.h"

/** Shows a text that the user cannot edit. */
class SLATE_API STextBlock : public SWidget
{
public:
	SLATE_BEGIN_ARGS(STextBlock)
	{
	}
		/** The text shown; may be bound to a getter. */
		SLATE_ATTRIBUTE(FText, Text)
	SLATE_END_ARGS()

	STextBlock();

	void Construct(const FArguments& InArgs);

	/** The text shown now. */
	FText GetText() const;
	void SetText(const TAttribute<FText>& InText);

	void DescribeProperties(TArray<FSlateWidgetProperty>& OutProperties) const override;

private:
	TAttribute<FText> BoundText;
};
