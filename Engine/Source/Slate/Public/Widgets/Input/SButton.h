// Stands for the engine's Widgets/Input/SButton.h: SButton, a clickable area around its content.
#pragma once

#include "Framework/SlateDelegates.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class FSlateDriver;

/** A button; its content (usually a text block) is what the user sees, OnClicked is what a click does. */
class SLATE_API SButton : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SButton) : _HAlign(HAlign_Fill), _VAlign(VAlign_Fill)
	{
	}
		SLATE_EVENT(FOnClicked, OnClicked)
		/** Placement of the content inside the button. */
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(EVerticalAlignment, VAlign)
		SLATE_ATTRIBUTE(FMargin, ContentPadding)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	SButton();

	void Construct(const FArguments& InArgs);

	void SetContent(const TSharedRef<SWidget>& InContent);
	void SetOnClicked(const FOnClicked& InOnClicked);

private:
	/** Called by the driver as the user's click: runs OnClicked, or answers unhandled when it is unbound. */
	friend class FSlateDriver;
	FReply HandleClicked();

	FOnClicked OnClicked;
};
