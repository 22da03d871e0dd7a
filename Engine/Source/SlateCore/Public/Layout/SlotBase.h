// Stands for the engine's Layout/SlotBase.h: FSlotBase and TSlotBase, a place in a widget that holds one child.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Layout/Margin.h"
#include "Misc/Attribute.h"
#include "Templates/SharedPointer.h"
#include "Types/SlateEnums.h"

class SWidget;
struct FSlateWidgetProperty;

/** Holds one child widget (or none) with its alignment and padding. The slot owns the child. */
class SLATECORE_API FSlotBase
{
public:
	FSlotBase();
	FSlotBase(const FSlotBase&) = default;
	FSlotBase& operator=(const FSlotBase&) = default;
	virtual ~FSlotBase();

	/** Puts InWidget into the slot, releasing the previous child; null empties the slot. */
	void AttachWidget(const TSharedPtr<SWidget>& InWidget);
	void DetachWidget();

	/** The child, or null when the slot is empty. */
	const TSharedPtr<SWidget>& GetWidget() const { return Widget; }

	/** Appends the slot's layout that differs from the defaults (fill, no padding). */
	virtual void DescribeLayout(TArray<FSlateWidgetProperty>& OutProperties) const;

	EHorizontalAlignment HAlignment = HAlign_Fill;
	EVerticalAlignment VAlignment = VAlign_Fill;
	TAttribute<FMargin> SlotPadding;

private:
	TSharedPtr<SWidget> Widget;
};

/** Adds the chainable declaration methods to a slot class; SlotType is the class that derives from it. */
template <typename SlotType, typename BaseType = FSlotBase>
class TSlotBase : public BaseType
{
public:
	/** Sets the child: `Slot()[ SNew(...) ]`. */
	SlotType& operator[](const TSharedRef<SWidget>& InChild)
	{
		this->AttachWidget(InChild);
		return Me();
	}

	SlotType& HAlign(EHorizontalAlignment InHAlign)
	{
		this->HAlignment = InHAlign;
		return Me();
	}

	SlotType& VAlign(EVerticalAlignment InVAlign)
	{
		this->VAlignment = InVAlign;
		return Me();
	}

	SlotType& Padding(const TAttribute<FMargin>& InPadding)
	{
		this->SlotPadding = InPadding;
		return Me();
	}

	SlotType& Padding(float Uniform) { return Padding(TAttribute<FMargin>(FMargin(Uniform))); }
	SlotType& Padding(float Horizontal, float Vertical) { return Padding(TAttribute<FMargin>(FMargin(Horizontal, Vertical))); }
	SlotType& Padding(float Left, float Top, float Right, float Bottom)
	{
		return Padding(TAttribute<FMargin>(FMargin(Left, Top, Right, Bottom)));
	}

private:
	SlotType& Me() { return static_cast<SlotType&>(*this); }
};
