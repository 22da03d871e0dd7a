// Stands for the engine's Layout/Margin.h: FMargin.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

/** Space around a slot's content, in Slate units, one value per side. */
struct FMargin
{
	float Left = 0.f;
	float Top = 0.f;
	float Right = 0.f;
	float Bottom = 0.f;

	/** No space on any side. */
	FMargin() = default;

	/** The same space on every side. */
	FMargin(float UniformMargin) : Left(UniformMargin), Top(UniformMargin), Right(UniformMargin), Bottom(UniformMargin)
	{
	}

	/** Horizontal on the left and right, Vertical on the top and bottom. */
	FMargin(float Horizontal, float Vertical) : Left(Horizontal), Top(Vertical), Right(Horizontal), Bottom(Vertical)
	{
	}

	FMargin(float InLeft, float InTop, float InRight, float InBottom)
		: Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom)
	{
	}

	bool operator==(const FMargin& Other) const
	{
		return Left == Other.Left && Top == Other.Top && Right == Other.Right && Bottom == Other.Bottom;
	}
	bool operator!=(const FMargin& Other) const { return !(*this == Other); }
};

/** "4" when all sides are equal, otherwise "Left,Top,Right,Bottom", e.g. "4,2,4,2". */
SLATECORE_API FString LexToString(const FMargin& Margin);
