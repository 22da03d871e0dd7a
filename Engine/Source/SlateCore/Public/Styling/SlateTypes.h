// Stands for the engine's Styling/SlateTypes.h: the check box state (the widget styles are not modelled).
#pragma once

#include "CoreTypes.h"

/** The state of a check box. */
enum class ECheckBoxState : uint8
{
	Unchecked,
	Checked,
	/** Neither, e.g. when the box stands for several objects that disagree. */
	Undetermined
};

/** "Unchecked", "Checked" or "Undetermined". */
SLATECORE_API const TCHAR* LexToString(ECheckBoxState Value);
