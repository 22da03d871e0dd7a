#pragma once

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Input/Reply.h"
#include "Templates/SharedPointer.h"
#include "Types/SlateEnums.h"
#include "Widgets/SWidget.h"

#include <memory>

class SButton;
class SCheckBox;
class SEditableTextBox;

/**
 * Finds widgets in a widget tree and drives them the way a person at the keyboard and mouse would: typing into and
 * committing a text field, toggling a check box, clicking a button. Every call runs the widgets' own handlers
 * synchronously on the calling thread, which must be the thread that owns the widgets (the game thread).
 *
 * Depth-first order below means: a widget, then its children's subtrees in GetChildren() order.
 */
class FSlateDriver
{
public:
	/** Root and every widget below it, in depth-first order. */
	static TArray<TSharedRef<SWidget>> GetAllWidgets(const TSharedRef<SWidget>& Root);

	/** The Index-th (from 0, depth-first) widget under Root, Root included, of class WidgetType or derived from it. */
	template <typename WidgetType>
	static TSharedPtr<WidgetType> FindWidget(const TSharedRef<SWidget>& Root, int32 Index = 0)
	{
		for (const TSharedRef<SWidget>& Widget : GetAllWidgets(Root))
		{
			TSharedPtr<WidgetType> Typed = Cast<WidgetType>(Widget);
			if (Typed.IsValid() && Index-- == 0)
			{
				return Typed;
			}
		}
		return nullptr;
	}

	/** The Index-th (from 0, depth-first) widget whose type name (GetTypeAsString) is exactly TypeName. */
	static TSharedPtr<SWidget> FindWidgetByType(const TSharedRef<SWidget>& Root, const FString& TypeName, int32 Index = 0);

	/**
	 * The widget of class WidgetType that a text block showing exactly Label names, or null. For each such text block
	 * in depth-first order, the candidates are, in this order: the block's ancestors, nearest first (a label inside a
	 * button or check box names that widget); the subtrees of the siblings after it, then of those before it, nearest
	 * first (a label beside a field names the field).
	 */
	template <typename WidgetType>
	static TSharedPtr<WidgetType> FindWidgetByLabel(const TSharedRef<SWidget>& Root, const FString& Label)
	{
		for (const TSharedRef<SWidget>& Widget : GetLabelCandidates(Root, Label))
		{
			TSharedPtr<WidgetType> Typed = Cast<WidgetType>(Widget);
			if (Typed.IsValid())
			{
				return Typed;
			}
		}
		return nullptr;
	}

	/** Every widget that a text block showing exactly Label may name, most likely first (see FindWidgetByLabel). */
	static TArray<TSharedRef<SWidget>> GetLabelCandidates(const TSharedRef<SWidget>& Root, const FString& Label);

	/**
	 * The position of Widget in Root's tree as child indices joined by '.', starting with "0" for Root itself:
	 * "0.1.0" is the first child of Root's second child. Empty when Widget is not in the tree.
	 */
	static FString GetWidgetPath(const TSharedRef<SWidget>& Root, const TSharedRef<SWidget>& Widget);

	/** The widget at Path (see GetWidgetPath), or null when Path leads nowhere. */
	static TSharedPtr<SWidget> FindWidgetByPath(const TSharedRef<SWidget>& Root, const FString& Path);

	/** Replaces the field's text as typing would: fires OnTextChanged, does not commit. */
	static void TypeText(const TSharedPtr<SEditableTextBox>& TextBox, const FString& Text);

	/** Commits the field's current text the way CommitType says: fires OnTextCommitted with that text. */
	static void CommitText(const TSharedPtr<SEditableTextBox>& TextBox, ETextCommit::Type CommitType = ETextCommit::OnEnter);

	/** TypeText, then CommitText. */
	static void EnterText(const TSharedPtr<SEditableTextBox>& TextBox, const FString& Text,
		ETextCommit::Type CommitType = ETextCommit::OnEnter);

	/** Clicks the check box: see SCheckBox::ToggleCheckedState. */
	static void ToggleCheckBox(const TSharedPtr<SCheckBox>& CheckBox);

	/** Clicks the button: runs OnClicked once and returns its reply, or an unhandled reply when nothing is bound. */
	static FReply Click(const TSharedPtr<SButton>& Button);

	/** Widget as a WidgetType, or null when it is of another class. */
	template <typename WidgetType>
	static TSharedPtr<WidgetType> Cast(const TSharedRef<SWidget>& Widget)
	{
		return TSharedPtr<WidgetType>(std::dynamic_pointer_cast<WidgetType>(Widget.Impl));
	}
};
