// Stands for the engine's Widgets/Input/SCheckBox.h: SCheckBox, a two-state (or undetermined) toggle.
#pragma once

#include "Delegates/Delegate.h"
#include "Styling/SlateTypes.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

/** The user toggled a check box; the argument is the new state. */
DECLARE_DELEGATE_OneParam(FOnCheckStateChanged, ECheckBoxState);

/**
 * A check box with optional content beside it (usually a label). Its state comes from the IsChecked attribute: when
 * that is a fixed value, the box keeps its own state and a toggle changes it; when it is bound to a getter, the getter
 * stays the source of truth and a toggle only reports the wanted state through OnCheckStateChanged.
 */
class SLATE_API SCheckBox : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SCheckBox) : _IsChecked(ECheckBoxState::Unchecked)
	{
	}
		SLATE_ATTRIBUTE(ECheckBoxState, IsChecked)
		SLATE_EVENT(FOnCheckStateChanged, OnCheckStateChanged)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	SCheckBox();

	void Construct(const FArguments& InArgs);

	ECheckBoxState GetCheckedState() const;

	/** True only for ECheckBoxState::Checked. */
	bool IsChecked() const;

	void SetIsChecked(const TAttribute<ECheckBoxState>& InIsChecked);

	/**
	 * Does what a click on the box does: Checked becomes Unchecked, anything else becomes Checked; the new state is
	 * kept unless IsChecked is bound to a getter, then OnCheckStateChanged is fired with it.
	 */
	void ToggleCheckedState();

	void DescribeProperties(TArray<FSlateWidgetProperty>& OutProperties) const override;

private:
	TAttribute<ECheckBoxState> IsCheckboxChecked;
	FOnCheckStateChanged OnCheckStateChanged;
};
