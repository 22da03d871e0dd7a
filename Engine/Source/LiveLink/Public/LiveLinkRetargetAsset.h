// Stands for the engine's LiveLinkRetargetAsset.h: the base of assets that apply Live Link subjects to a mesh pose.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/UObjectGlobals.h"

struct FLiveLinkBaseStaticData;
struct FLiveLinkBaseFrameData;
struct FLiveLinkSkeletonStaticData;
struct FLiveLinkAnimationFrameData;
struct FCompactPose;
struct FBlendedCurve;

/**
 * Turns a Live Link subject's frames into a pose and curves of a skeletal mesh. Derived classes (native or
 * Blueprint) override the two frame hooks; the base does nothing with the data. Animation evaluation calls the hooks
 * on whichever thread evaluates the pose, one evaluation at a time per asset instance: for a subject of the
 * animation role BuildPoseFromAnimationData and then BuildPoseAndCurveFromBaseData with the same data, for a subject
 * of any other role only BuildPoseAndCurveFromBaseData, with that role's own data.
 */
class LIVELINK_API ULiveLinkRetargetAsset : public UObject
{
	DECLARE_STANDIN_CLASS(ULiveLinkRetargetAsset, UObject)

public:
	explicit ULiveLinkRetargetAsset(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Called once when a retargeter is created from this asset, before any frame hook. Does nothing here. */
	virtual void Initialize();

	/** Deprecated: the evaluation calls the two hooks below instead, never this. Does nothing here. */
	virtual void BuildPoseForSubject(float DeltaTime, const FLiveLinkSkeletonStaticData* InSkeletonData,
		const FLiveLinkAnimationFrameData* InFrameData, FCompactPose& OutPose, FBlendedCurve& OutCurve);

	/**
	 * Builds OutPose (whose bone container gives the target skeleton) from an animation subject's data, which is
	 * never null when the evaluation calls it. Does nothing here.
	 */
	virtual void BuildPoseFromAnimationData(float DeltaTime, const FLiveLinkSkeletonStaticData* InSkeletonData,
		const FLiveLinkAnimationFrameData* InFrameData, FCompactPose& OutPose);

	/**
	 * Builds OutPose and OutCurve from a subject's static and frame data of any role: the data objects are exactly
	 * of the subject role's types, so only an animation subject's are skeleton and animation data. Does nothing here.
	 */
	virtual void BuildPoseAndCurveFromBaseData(float DeltaTime, const FLiveLinkBaseStaticData* InBaseStaticData,
		const FLiveLinkBaseFrameData* InBaseFrameData, FCompactPose& OutPose, FBlendedCurve& OutCurve);

	/** Sets every (curve name, value) pair of CurveMap on OutCurve, in the map's order. */
	void BuildCurveData(const TMap<FName, float>& CurveMap, const FCompactPose& InPose, FBlendedCurve& OutCurve) const;
};
