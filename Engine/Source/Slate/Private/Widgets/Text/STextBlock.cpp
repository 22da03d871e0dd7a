/*
 * Keeps the shown text as an attribute, so a bound getter is asked again whenever the text is read
 * or described.
 */
#include "Widgets/Text/STextBlock.h"

STextBlock::STextBlock() = default;

void STextBlock::Construct(const FArguments& InArgs)
{
	BoundText = InArgs._Text;
}

FText STextBlock::GetText() const
{
	return BoundText.Get(FText::GetEmpty());
}

void STextBlock::SetText(const TAttribute<FText>& InText)
{
	BoundText = InText;
}

void STextBlock::DescribeProperties(TArray<FSlateWidgetProperty>& OutProperties) const
{
	OutProperties.Add({TEXT("Text"), GetText().ToString(), true});
}
