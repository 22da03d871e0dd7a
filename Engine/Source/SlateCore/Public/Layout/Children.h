// Stands for the engine's Layout/Children.h: FSimpleSlot, the single content slot of a compound widget.
#pragma once

#include "Layout/SlotBase.h"

/** A slot for exactly one child, with alignment and padding. */
class SLATECORE_API FSimpleSlot : public TSlotBase<FSimpleSlot>
{
};
