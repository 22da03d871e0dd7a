// Stands for the engine's Templates/Function.h: type-erased callables.
#pragma once

#include <functional>

template <typename FuncType>
using TFunction = std::function<FuncType>;
