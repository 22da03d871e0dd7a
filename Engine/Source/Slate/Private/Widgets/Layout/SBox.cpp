/*
 * Places one child in a slot and keeps optional width and height overrides beside it, which are
 * read through their attributes each time they are asked for or described.
 */
#include "Widgets/Layout/SBox.h"

namespace
{
	// Adds nothing for an unset size, so a listed override is one in force; a size of 250 is
	// written as "250".
	void DescribeSize(const TCHAR* Name, const FOptionalSize& Size, TArray<FSlateWidgetProperty>& OutProperties)
	{
		if (Size.IsSet())
		{
			OutProperties.Add({Name, FString::Printf(TEXT("%g"), Size.Get())});
		}
	}
}

SBox::SBox() = default;

void SBox::Construct(const FArguments& InArgs)
{
	WidthOverride = InArgs._WidthOverride;
	HeightOverride = InArgs._HeightOverride;
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign);
	if (InArgs._Padding.IsSet())
	{
		ChildSlot.Padding(InArgs._Padding);
	}
	ChildSlot.AttachWidget(InArgs._Content.Widget);
}

void SBox::SetContent(const TSharedRef<SWidget>& InContent)
{
	ChildSlot[InContent];
}

void SBox::SetWidthOverride(const TAttribute<FOptionalSize>& InWidthOverride)
{
	WidthOverride = InWidthOverride;
}

void SBox::SetHeightOverride(const TAttribute<FOptionalSize>& InHeightOverride)
{
	HeightOverride = InHeightOverride;
}

FOptionalSize SBox::GetWidthOverride() const
{
	// An attribute that was never set and one whose value is an unset size look the same to the
	// caller.
	return WidthOverride.Get(FOptionalSize());
}

FOptionalSize SBox::GetHeightOverride() const
{
	return HeightOverride.Get(FOptionalSize());
}

void SBox::DescribeProperties(TArray<FSlateWidgetProperty>& OutProperties) const
{
	DescribeSize(TEXT("WidthOverride"), GetWidthOverride(), OutProperties);
	DescribeSize(TEXT("HeightOverride"), GetHeightOverride(), OutProperties);
}
