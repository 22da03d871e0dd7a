/*
 * Holds blended curve values by name; either initialiser replaces earlier contents, and a name
 * without a value reads as zero.
 */
#include "Animation/AnimCurveTypes.h"

void FBlendedCurve::InitFrom(const FBoneContainer& RequiredBones)
{
	Elements.Reset();
	bInitialized = true;
}

void FBlendedCurve::InitFrom(const FBlendedCurve& InCurveToInitFrom)
{
	Elements = InCurveToInitFrom.Elements;
	bInitialized = true;
}

float FBlendedCurve::Get(const FName& CurveName) const
{
	const float* Value = Elements.Find(CurveName);
	return Value ? *Value : 0.f;
}
