// Stands for the engine's Framework/SlateDelegates.h: the delegate types of the widgets' events.
#pragma once

#include "Delegates/Delegate.h"
#include "Input/Reply.h"
#include "Internationalization/Text.h"
#include "Types/SlateEnums.h"

/** A button was clicked; the handler answers whether it consumed the click. */
DECLARE_DELEGATE_RetVal(FReply, FOnClicked);

/** The text of a field changed while the user edits it (before any commit). */
DECLARE_DELEGATE_OneParam(FOnTextChanged, const FText&);

/** The user committed the text of a field, in the way CommitType says. */
DECLARE_DELEGATE_TwoParams(FOnTextCommitted, const FText&, ETextCommit::Type);
