#include "LiveLinkRetargetEvaluator.h"

#include "BonePose.h"
#include "ILiveLinkClient.h"
#include "LiveLinkRetargetAsset.h"
#include "Misc/MemStack.h"
#include "Roles/LiveLinkAnimationRole.h"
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
	if (!Client.EvaluateFrame_AnyThread(SubjectName, ULiveLinkAnimationRole::StaticClass(), SubjectFrame))
	{
		return false;
	}
	Evaluate(Asset, SubjectFrame.StaticData.Cast<FLiveLinkSkeletonStaticData>(),
		SubjectFrame.FrameData.Cast<FLiveLinkAnimationFrameData>(), DeltaTime, OutResult);
	return true;
}

void FLiveLinkRetargetEvaluator::Evaluate(ULiveLinkRetargetAsset& Asset,
	const FLiveLinkSkeletonStaticData* InSkeletonData, const FLiveLinkAnimationFrameData* InFrameData, float DeltaTime,
	FLiveLinkRetargetResult& OutResult) const
{
	FMemMark Mark(FMemStack::Get());
	FCompactPose Pose;
	Pose.SetBoneContainer(&BoneContainer);
	Pose.ResetToRefPose();
	FBlendedCurve Curve;
	Curve.InitFrom(BoneContainer);

	Asset.BuildPoseForSubject(DeltaTime, InSkeletonData, InFrameData, Pose, Curve);

	FCSPose<FCompactPose> ComponentPose;
	ComponentPose.InitPose(Pose);
	OutResult.LocalTransforms = Pose.GetBones();
	OutResult.ComponentTransforms = ComponentPose.GetTransforms();
	OutResult.Curve = MoveTemp(Curve);
}
