// Stands for the engine's Input/Reply.h: FReply, a widget's answer to an input event.
#pragma once

#include "CoreTypes.h"

/** Tells the caller of an event handler whether the handler consumed the event. */
class FReply
{
public:
	/** The event was consumed: it goes no further. */
	static FReply Handled() { return FReply(true); }

	/** The event was not consumed: the caller may offer it to other widgets. */
	static FReply Unhandled() { return FReply(false); }

	bool IsEventHandled() const { return bIsHandled; }

private:
	explicit FReply(bool bInIsHandled) : bIsHandled(bInIsHandled)
	{
	}

	bool bIsHandled;
};
