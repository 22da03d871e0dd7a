// Stands for the engine's Widgets/DeclarativeSyntaxSupport.h: SNew, SAssignNew and the argument macros.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Delegates/Delegate.h"
#include "Misc/Attribute.h"
#include "Templates/SharedPointer.h"
#include "Templates/UnrealTemplate.h"
#include "Widgets/SWidget.h"

/**
 * Creates a widget: `SNew(SBox).WidthOverride(250)[ SNew(STextBlock).Text(...) ]`. The arguments are gathered in the
 * widget's FArguments; `<<=` binds more loosely than `.`, `[]` and `+`, so the whole argument chain is evaluated
 * first and then handed to the widget's Construct. The result is a TSharedRef to the new widget.
 */
#define SNew(WidgetType) MakeTDecl<WidgetType>(#WidgetType, __FILE__, __LINE__) <<= WidgetType::FArguments()

/**
 * Like SNew, and also stores the new widget in ExposeAs (a TSharedPtr, TSharedRef or TWeakPtr variable) before its
 * Construct runs.
 */
#define SAssignNew(ExposeAs, WidgetType) \
	MakeTDecl<WidgetType>(#WidgetType, __FILE__, __LINE__).Expose(ExposeAs) <<= WidgetType::FArguments()

/**
 * Opens the argument list of a widget. It is followed by the constructor's initialiser list and body, e.g.
 * `SLATE_BEGIN_ARGS(SMyWidget) : _Width(100.f) {}`, then by SLATE_ARGUMENT, SLATE_ATTRIBUTE, SLATE_EVENT and slot
 * declarations, and closed by SLATE_END_ARGS().
 */
#define SLATE_BEGIN_ARGS(WidgetType) \
public: \
	struct FArguments \
	{ \
		typedef FArguments WidgetArgsType; \
		FArguments()

#define SLATE_END_ARGS() \
	};

/** A plain argument: `.Name(Value)`; read in Construct as InArgs._Name. */
#define SLATE_ARGUMENT(ArgType, ArgName) \
	ArgType _##ArgName{}; \
	WidgetArgsType& ArgName(ArgType InArg) \
	{ \
		_##ArgName = InArg; \
		return *this; \
	}

/**
 * An attribute argument, a fixed value or a getter: `.Name(Value)`, `.Name(Attribute)`, `.Name(this, &SFoo::GetName)`
 * (a const member function of a shared-pointer object, held weakly) or `.Name_Lambda([]{ ... })`.
 */
#define SLATE_ATTRIBUTE(AttrType, AttrName) \
	TAttribute<AttrType> _##AttrName; \
	WidgetArgsType& AttrName(const TAttribute<AttrType>& InAttribute) \
	{ \
		_##AttrName = InAttribute; \
		return *this; \
	} \
	template <typename UserClass> \
	WidgetArgsType& AttrName(UserClass* InUserObject, typename TMemFunPtrType<true, UserClass, AttrType()>::Type InFunc) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateSP(InUserObject, InFunc)); \
		return *this; \
	} \
	template <typename FunctorType> \
	WidgetArgsType& AttrName##_Lambda(FunctorType&& InFunctor) \
	{ \
		_##AttrName = TAttribute<AttrType>::CreateLambda(Forward<FunctorType>(InFunctor)); \
		return *this; \
	}

/**
 * An event argument: `.Name(Delegate)`, `.Name(this, &SFoo::Handler, Payload...)` (a shared-pointer object, held
 * weakly), `.Name_Raw(Object, &FFoo::Handler, Payload...)` or `.Name_Lambda([](...){ ... })`.
 */
#define SLATE_EVENT(DelegateName, EventName) \
	DelegateName _##EventName; \
	WidgetArgsType& EventName(const DelegateName& InDelegate) \
	{ \
		_##EventName = InDelegate; \
		return *this; \
	} \
	template <typename UserObjectType, typename MethodType, typename... VarTypes> \
	WidgetArgsType& EventName(const UserObjectType& InUserObject, MethodType InFunc, VarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateSP(InUserObject, InFunc, MoveTemp(Vars)...); \
		return *this; \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& EventName##_Raw(UserClass* InUserObject, MethodType InFunc, VarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateRaw(InUserObject, InFunc, MoveTemp(Vars)...); \
		return *this; \
	} \
	template <typename FunctorType, typename... VarTypes> \
	WidgetArgsType& EventName##_Lambda(FunctorType&& InFunctor, VarTypes... Vars) \
	{ \
		_##EventName = DelegateName::CreateLambda(Forward<FunctorType>(InFunctor), MoveTemp(Vars)...); \
		return *this; \
	}

/** The content handed to a slot argument; Widget is null when the declaration gave none. */
struct FSlateSlotContent
{
	TSharedPtr<SWidget> Widget;
};

/** A named content slot, filled with `.SlotName(SNew(...))`; read as InArgs._SlotName.Widget. */
#define SLATE_NAMED_SLOT(DeclarationType, SlotName) \
	FSlateSlotContent _##SlotName; \
	DeclarationType& SlotName(const TSharedRef<SWidget>& InChild) \
	{ \
		_##SlotName.Widget = InChild; \
		return *this; \
	}

/** The content slot filled with `[ SNew(...) ]` right after the arguments; read as InArgs._SlotName.Widget. */
#define SLATE_DEFAULT_SLOT(DeclarationType, SlotName) \
	SLATE_NAMED_SLOT(DeclarationType, SlotName) \
	DeclarationType& operator[](const TSharedRef<SWidget>& InChild) \
	{ \
		_##SlotName.Widget = InChild; \
		return *this; \
	}

/** Lets a panel's declaration take slots with `+ SlotType()...[ child ]`; they are gathered in InArgs.Slots in order. */
#define SLATE_SUPPORTS_SLOT(SlotType) \
	TArray<SlotType> Slots; \
	WidgetArgsType& operator+(const SlotType& SlotToAdd) \
	{ \
		Slots.Add(SlotToAdd); \
		return *this; \
	}

/**
 * The declaration of one widget under construction, made by SNew and SAssignNew: it allocates the widget, records its
 * class name, exposes it if asked, and runs Construct with the gathered arguments.
 */
template <typename WidgetType>
class TDecl
{
public:
	TDecl(const ANSICHAR* InType, const ANSICHAR* InFile, int32 InLine) : Widget(MakeShared<WidgetType>())
	{
		Widget->SetDebugInfo(InType, InFile, InLine);
	}

	/** Stores the widget in OutVarToInit (TSharedPtr, TSharedRef or TWeakPtr to WidgetType or one of its bases). */
	template <typename PointerType>
	TDecl& Expose(PointerType& OutVarToInit)
	{
		OutVarToInit = Widget;
		return *this;
	}

	/** Runs Construct with InArgs and hands out the constructed widget. */
	TSharedRef<WidgetType> operator<<=(const typename WidgetType::FArguments& InArgs) const
	{
		Widget->Construct(InArgs);
		return Widget;
	}

private:
	TSharedRef<WidgetType> Widget;
};

/** Starts the declaration of a widget of class WidgetType; used through SNew and SAssignNew. */
template <typename WidgetType>
TDecl<WidgetType> MakeTDecl(const ANSICHAR* InType, const ANSICHAR* InFile, int32 InLine)
{
	return TDecl<WidgetType>(InType, InFile, InLine);
}
