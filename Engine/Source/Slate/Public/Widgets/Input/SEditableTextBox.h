// Stands for the engine's Widgets/Input/SEditableTextBox.h: SEditableTextBox, a one-line text field.
#pragma once

#include "Framework/SlateDelegates.h"
#include "Internationalization/Text.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SWidget.h"

class FSlateDriver;

/**
 * A one-line text field. The user's edits change the text at once (OnTextChanged); Enter, a focus change or clearing
 * commits it (OnTextCommitted with the field's text at that moment).
 */
class SLATE_API SEditableTextBox : public SWidget
{
public:
	SLATE_BEGIN_ARGS(SEditableTextBox)
	{
	}
		/** The initial text; a getter is read until the text is set or edited. */
		SLATE_ATTRIBUTE(FText, Text)
		/** Shown greyed out while the field is empty. */
		SLATE_ATTRIBUTE(FText, HintText)
		SLATE_EVENT(FOnTextChanged, OnTextChanged)
		SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
	SLATE_END_ARGS()

	SEditableTextBox();

	void Construct(const FArguments& InArgs);

	/** The text in the field now. */
	FText GetText() const;

	/** Replaces the field's text without firing OnTextChanged or OnTextCommitted. */
	void SetText(const TAttribute<FText>& InNewText);

	FText GetHintText() const;
	void SetHintText(const TAttribute<FText>& InHintText);

	void DescribeProperties(TArray<FSlateWidgetProperty>& OutProperties) const override;

private:
	/** Called by the driver as the user's typing and committing. */
	friend class FSlateDriver;
	void HandleTextEdited(const FText& InNewText);
	void HandleTextCommitted(ETextCommit::Type CommitType);

	TAttribute<FText> BoundText;
	TAttribute<FText> HintText;
	FOnTextChanged OnTextChanged;
	FOnTextCommitted OnTextCommitted;
};
