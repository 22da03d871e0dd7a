// Retarget assets evaluated against a target skeleton, from data or from a Live Link client's subject.

#include "LiveLinkClient.h"
#include "LiveLinkRetargetAsset.h"
#include "LiveLinkRetargetEvaluator.h"
#include "Animation/AnimCurveTypes.h"
#include "BonePose.h"
#include "Misc/MemStack.h"
#include "Roles/LiveLinkAnimationRole.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "Roles/LiveLinkBasicRole.h"
#include "UObject/GeneratedCppIncludes.h"

#include <gtest/gtest.h>

/** Sets each streamed bone's local rotation on the mesh bone of that name, and passes the properties on as curves. */
class UTestFollowRetarget : public ULiveLinkRetargetAsset
{
	DECLARE_STANDIN_CLASS(UTestFollowRetarget, ULiveLinkRetargetAsset)

public:
	explicit UTestFollowRetarget(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
	{
	}

	// Names and transforms are paired by position: the first bone name goes with the first
	// transform. The call is logged before the null check, so an evaluation without data still
	// counts as a call to this hook.
	void BuildPoseFromAnimationData(float DeltaTime, const FLiveLinkSkeletonStaticData* InSkeletonData,
		const FLiveLinkAnimationFrameData* InFrameData, FCompactPose& OutPose) override
	{
		Calls.Add(TEXT("Pose"));
		// Taken inside the hook so that a test can compare it with the count outside the
		// evaluation.
		MarksDuringEvaluation = FMemStack::Get().GetNumMarks();
		if (!InSkeletonData || !InFrameData)
		{
			// OutPose is left as it was handed in, which a test relies on to see the reference
			// pose.
			return;
		}
		// Scratch lists live on the evaluating thread's stack, as the engine's retargeters keep them.
		TArray<FCompactPoseBoneIndex, TMemStackAllocator<>> Targets;
		const FBoneContainer& Container = OutPose.GetBoneContainer();
		for (const FName& BoneName : InSkeletonData->GetBoneNames())
		{
			// A streamed name the skeleton lacks, such as Tail, must end up as INDEX_NONE here. It
			// is still added, because skipping it would shift later entries and give bones the
			// wrong transform.
			const int32 MeshIndex = Container.GetPoseBoneIndexForBoneName(BoneName);
			Targets.Add(Container.MakeCompactPoseIndex(FMeshPoseBoneIndex(MeshIndex)));
		}
		// The second bound covers a frame that carries fewer transforms than the static data has
		// names.
		for (int32 Bone = 0; Bone < Targets.Num() && Bone < InFrameData->Transforms.Num(); ++Bone)
		{
			if (Targets[Bone] != INDEX_NONE)
			{
				// Only the rotation is replaced, so the bone keeps its own length and scale. The
				// arm stays 10 cm from the root although the streamed translation is zero.
				OutPose[Targets[Bone]].SetRotation(InFrameData->Transforms[Bone].GetRotation());
			}
		}
	}

	void BuildPoseAndCurveFromBaseData(float DeltaTime, const FLiveLinkBaseStaticData* InBaseStaticData,
		const FLiveLinkBaseFrameData* InBaseFrameData, FCompactPose& OutPose, FBlendedCurve& OutCurve) override
	{
		Calls.Add(TEXT("PoseAndCurves"));
		// Recorded before the counts are compared, so the names that arrived can be checked even
		// when no curve is built. Null static data gives an empty list.
		BasePropertyNames = InBaseStaticData ? InBaseStaticData->PropertyNames : TArray<FName>();
		// Names and values match by index, so differing counts leave OutCurve untouched rather
		// than pairing part of the list.
		if (InBaseStaticData && InBaseFrameData &&
			InBaseStaticData->PropertyNames.Num() == InBaseFrameData->PropertyValues.Num())
		{
			TMap<FName, float> CurveMap;
			for (int32 Index = 0; Index < InBaseStaticData->PropertyNames.Num(); ++Index)
			{
				// A name that occurs twice keeps its last value, since adding an existing key to a
				// TMap replaces the value.
				CurveMap.Add(InBaseStaticData->PropertyNames[Index], InBaseFrameData->PropertyValues[Index]);
			}
			BuildCurveData(CurveMap, OutPose, OutCurve);
		}
	}

	void BuildPoseForSubject(float DeltaTime, const FLiveLinkSkeletonStaticData* InSkeletonData,
		const FLiveLinkAnimationFrameData* InFrameData, FCompactPose& OutPose, FBlendedCurve& OutCurve) override
	{
		// Logged only so that the exact comparisons of Calls fail if this hook is reached.
		Calls.Add(TEXT("Deprecated"));
	}

	// Hook names in call order. Nothing here clears the list, so it grows over all evaluations of
	// the same asset.
	TArray<FString> Calls;
	int32 MarksDuringEvaluation = 0;
	TArray<FName> BasePropertyNames;
};

IMPLEMENT_STANDIN_CLASS(UTestFollowRetarget, ULiveLinkRetargetAsset, "/Script/EngineLiveLinkRetargetTest", CLASS_None)

namespace
{
	// 90 degrees about Z: the sine and cosine of the 45 degree half angle are both 0.70710678.
	const FQuat QuarterTurnAboutZ(0.f, 0.f, 0.70710678f, 0.70710678f);

	/** Root, Arm 10 cm along X, Hand 20 cm further along X. */
	FReferenceSkeleton MakeArm()
	{
		FReferenceSkeleton Skeleton;
		FReferenceSkeletonModifier Modifier(Skeleton);
		// The second argument is the parent's index, so the order of these calls matters: Root
		// becomes 0, Arm 1 and Hand 2.
		Modifier.Add(FName(TEXT("Root")), INDEX_NONE, FTransform::Identity);
		Modifier.Add(FName(TEXT("Arm")), 0, FTransform(FVector(10.f, 0.f, 0.f)));
		Modifier.Add(FName(TEXT("Hand")), 1, FTransform(FVector(20.f, 0.f, 0.f)));
		return Skeleton;
	}

	FLiveLinkStaticDataStruct MakeStaticData()
	{
		FLiveLinkStaticDataStruct Data(FLiveLinkSkeletonStaticData::StaticStruct());
		FLiveLinkSkeletonStaticData* Skeleton = Data.Cast<FLiveLinkSkeletonStaticData>();
		// Arm exists in the skeleton from MakeArm and Tail does not, so one streamed bone finds a
		// target and the other must be skipped.
		Skeleton->SetBoneNames({FName(TEXT("Arm")), FName(TEXT("Tail"))});
		Skeleton->SetBoneParents({INDEX_NONE, 0});
		Skeleton->PropertyNames = {FName(TEXT("Smile")), FName(TEXT("Blink"))};
		return Data;
	}

	FLiveLinkFrameDataStruct MakeFrameData()
	{
		FLiveLinkFrameDataStruct Data(FLiveLinkAnimationFrameData::StaticStruct());
		FLiveLinkAnimationFrameData* Frame = Data.Cast<FLiveLinkAnimationFrameData>();
		// The zero translation differs from the arm's 10 cm offset, so copying it by mistake would
		// show in the result.
		const FTransform Turned(QuarterTurnAboutZ, FVector::ZeroVector);
		Frame->Transforms = {Turned, Turned};
		// Same order as the property names: Smile gets 0.25 and Blink gets 1.
		Frame->PropertyValues = {0.25f, 1.f};
		return Data;
	}
}

// Follows a subject from push to result: both hooks run in order, stack memory is handed back, and
// an unknown subject name makes the evaluation fail.
TEST(LiveLinkRetarget, EvaluatesAClientSubjectInsideAStackMark)
{
	EXPECT_TRUE(ULiveLinkRetargetAsset::StaticClass()->HasAnyClassFlags(CLASS_Abstract));
	EXPECT_EQ(ULiveLinkRetargetAsset::StaticClass()->GetOutermost()->GetName(), TEXT("/Script/LiveLink"));

	FLiveLinkClient Client;
	const FLiveLinkSubjectKey Key(FGuid::NewGuid(), FName(TEXT("Performer")));
	Client.PushSubjectStaticData_AnyThread(Key, ULiveLinkAnimationRole::StaticClass(), MakeStaticData());
	Client.PushSubjectFrameData_AnyThread(Key, MakeFrameData());

	UTestFollowRetarget* Asset = NewObject<UTestFollowRetarget>();
	const FLiveLinkRetargetEvaluator Evaluator(MakeArm());
	// Mark and byte counts are read before the evaluation so that the checks below hold whatever
	// is already on this thread's stack.
	const int32 MarksBefore = FMemStack::Get().GetNumMarks();
	const SIZE_T BytesBefore = FMemStack::Get().GetByteCount();
	FLiveLinkRetargetResult Result;
	ASSERT_TRUE(Evaluator.EvaluateSubject(*Asset, Client, FName(TEXT("Performer")), 0.016f, Result));
	// One extra mark while the hook runs and none afterwards: the scratch list in the hook lives
	// exactly as long as the evaluation.
	EXPECT_EQ(Asset->MarksDuringEvaluation, MarksBefore + 1);
	EXPECT_EQ(FMemStack::Get().GetNumMarks(), MarksBefore);
	EXPECT_EQ(FMemStack::Get().GetByteCount(), BytesBefore);
	EXPECT_EQ(Asset->Calls, (TArray<FString>{TEXT("Pose"), TEXT("PoseAndCurves")}));

	ASSERT_EQ(Result.LocalTransforms.Num(), 3);
	EXPECT_TRUE(Result.LocalTransforms[1].Equals(FTransform(QuarterTurnAboutZ, FVector(10.f, 0.f, 0.f))));
	// The hand was not streamed, so its local transform is still the reference one. Its turn shows
	// up only in component space.
	EXPECT_TRUE(Result.LocalTransforms[2].Equals(FTransform(FVector(20.f, 0.f, 0.f))));
	// A fatal check, because the next line indexes element 2. The expected position is the hand's
	// (20, 0, 0) turned to (0, 20, 0) plus the arm's (10, 0, 0).
	ASSERT_EQ(Result.ComponentTransforms.Num(), 3);
	// The arm's quarter turn swings the hand from +X onto +Y.
	EXPECT_TRUE(Result.ComponentTransforms[2].GetTranslation().Equals(FVector(10.f, 20.f, 0.f), 1e-4f));
	EXPECT_EQ(Result.Curve.Num(), 2);
	EXPECT_EQ(Result.Curve.Get(FName(TEXT("Smile"))), 0.25f);
	EXPECT_EQ(Result.Curve.Get(FName(TEXT("Blink"))), 1.f);

	// A fresh result, so that an empty transform list proves the failed evaluation wrote none.
	FLiveLinkRetargetResult Untouched;
	EXPECT_FALSE(Evaluator.EvaluateSubject(*Asset, Client, FName(TEXT("Nobody")), 0.016f, Untouched));
	EXPECT_EQ(Untouched.LocalTransforms.Num(), 0);
}

TEST(LiveLinkRetarget, EvaluatesDataOnALowerDetailPose)
{
	const FLiveLinkStaticDataStruct StaticData = MakeStaticData();
	const FLiveLinkFrameDataStruct FrameData = MakeFrameData();
	UTestFollowRetarget* Asset = NewObject<UTestFollowRetarget>();

	// Only the arm is evaluated: the pose has two bones and the result follows the compact numbering.
	const FLiveLinkRetargetEvaluator Evaluator(MakeArm(), {1});
	FLiveLinkRetargetResult Result;
	const FLiveLinkSkeletonStaticData* Skeleton = StaticData.Cast<FLiveLinkSkeletonStaticData>();
	Evaluator.Evaluate(*Asset, Skeleton, FrameData.Cast<FLiveLinkAnimationFrameData>(), 0.f, Result);
	// Root is present although only index 1 was asked for, and the hand is gone. Arm therefore has
	// compact index 1.
	ASSERT_EQ(Result.LocalTransforms.Num(), 2);
	EXPECT_TRUE(Result.LocalTransforms[1].GetRotation().Equals(QuarterTurnAboutZ));

	// Without data the pose stays the reference pose and no curve is made.
	Evaluator.Evaluate(*Asset, nullptr, nullptr, 0.f, Result);
	// Result still held the turned arm and two curves from the call above, so this also shows that
	// an evaluation replaces old contents.
	EXPECT_TRUE(Result.LocalTransforms[1].Equals(FTransform(FVector(10.f, 0.f, 0.f))));
	EXPECT_EQ(Result.Curve.Num(), 0);
	EXPECT_TRUE(Result.Curve.IsValid());
}

// With the basic role the skeleton hook must not run at all, while the property still arrives as a
// curve.
TEST(LiveLinkRetarget, ASubjectOfAnotherRoleGoesThroughTheBaseHookAloneWithItsOwnData)
{
	FLiveLinkClient Client;
	const FLiveLinkSubjectKey Key(FGuid::NewGuid(), FName(TEXT("Prop")));
	FLiveLinkStaticDataStruct StaticData(FLiveLinkBaseStaticData::StaticStruct());
	StaticData.GetBaseData()->PropertyNames = {FName(TEXT("Height"))};
	Client.PushSubjectStaticData_AnyThread(Key, ULiveLinkBasicRole::StaticClass(), MoveTemp(StaticData));
	FLiveLinkFrameDataStruct FrameData(FLiveLinkBaseFrameData::StaticStruct());
	FrameData.GetBaseData()->PropertyValues = {1.5f};
	Client.PushSubjectFrameData_AnyThread(Key, MoveTemp(FrameData));

	UTestFollowRetarget* Asset = NewObject<UTestFollowRetarget>();
	const FLiveLinkRetargetEvaluator Evaluator(MakeArm());
	FLiveLinkRetargetResult Result;
	ASSERT_TRUE(Evaluator.EvaluateSubject(*Asset, Client, FName(TEXT("Prop")), 0.016f, Result));
	// No "Pose" entry: the subject has no skeleton data to offer that hook.
	EXPECT_EQ(Asset->Calls, (TArray<FString>{TEXT("PoseAndCurves")}));
	EXPECT_EQ(Asset->BasePropertyNames, (TArray<FName>{FName(TEXT("Height"))}));
	EXPECT_EQ(Result.Curve.Get(FName(TEXT("Height"))), 1.5f);
	EXPECT_TRUE(Result.LocalTransforms[1].Equals(FTransform(FVector(10.f, 0.f, 0.f)))) << "the reference pose";
}
