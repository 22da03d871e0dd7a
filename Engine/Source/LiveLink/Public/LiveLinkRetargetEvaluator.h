// Stands for the engine's AnimNode_LiveLinkPose.h: the animation node that evaluates a retarget asset against a mesh.
#pragma once

#include "CoreMinimal.h"
#include "Animation/AnimCurveTypes.h"
#include "BoneContainer.h"
#include "LiveLinkTypes.h"

class ILiveLinkClient;
class ULiveLinkRetargetAsset;
struct FLiveLinkSkeletonStaticData;
struct FLiveLinkAnimationFrameData;
struct FLiveLinkBaseStaticData;
struct FLiveLinkBaseFrameData;

/** One evaluated pose of the target mesh, indexed by compact bone index, and its curves. */
struct FLiveLinkRetargetResult
{
	/** Each required bone's transform relative to its parent. */
	TArray<FTransform> LocalTransforms;
	/** Each required bone's transform relative to the mesh component. */
	TArray<FTransform> ComponentTransforms;
	FBlendedCurve Curve;
};

/**
 * Evaluates retarget assets against one target skeleton, as the engine's Live Link pose node does: the pose starts
 * as the target's reference pose, the curve starts empty, and the asset's frame hooks fill both inside a mark on the
 * evaluating thread's FMemStack, so the asset's scratch allocations are released when they return. A subject of the
 * animation role goes through BuildPoseFromAnimationData and then BuildPoseAndCurveFromBaseData with the same data;
 * a subject of any other role only through BuildPoseAndCurveFromBaseData, with its own data. Initialize is the
 * caller's to call on a new asset. An evaluator is only read once built: any number of threads may evaluate with
 * it, each with its own asset instance.
 */
class LIVELINK_API FLiveLinkRetargetEvaluator
{
public:
	/** Every bone of TargetSkeleton is evaluated. */
	explicit FLiveLinkRetargetEvaluator(const FReferenceSkeleton& TargetSkeleton);
	/** Only RequiredBones (mesh indices) and their ancestors are evaluated, as at a lower level of detail. */
	FLiveLinkRetargetEvaluator(const FReferenceSkeleton& TargetSkeleton, const TArray<int32>& RequiredBones);

	const FBoneContainer& GetBoneContainer() const { return BoneContainer; }

	/**
	 * Evaluates the latest frame of the enabled subject SubjectName of Client: with the animation role when the
	 * subject has it, otherwise with the basic role. Returns false, leaving OutResult unchanged, when the client has
	 * no such subject or frame.
	 */
	bool EvaluateSubject(ULiveLinkRetargetAsset& Asset, ILiveLinkClient& Client, FLiveLinkSubjectName SubjectName,
		float DeltaTime, FLiveLinkRetargetResult& OutResult) const;

	/** Evaluates an animation subject's data through both hooks; the pointers are passed on as they are. */
	void Evaluate(ULiveLinkRetargetAsset& Asset, const FLiveLinkSkeletonStaticData* InSkeletonData,
		const FLiveLinkAnimationFrameData* InFrameData, float DeltaTime, FLiveLinkRetargetResult& OutResult) const;

	/** Evaluates the data of a subject of another role through BuildPoseAndCurveFromBaseData alone. */
	void EvaluateBaseData(ULiveLinkRetargetAsset& Asset, const FLiveLinkBaseStaticData* InStaticData,
		const FLiveLinkBaseFrameData* InFrameData, float DeltaTime, FLiveLinkRetargetResult& OutResult) const;

private:
	/** Runs BuildHooks(Pose, Curve) on a reference pose and an empty curve, and stores the result. */
	template <typename FBuildHooks>
	void Run(FBuildHooks&& BuildHooks, FLiveLinkRetargetResult& OutResult) const;

	FBoneContainer BoneContainer;
};
