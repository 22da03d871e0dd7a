/*
 * Turns a subject's data into local and component transforms plus curves. EvaluateSubject picks
 * the role and passes the data to Evaluate or EvaluateBaseData. Both wrap their asset hooks in a
 * lambda for Run, which prepares the pose and curve, calls the lambda and stores the result.
 */
#include "LiveLinkRetargetEvaluator.h"

#include "BonePose.h"
#include "ILiveLinkClient.h"
#include "LiveLinkRetargetAsset.h"
#include "Misc/MemStack.h"
#include "Roles/LiveLinkAnimationRole.h"
#include "Roles/LiveLinkBasicRole.h"
#include "Roles/LiveLinkAnimationTypes.h"

FLiveLinkRetargetEvaluator::FLiveLinkRetargetEvaluator(const FReferenceSkeleton& TargetSkeleton)
	: BoneContainer(TargetSkeleton)
{
}

FLiveLinkRetargetEvaluator::FLiveLinkRetargetEvaluator(
	const FReferenceSkeleton& TargetSkeleton, const TArray<int32>& RequiredBones)
	: BoneContainer(TargetSkeleton, RequiredBones)
{
}

bool FLiveLinkRetargetEvaluator::EvaluateSubject(ULiveLinkRetargetAsset& Asset, ILiveLinkClient& Client,
	FLiveLinkSubjectName SubjectName, float DeltaTime, FLiveLinkRetargetResult& OutResult) const
{
	FLiveLinkSubjectFrameData SubjectFrame;
	// The animation role must be tried first: this branch returns, so a subject that answers here
	// never reaches the basic role request below.
	if (Client.EvaluateFrame_AnyThread(SubjectName, ULiveLinkAnimationRole::StaticClass(), SubjectFrame))
	{
		const FLiveLinkSkeletonStaticData* SkeletonData = SubjectFrame.StaticData.Cast<FLiveLinkSkeletonStaticData>();
		const FLiveLinkAnimationFrameData* FrameData = SubjectFrame.FrameData.Cast<FLiveLinkAnimationFrameData>();
		check(SkeletonData != nullptr && FrameData != nullptr);
		Evaluate(Asset, SkeletonData, FrameData, DeltaTime, OutResult);
		return true;
	}
	if (Client.EvaluateFrame_AnyThread(SubjectName, ULiveLinkBasicRole::StaticClass(), SubjectFrame))
	{
		EvaluateBaseData(Asset, SubjectFrame.StaticData.GetBaseData(), SubjectFrame.FrameData.GetBaseData(), DeltaTime,
			OutResult);
		return true;
	}
	return false;
}

template <typename FBuildHooks>
void FLiveLinkRetargetEvaluator::Run(FBuildHooks&& BuildHooks, FLiveLinkRetargetResult& OutResult) const
{
	// Declared before the pose and curve so that it is destroyed after them; stack memory taken by
	// the hooks is released only once those locals are gone.
	FMemMark Mark(FMemStack::Get());
	FCompactPose Pose;
	Pose.SetBoneContainer(&BoneContainer);
	Pose.ResetToRefPose();
	FBlendedCurve Curve;
	Curve.InitFrom(BoneContainer);

	BuildHooks(Pose, Curve);

	// Built after the hooks have run, so the component transforms include their changes to the
	// local pose.
	FCSPose<FCompactPose> ComponentPose;
	ComponentPose.InitPose(Pose);
	OutResult.LocalTransforms = Pose.GetBones();
	OutResult.ComponentTransforms = ComponentPose.GetTransforms();
	// OutResult is written only after the hooks return, and Curve can be moved because nothing
	// reads it afterwards.
	OutResult.Curve = MoveTemp(Curve);
}

void FLiveLinkRetargetEvaluator::Evaluate(ULiveLinkRetargetAsset& Asset,
	const FLiveLinkSkeletonStaticData* InSkeletonData, const FLiveLinkAnimationFrameData* InFrameData, float DeltaTime,
	FLiveLinkRetargetResult& OutResult) const
{
	Run(
		[&](FCompactPose& Pose, FBlendedCurve& Curve) {
			Asset.BuildPoseFromAnimationData(DeltaTime, InSkeletonData, InFrameData, Pose);
			// Receives the pose the first hook has already written, so this hook can refine or
			// overwrite it.
			Asset.BuildPoseAndCurveFromBaseData(DeltaTime, InSkeletonData, InFrameData, Pose, Curve);
		},
		OutResult);
}

void FLiveLinkRetargetEvaluator::EvaluateBaseData(ULiveLinkRetargetAsset& Asset,
	const FLiveLinkBaseStaticData* InStaticData, const FLiveLinkBaseFrameData* InFrameData, float DeltaTime,
	FLiveLinkRetargetResult& OutResult) const
{
	Run([&](FCompactPose& Pose, FBlendedCurve& Curve) {
		Asset.BuildPoseAndCurveFromBaseData(DeltaTime, InStaticData, InFrameData, Pose, Curve);
	},
		OutResult);
}
