// Stands for the engine's Internationalization/Internationalization.h: the text macros.
#pragma once

#include "Internationalization/Text.h"
