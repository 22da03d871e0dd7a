/*
 * Keeps the check state in an attribute that is read afresh on each query, so drawing conclusions
 * from it, toggling and describing the box all go through GetCheckedState.
 */
#include "Widgets/Input/SCheckBox.h"

SCheckBox::SCheckBox() = default;

void SCheckBox::Construct(const FArguments& InArgs)
{
	IsCheckboxChecked = InArgs._IsChecked;
	OnCheckStateChanged = InArgs._OnCheckStateChanged;
	ChildSlot.AttachWidget(InArgs._Content.Widget);
}

ECheckBoxState SCheckBox::GetCheckedState() const
{
	return IsCheckboxChecked.Get(ECheckBoxState::Unchecked);
}

bool SCheckBox::IsChecked() const
{
	return GetCheckedState() == ECheckBoxState::Checked;
}

void SCheckBox::SetIsChecked(const TAttribute<ECheckBoxState>& InIsChecked)
{
	IsCheckboxChecked = InIsChecked;
}

void SCheckBox::ToggleCheckedState()
{
	const ECheckBoxState NewState =
		GetCheckedState() == ECheckBoxState::Checked ? ECheckBoxState::Unchecked : ECheckBoxState::Checked;
	// Set would drop a bound getter, so only a fixed value is overwritten here.
	if (!IsCheckboxChecked.IsBound())
	{
		IsCheckboxChecked.Set(NewState);
	}
	// Fired last, so with a fixed value a handler that reads the box already sees NewState.
	OnCheckStateChanged.ExecuteIfBound(NewState);
}

void SCheckBox::DescribeProperties(TArray<FSlateWidgetProperty>& OutProperties) const
{
	OutProperties.Add({TEXT("State"), LexToString(GetCheckedState())});
}
