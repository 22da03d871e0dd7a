// Stands for the engine's Widgets/SBoxPanel.h: SVerticalBox and SHorizontalBox, rows and columns of slots.
#pragma once

#include "Layout/SlotBase.h"
#include "Templates/UniquePtr.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SWidget.h"

/** How a box slot takes its share of the box's length. */
enum class ESlotSizeRule : uint8
{
	/** As long as its content wants. */
	Auto,
	/** A share of the length left over after the Auto slots, in proportion to the slot's fill value. */
	Fill
};

/** A panel that lays its slots out one after another along one axis. */
class SLATE_API SBoxPanel : public SWidget
{
public:
	/** A slot of a box: size rule, alignment and padding. Stretches with fill value 1 unless told otherwise. */
	class SLATE_API FSlot : public FSlotBase
	{
	public:
		void DescribeLayout(TArray<FSlateWidgetProperty>& OutProperties) const override;

		ESlotSizeRule SizeRule = ESlotSizeRule::Fill;
		/** The share for ESlotSizeRule::Fill. */
		float SizeValue = 1.f;
		/** The axis of the owning box; decides whether the size rule reads as a width or a height. */
		EOrientation Orientation = Orient_Vertical;
	};

	int32 NumSlots() const { return Children.Num(); }
	const FSlot& GetSlot(int32 SlotIndex) const { return *Children[SlotIndex]; }
	EOrientation GetOrientation() const { return Orientation; }

	/** Removes every slot and its child. */
	void ClearChildren();

	TArray<TSharedRef<SWidget>> GetChildren() const override;
	void DescribeChildSlot(int32 ChildIndex, TArray<FSlateWidgetProperty>& OutProperties) const override;

protected:
	explicit SBoxPanel(EOrientation InOrientation);

	/** Appends a copy of InSlot, made to read along this box's axis, and returns it. */
	template <typename SlotType>
	SlotType& AddNewSlot(const SlotType& InSlot = SlotType())
	{
		Children.Add(MakeUnique<SlotType>(InSlot));
		Children.Last()->Orientation = Orientation;
		return static_cast<SlotType&>(*Children.Last());
	}

private:
	EOrientation Orientation;
	TArray<TUniquePtr<FSlot>> Children;
};

/** Stacks its slots from top to bottom. */
class SLATE_API SVerticalBox : public SBoxPanel
{
public:
	class SLATE_API FSlot : public TSlotBase<FSlot, SBoxPanel::FSlot>
	{
	public:
		/** As tall as the content wants. */
		FSlot& AutoHeight()
		{
			SizeRule = ESlotSizeRule::Auto;
			return *this;
		}

		/** A share of the height left over after the automatic slots (StretchCoefficient > 0). */
		FSlot& FillHeight(float StretchCoefficient)
		{
			SizeRule = ESlotSizeRule::Fill;
			SizeValue = StretchCoefficient;
			return *this;
		}
	};

	/** A new slot to add to the declaration with `+ SVerticalBox::Slot()...[ child ]`. */
	static FSlot Slot() { return FSlot(); }

	SLATE_BEGIN_ARGS(SVerticalBox)
	{
	}
		SLATE_SUPPORTS_SLOT(SVerticalBox::FSlot)
	SLATE_END_ARGS()

	SVerticalBox();

	void Construct(const FArguments& InArgs);

	/** Appends an empty slot and returns it: `Box->AddSlot().AutoHeight()[ child ]`. */
	FSlot& AddSlot();
};

/** Lines its slots up from left to right. */
class SLATE_API SHorizontalBox : public SBoxPanel
{
public:
	class SLATE_API FSlot : public TSlotBase<FSlot, SBoxPanel::FSlot>
	{
	public:
		/** As wide as the content wants. */
		FSlot& AutoWidth()
		{
			SizeRule = ESlotSizeRule::Auto;
			return *this;
		}

		/** A share of the width left over after the automatic slots (StretchCoefficient > 0). */
		FSlot& FillWidth(float StretchCoefficient)
		{
			SizeRule = ESlotSizeRule::Fill;
			SizeValue = StretchCoefficient;
			return *this;
		}
	};

	/** A new slot to add to the declaration with `+ SHorizontalBox::Slot()...[ child ]`. */
	static FSlot Slot() { return FSlot(); }

	SLATE_BEGIN_ARGS(SHorizontalBox)
	{
	}
		SLATE_SUPPORTS_SLOT(SHorizontalBox::FSlot)
	SLATE_END_ARGS()

	SHorizontalBox();

	void Construct(const FArguments& InArgs);

	/** Appends an empty slot and returns it: `Box->AddSlot().FillWidth(0.5f)[ child ]`. */
	FSlot& AddSlot();
};
