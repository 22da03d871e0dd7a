/*
 * Turns the commit, alignment and check box enums into fixed names for display, one overload for
 * each type.
 */
#include "Types/SlateEnums.h"
#include "Styling/SlateTypes.h"

const TCHAR* LexToString(ETextCommit::Type Value)
{
	switch (Value)
	{
	case ETextCommit::Default:
		return TEXT("Default");
	case ETextCommit::OnEnter:
		return TEXT("OnEnter");
	case ETextCommit::OnUserMovedFocus:
		return TEXT("OnUserMovedFocus");
	case ETextCommit::OnCleared:
		return TEXT("OnCleared");
	}
	// Reached by a value with no case above, such as a number cast to the enum. Without a default
	// label, compilers can warn when an enumerator lacks its case.
	return TEXT("Unknown");
}

const TCHAR* LexToString(EHorizontalAlignment Value)
{
	switch (Value)
	{
	case HAlign_Fill:
		return TEXT("Fill");
	case HAlign_Left:
		return TEXT("Left");
	case HAlign_Center:
		return TEXT("Center");
	case HAlign_Right:
		return TEXT("Right");
	}
	return TEXT("Unknown");
}

// "Fill" and "Center" are also horizontal names, so the caller has to label the axis, as
// FSlotBase::DescribeLayout does.
const TCHAR* LexToString(EVerticalAlignment Value)
{
	switch (Value)
	{
	case VAlign_Fill:
		return TEXT("Fill");
	case VAlign_Top:
		return TEXT("Top");
	case VAlign_Center:
		return TEXT("Center");
	case VAlign_Bottom:
		return TEXT("Bottom");
	}
	return TEXT("Unknown");
}

const TCHAR* LexToString(ECheckBoxState Value)
{
	switch (Value)
	{
	case ECheckBoxState::Unchecked:
		return TEXT("Unchecked");
	case ECheckBoxState::Checked:
		return TEXT("Checked");
	case ECheckBoxState::Undetermined:
		return TEXT("Undetermined");
	}
	return TEXT("Unknown");
}
