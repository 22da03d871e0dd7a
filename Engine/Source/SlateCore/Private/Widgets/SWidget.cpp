/*
 * Supplies the defaults for widgets without children or properties to report, and keeps the type
 * name and creation place handed to SetDebugInfo.
 */
#include "Widgets/SWidget.h"

SWidget::SWidget() = default;

SWidget::~SWidget() = default;

TArray<TSharedRef<SWidget>> SWidget::GetChildren() const
{
	return TArray<TSharedRef<SWidget>>();
}

FName SWidget::GetType() const
{
	return FName(GetTypeAsString());
}

const FString& SWidget::GetTypeAsString() const
{
	// Static because the function returns a reference, which must outlive the call.
	static const FString Unnamed(TEXT("SWidget"));
	return TypeOfWidget.IsEmpty() ? Unnamed : TypeOfWidget;
}

void SWidget::DescribeProperties(TArray<FSlateWidgetProperty>& OutProperties) const
{
}

void SWidget::DescribeChildSlot(int32 ChildIndex, TArray<FSlateWidgetProperty>& OutProperties) const
{
}

void SWidget::SetDebugInfo(const ANSICHAR* InType, const ANSICHAR* InFile, int32 InLine)
{
	TypeOfWidget = InType;
	CreatedInFile = InFile;
	CreatedOnLine = InLine;
}

FString SWidget::GetReadableLocation() const
{
	// Empty until a file name has been recorded; afterwards it reads like "Menu.cpp(42)".
	return CreatedInFile.IsEmpty() ? FString() : FString::Printf(TEXT("%s(%d)"), *CreatedInFile, CreatedOnLine);
}
