// Stands for the engine's Types/SlateEnums.h: enumerations shared by the widgets.
#pragma once

#include "CoreTypes.h"

/** How a text field's text was committed. */
namespace ETextCommit
{
	enum Type
	{
		/** Committed without a dedicated key, for example when the field lost focus. */
		Default = 0,
		/** The user pressed Enter. */
		OnEnter = 1,
		/** The user moved the focus away, for example with Tab. */
		OnUserMovedFocus = 2,
		/** The text was cleared, for example with Escape. */
		OnCleared = 3
	};
}

/** Horizontal placement of a slot's content; Fill stretches it over the slot's width. */
enum EHorizontalAlignment
{
	HAlign_Fill = 0,
	HAlign_Left,
	HAlign_Center,
	HAlign_Right
};

/** Vertical placement of a slot's content; Fill stretches it over the slot's height. */
enum EVerticalAlignment
{
	VAlign_Fill = 0,
	VAlign_Top,
	VAlign_Center,
	VAlign_Bottom
};

/** Direction in which a panel lays out its slots. */
enum EOrientation
{
	Orient_Horizontal,
	Orient_Vertical
};

/** The enumerator's name without its prefix, e.g. "OnEnter", "Right", "Top". */
SLATECORE_API const TCHAR* LexToString(ETextCommit::Type Value);
SLATECORE_API const TCHAR* LexToString(EHorizontalAlignment Value);
SLATECORE_API const TCHAR* LexToString(EVerticalAlignment Value);
