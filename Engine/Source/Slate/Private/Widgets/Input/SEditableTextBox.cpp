/*
 * Holds the text and hint of a field as attributes and passes the user's edits and commits on to
 * the delegates. An edit is stored first and reported second, while a commit only reports the text
 * already stored.
 */
#include "Widgets/Input/SEditableTextBox.h"

SEditableTextBox::SEditableTextBox() = default;

void SEditableTextBox::Construct(const FArguments& InArgs)
{
	BoundText = InArgs._Text;
	HintText = InArgs._HintText;
	OnTextChanged = InArgs._OnTextChanged;
	OnTextCommitted = InArgs._OnTextCommitted;
}

FText SEditableTextBox::GetText() const
{
	return BoundText.Get(FText::GetEmpty());
}

void SEditableTextBox::SetText(const TAttribute<FText>& InNewText)
{
	BoundText = InNewText;
}

FText SEditableTextBox::GetHintText() const
{
	return HintText.Get(FText::GetEmpty());
}

void SEditableTextBox::SetHintText(const TAttribute<FText>& InHintText)
{
	HintText = InHintText;
}

void SEditableTextBox::DescribeProperties(TArray<FSlateWidgetProperty>& OutProperties) const
{
	OutProperties.Add({TEXT("Text"), GetText().ToString(), true});
	const FText Hint = GetHintText();
	// An empty hint is left out, whereas the text is listed even when empty.
	if (!Hint.IsEmpty())
	{
		OutProperties.Add({TEXT("HintText"), Hint.ToString(), true});
	}
}

void SEditableTextBox::HandleTextEdited(const FText& InNewText)
{
	// Set drops any getter, so from the first edit on the field keeps its own text.
	BoundText.Set(InNewText);
	OnTextChanged.ExecuteIfBound(InNewText);
}

void SEditableTextBox::HandleTextCommitted(ETextCommit::Type CommitType)
{
	// A copy: the handler may replace the field's text while it runs.
	const FText CommittedText = GetText();
	OnTextCommitted.ExecuteIfBound(CommittedText, CommitType);
}
