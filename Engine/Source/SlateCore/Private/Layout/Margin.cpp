/*
 * Writes a margin as text, shortened to one number when all four sides compare exactly equal.
 */
#include "Layout/Margin.h"

FString LexToString(const FMargin& Margin)
{
	if (Margin.Left == Margin.Top && Margin.Left == Margin.Right && Margin.Left == Margin.Bottom)
	{
		return FString::Printf(TEXT("%g"), Margin.Left);
	}
	return FString::Printf(TEXT("%g,%g,%g,%g"), Margin.Left, Margin.Top, Margin.Right, Margin.Bottom);
}
