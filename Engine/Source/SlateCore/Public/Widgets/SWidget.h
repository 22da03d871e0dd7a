// Stands for the engine's Widgets/SWidget.h: the base of every widget.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"
#include "UObject/NameTypes.h"

/** One named value that describes a widget or a slot in the printed forms of a widget tree. */
struct FSlateWidgetProperty
{
	FString Name;
	FString Value;
	/** True when Value is text the user sees or edits; printers quote and escape it. */
	bool bIsText = false;
};

/**
 * The base of every widget. Widgets are created with SNew or SAssignNew, which make the shared reference that owns
 * them and then call the widget's Construct; a widget owns its children through its slots and never its parent.
 * Widgets live on the game thread.
 */
class SLATECORE_API SWidget : public TSharedFromThis<SWidget>
{
public:
	virtual ~SWidget();

	SWidget(const SWidget&) = delete;
	SWidget& operator=(const SWidget&) = delete;

	/** The widgets held by this widget's slots, in slot order; empty slots are left out. */
	virtual TArray<TSharedRef<SWidget>> GetChildren() const;

	/** The class name given to SNew or SAssignNew, e.g. "SBox"; "SWidget" for a widget made another way. */
	FName GetType() const;
	const FString& GetTypeAsString() const;

	/** Appends the widget's own state (texts, check state, size overrides) in display order. */
	virtual void DescribeProperties(TArray<FSlateWidgetProperty>& OutProperties) const;

	/** Appends how the ChildIndex-th child of GetChildren() is placed in its slot: size rule, alignment, padding. */
	virtual void DescribeChildSlot(int32 ChildIndex, TArray<FSlateWidgetProperty>& OutProperties) const;

	/** Records the class name and the place of creation; called by SNew and SAssignNew before Construct. */
	void SetDebugInfo(const ANSICHAR* InType, const ANSICHAR* InFile, int32 InLine);

	/** "File(Line)" of the SNew or SAssignNew that made the widget; empty for a widget made another way. */
	FString GetReadableLocation() const;

protected:
	SWidget();

private:
	FString TypeOfWidget;
	FString CreatedInFile;
	int32 CreatedOnLine = 0;
};
