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
 * Blueprint) override the frame operations; the base does nothing with the data. Animation evaluation calls the
 * frame operations on whichever thread evaluates the pose, one evaluation at a time per asset instance.
 */
class LIVELINK_API ULiveLinkRetargetAsset : public UObject
{
	DECLARE_STANDIN_CLASS(ULiveLinkRetargetAsset, UObject)

public:
	explicit ULiveLinkRetargetAsset(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Called once when a retargeter is created from this asset, before any frame operation. Does nothing here. */
	virtual void Initialize();

	/**
	 * One evaluation of a subject: BuildPoseFromFrame, then BuildPoseAndCurvesFromFrame with the same data, as the
	 * animation node does with an animation subject. Either data pointer may be null.
	 */
	virtual void BuildPoseForSubject(float DeltaTime, const FLiveLinkSkeletonStaticData* InSkeletonData,
		const FLiveLinkAnimationFrameData* InFrameData, FCompactPose& OutPose, FBlendedCurve& OutCurve);

	/** Builds OutPose (whose bone container gives the target skeleton) from an animation frame. Does nothing here. */
	virtual void BuildPoseFromFrame(float DeltaTime, const FLiveLinkSkeletonStaticData* InSkeletonData,
		const FLiveLinkAnimationFrameData* InFrameData, FCompactPose& OutPose);

	/** Builds OutPose and OutCurve from a subject's static and frame data of any role. Does nothing here. */
	virtual void BuildPoseAndCurvesFromFrame(float DeltaTime, const FLiveLinkBaseStaticData* InBaseStaticData,
		const FLiveLinkBaseFrameData* InBaseFrameData, FCompactPose& OutPose, FBlendedCurve& OutCurve);

	/** Sets every (curve name, value) pair of CurveMap on OutCurve, in the map's order. */
	void BuildCurveData(const TMap<FName, float>& CurveMap, const FCompactPose& InPose, FBlendedCurve& OutCurve) const;
};
