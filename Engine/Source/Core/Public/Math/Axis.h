// Stands for the engine's Math/Axis.h: names for the three coordinate axes.
#pragma once

namespace EAxis
{
	enum Type
	{
		None,
		X,
		Y,
		Z
	};
} // namespace EAxis
