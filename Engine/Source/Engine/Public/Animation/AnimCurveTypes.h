// Stands for the engine's Animation/AnimCurveTypes.h: FBlendedCurve, the named float curves of an evaluated pose.
#pragma once

#include "CoreMinimal.h"

struct FBoneContainer;

/**
 * Named curve values produced alongside a pose (morph targets, material parameters and the like): one float per
 * curve name, names compared as engine names. Pairs iterate in the order they were first set. A plain value, used by
 * one thread at a time.
 */
struct ENGINE_API FBlendedCurve
{
public:
	/** Prepares the curve for an evaluation with RequiredBones: removes every value. */
	void InitFrom(const FBoneContainer& RequiredBones);
	/** Copies another curve's values. */
	void InitFrom(const FBlendedCurve& InCurveToInitFrom);

	/** Sets the curve's value, adding the curve when it is new. */
	void Set(const FName& CurveName, float Value) { Elements.Add(CurveName, Value); }
	/** The curve's value, or 0 when it is not set. */
	float Get(const FName& CurveName) const;
	/** The curve's value, or null when it is not set. */
	const float* Find(const FName& CurveName) const { return Elements.Find(CurveName); }
	bool Contains(const FName& CurveName) const { return Elements.Contains(CurveName); }
	int32 Num() const { return Elements.Num(); }
	/** Whether InitFrom has prepared the curve. */
	bool IsValid() const { return bInitialized; }
	void Empty() { Elements.Empty(); }

	const TMap<FName, float>& GetElements() const { return Elements; }
	auto begin() const { return Elements.begin(); }
	auto end() const { return Elements.end(); }

private:
	TMap<FName, float> Elements;
	bool bInitialized = false;
};
