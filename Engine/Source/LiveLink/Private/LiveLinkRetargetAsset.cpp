/*
 * Supplies the base retarget asset, whose hooks have empty bodies, so a class that overrides none
 * of them leaves the pose and curve as the caller passed them. Only BuildCurveData does work here:
 * it writes named values to a curve.
 */
#include "LiveLinkRetargetAsset.h"

#include "Animation/AnimCurveTypes.h"
#include "BonePose.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_STANDIN_CLASS(ULiveLinkRetargetAsset, UObject, "/Script/LiveLink", CLASS_Abstract)

ULiveLinkRetargetAsset::ULiveLinkRetargetAsset(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
}

void ULiveLinkRetargetAsset::Initialize()
{
}

void ULiveLinkRetargetAsset::BuildPoseForSubject(float DeltaTime, const FLiveLinkSkeletonStaticData* InSkeletonData,
	const FLiveLinkAnimationFrameData* InFrameData, FCompactPose& OutPose, FBlendedCurve& OutCurve)
{
}

void ULiveLinkRetargetAsset::BuildPoseFromAnimationData(float DeltaTime,
	const FLiveLinkSkeletonStaticData* InSkeletonData, const FLiveLinkAnimationFrameData* InFrameData,
	FCompactPose& OutPose)
{
}

void ULiveLinkRetargetAsset::BuildPoseAndCurveFromBaseData(float DeltaTime,
	const FLiveLinkBaseStaticData* InBaseStaticData, const FLiveLinkBaseFrameData* InBaseFrameData,
	FCompactPose& OutPose, FBlendedCurve& OutCurve)
{
}

void ULiveLinkRetargetAsset::BuildCurveData(
	const TMap<FName, float>& CurveMap, const FCompactPose& InPose, FBlendedCurve& OutCurve) const
{
	// Names missing from CurveMap are not touched, so an empty map leaves OutCurve as it was.
	// InPose is not read.
	for (const TPair<FName, float>& Pair : CurveMap)
	{
		OutCurve.Set(Pair.Key, Pair.Value);
	}
}
