/*
 * Locates widgets in a live tree by class, type name, visible label or index path, and passes
 * typing, commits, toggles and clicks on to the widget's own methods. Searches by class or type
 * name flatten the tree depth first and scan the list; a label search walks the tree with a stack
 * of ancestors and collects ordered candidates, from which the header's template takes the first
 * of the wanted class. Nothing is remembered between calls, so a result reflects the tree as it
 * stood during the search. GetWidgetPath writes the paths that FindWidgetByPath reads, so the two
 * must change together.
 */
#include "SlateDriver.h"

#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	void GatherDepthFirst(const TSharedRef<SWidget>& Widget, TArray<TSharedRef<SWidget>>& OutWidgets)
	{
		OutWidgets.Add(Widget);
		for (const TSharedRef<SWidget>& Child : Widget->GetChildren())
		{
			GatherDepthFirst(Child, OutWidgets);
		}
	}

	/** Ancestors holds the chain from the root down to Widget's parent. */
	void GatherLabelCandidates(const TSharedRef<SWidget>& Widget, const FString& Label,
		TArray<TSharedRef<SWidget>>& Ancestors, TArray<TSharedRef<SWidget>>& OutCandidates)
	{
		const TSharedPtr<STextBlock> TextBlock = FSlateDriver::Cast<STextBlock>(Widget);
		if (TextBlock.IsValid() && TextBlock->GetText().ToString().Equals(Label, ESearchCase::CaseSensitive))
		{
			// Walks from the parent up to the root, so of two nested buttons around a label the
			// inner one is found first.
			for (int32 Index = Ancestors.Num() - 1; Index >= 0; --Index)
			{
				OutCandidates.Add(Ancestors[Index]);
			}
			if (Ancestors.Num() > 0)
			{
				const TArray<TSharedRef<SWidget>> Siblings = Ancestors.Last()->GetChildren();
				int32 LabelIndex = 0;
				// Compares addresses, not texts, because two labels with the same text can share a
				// parent.
				while (LabelIndex < Siblings.Num() && &Siblings[LabelIndex].Get() != &Widget.Get())
				{
					++LabelIndex;
				}
				// For siblings A, Label, B, C the label's index is 1, so B and C are added with
				// their subtrees, and then A.
				for (int32 Index = LabelIndex + 1; Index < Siblings.Num(); ++Index)
				{
					GatherDepthFirst(Siblings[Index], OutCandidates);
				}
				for (int32 Index = LabelIndex - 1; Index >= 0; --Index)
				{
					GatherDepthFirst(Siblings[Index], OutCandidates);
				}
			}
		}

		// Pushed only after the label test, so that a text block is not its own ancestor. The Pop
		// after the children restores the chain for the next sibling.
		Ancestors.Add(Widget);
		for (const TSharedRef<SWidget>& Child : Widget->GetChildren())
		{
			GatherLabelCandidates(Child, Label, Ancestors, OutCandidates);
		}
		Ancestors.Pop();
	}

	bool IsDigits(const FString& Text)
	{
		if (Text.IsEmpty())
		{
			return false;
		}
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			if (Text[Index] < '0' || Text[Index] > '9')
			{
				return false;
			}
		}
		return true;
	}

	// Extends the path on the way down and writes OutPath only on a match, so the caller's string
	// stays as it was when Target is not in this subtree.
	bool FindPath(const TSharedRef<SWidget>& Current, const SWidget& Target, const FString& CurrentPath, FString& OutPath)
	{
		if (&Current.Get() == &Target)
		{
			OutPath = CurrentPath;
			return true;
		}
		const TArray<TSharedRef<SWidget>> Children = Current->GetChildren();
		for (int32 Index = 0; Index < Children.Num(); ++Index)
		{
			if (FindPath(Children[Index], Target, CurrentPath + TEXT(".") + FString::FromInt(Index), OutPath))
			{
				return true;
			}
		}
		return false;
	}
}

TArray<TSharedRef<SWidget>> FSlateDriver::GetAllWidgets(const TSharedRef<SWidget>& Root)
{
	TArray<TSharedRef<SWidget>> Widgets;
	GatherDepthFirst(Root, Widgets);
	return Widgets;
}

TSharedPtr<SWidget> FSlateDriver::FindWidgetByType(const TSharedRef<SWidget>& Root, const FString& TypeName, int32 Index)
{
	for (const TSharedRef<SWidget>& Widget : GetAllWidgets(Root))
	{
		// The && skips the decrement for other types, so Index counts matches only. With Index 1
		// the first match lowers it to 0 and the second is returned; a negative Index finds
		// nothing.
		if (Widget->GetTypeAsString().Equals(TypeName, ESearchCase::CaseSensitive) && Index-- == 0)
		{
			return Widget;
		}
	}
	return nullptr;
}

TArray<TSharedRef<SWidget>> FSlateDriver::GetLabelCandidates(const TSharedRef<SWidget>& Root, const FString& Label)
{
	TArray<TSharedRef<SWidget>> Ancestors;
	TArray<TSharedRef<SWidget>> Candidates;
	GatherLabelCandidates(Root, Label, Ancestors, Candidates);
	return Candidates;
}

FString FSlateDriver::GetWidgetPath(const TSharedRef<SWidget>& Root, const TSharedRef<SWidget>& Widget)
{
	FString Path;
	FindPath(Root, Widget.Get(), TEXT("0"), Path);
	return Path;
}

TSharedPtr<SWidget> FSlateDriver::FindWidgetByPath(const TSharedRef<SWidget>& Root, const FString& Path)
{
	TArray<FString> Steps;
	// Keeps empty pieces, so "0..1" yields an empty step that IsDigits turns down, instead of
	// being read as "0.1".
	Path.ParseIntoArray(Steps, TEXT("."), false);
	if (Steps.Num() == 0 || !Steps[0].Equals(TEXT("0")))
	{
		return nullptr;
	}
	TSharedPtr<SWidget> Current = Root;
	for (int32 Step = 1; Step < Steps.Num(); ++Step)
	{
		// Tested before Atoi, which would read "1x" as 1 and a step without digits as 0.
		if (!IsDigits(Steps[Step]))
		{
			return nullptr;
		}
		const TArray<TSharedRef<SWidget>> Children = Current->GetChildren();
		const int32 ChildIndex = FCString::Atoi(*Steps[Step]);
		if (!Children.IsValidIndex(ChildIndex))
		{
			return nullptr;
		}
		Current = Children[ChildIndex];
	}
	return Current;
}

void FSlateDriver::TypeText(const TSharedPtr<SEditableTextBox>& TextBox, const FString& Text)
{
	// The Find functions return null when nothing matches, so a failed lookup passed straight in
	// is reported here, before the dereference.
	checkf(TextBox.IsValid(), TEXT("TypeText needs a text box"));
	TextBox->HandleTextEdited(FText::FromString(Text));
}

void FSlateDriver::CommitText(const TSharedPtr<SEditableTextBox>& TextBox, ETextCommit::Type CommitType)
{
	checkf(TextBox.IsValid(), TEXT("CommitText needs a text box"));
	TextBox->HandleTextCommitted(CommitType);
}

void FSlateDriver::EnterText(const TSharedPtr<SEditableTextBox>& TextBox, const FString& Text, ETextCommit::Type CommitType)
{
	TypeText(TextBox, Text);
	CommitText(TextBox, CommitType);
}

void FSlateDriver::ToggleCheckBox(const TSharedPtr<SCheckBox>& CheckBox)
{
	checkf(CheckBox.IsValid(), TEXT("ToggleCheckBox needs a check box"));
	CheckBox->ToggleCheckedState();
}

FReply FSlateDriver::Click(const TSharedPtr<SButton>& Button)
{
	checkf(Button.IsValid(), TEXT("Click needs a button"));
	return Button->HandleClicked();
}
