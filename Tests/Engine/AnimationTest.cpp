// Reference skeletons, bone containers that leave bones out, compact poses and curves.

#include "Animation/AnimCurveTypes.h"
#include "BoneContainer.h"
#include "BonePose.h"
#include "ReferenceSkeleton.h"

#include <gtest/gtest.h>

namespace
{
	FName Name(const TCHAR* Text)
	{
		return FName(Text);
	}

	// Components are X, Y, Z, W: the sine and cosine of 45 degrees, half the angle, give a turn of
	// 90 degrees that takes +X to +Y.
	const FQuat QuarterTurnAboutZ(0.f, 0.f, 0.70710678f, 0.70710678f);

	/**
	 * Mesh indices:   0 Root, 1 Pelvis, 2 Spine, 3 Head, 4 LeftLeg, 5 LeftFoot, 6 RightLeg.
	 * The pelvis is turned a quarter about Z, so its children's offsets turn with it in component space.
	 */
	FReferenceSkeleton MakeSkeleton()
	{
		// A bone's index is its place in the order of the Add calls, and the parent numbers below
		// refer to those places, so inserting or moving a bone means renumbering them and the
		// tables in the tests.
		FReferenceSkeleton Skeleton;
		FReferenceSkeletonModifier Modifier(Skeleton);
		Modifier.Add(Name(TEXT("Root")), INDEX_NONE, FTransform::Identity);
		Modifier.Add(Name(TEXT("Pelvis")), 0, FTransform(QuarterTurnAboutZ, FVector(0.f, 0.f, 100.f)));
		Modifier.Add(Name(TEXT("Spine")), 1, FTransform(FVector(0.f, 0.f, 20.f)));
		Modifier.Add(Name(TEXT("Head")), 2, FTransform(FVector(0.f, 0.f, 30.f)));
		Modifier.Add(Name(TEXT("LeftLeg")), 1, FTransform(FVector(10.f, 0.f, -5.f)));
		Modifier.Add(Name(TEXT("LeftFoot")), 4, FTransform(FVector(0.f, 0.f, -45.f)));
		Modifier.Add(Name(TEXT("RightLeg")), 1, FTransform(FVector(-10.f, 0.f, -5.f)));
		return Skeleton;
	}
}

TEST(ReferenceSkeleton, FindsBonesIgnoringCaseAndAssertsOnBadOrder)
{
	const FReferenceSkeleton Skeleton = MakeSkeleton();
	EXPECT_EQ(Skeleton.GetNum(), 7);
	EXPECT_EQ(Skeleton.FindBoneIndex(Name(TEXT("leftfoot"))), 5);
	EXPECT_EQ(Skeleton.FindBoneIndex(Name(TEXT("Tail"))), INDEX_NONE);
	EXPECT_EQ(Skeleton.FindBoneIndex(NAME_None), INDEX_NONE);
	EXPECT_EQ(Skeleton.GetParentIndex(5), 4);
	EXPECT_EQ(Skeleton.GetParentIndex(0), INDEX_NONE);
	EXPECT_TRUE(Skeleton.GetRefBonePose()[4].Equals(FTransform(FVector(10.f, 0.f, -5.f))));

	// Each EXPECT_DEATH runs its statement in a child process, so Copy still has seven bones for
	// the next one. Parent 7 would be the new bone's own index, which is why it fails the order
	// check; HEAD clashes with Head because names ignore case.
	FReferenceSkeleton Copy = Skeleton;
	FReferenceSkeletonModifier Modifier(Copy);
	EXPECT_DEATH(Modifier.Add(Name(TEXT("Tail")), 7, FTransform::Identity), "parents must come before");
	EXPECT_DEATH(Modifier.Add(Name(TEXT("SecondRoot")), INDEX_NONE, FTransform::Identity), "only bone 0 is a root");
	EXPECT_DEATH(Modifier.Add(Name(TEXT("HEAD")), 2, FTransform::Identity), "already in the reference skeleton");
}

// Without a list of required bones nothing is left out, so compact and mesh indices are equal.
TEST(BoneContainer, AllBonesShareTheMeshNumbering)
{
	const FBoneContainer Container(MakeSkeleton());
	ASSERT_EQ(Container.GetNumBones(), 7);
	for (int32 Index = 0; Index < 7; ++Index)
	{
		EXPECT_EQ(Container.MakeCompactPoseIndex(FMeshPoseBoneIndex(Index)).GetInt(), Index);
		EXPECT_EQ(
			Container.GetParentBoneIndex(FCompactPoseBoneIndex(Index)).GetInt(), Container.GetParentBoneIndex(Index));
	}
}

TEST(BoneContainer, LookupsWhenThePoseLeavesBonesOut)
{
	// Only the left foot and the spine are asked for; their ancestors come along, the head and right leg stay out.
	const FBoneContainer Container(MakeSkeleton(), {5, 2, 5});
	// Bone 5 brings in 4, 1 and 0, and bone 2 brings in 1 and 0. The repeated 5 and the order of
	// the request leave no trace: the result is sorted by mesh index, so mesh bone 4 becomes
	// compact bone 3 and mesh bone 5 becomes compact bone 4.
	ASSERT_EQ(Container.GetNumBones(), 5);
	EXPECT_EQ(Container.GetBoneIndicesArray(), (TArray<int32>{0, 1, 2, 4, 5}));

	// Each row gives a bone in both numberings. A bone left out of the pose keeps its mesh index
	// and mesh parent, as Head does with 3 and 2, but has no compact ones.
	struct FCase
	{
		const TCHAR* Bone;
		int32 Mesh;
		int32 MeshParent;
		int32 Compact;
		int32 CompactParent;
	};
	const FCase Cases[] = {
		{TEXT("Root"), 0, INDEX_NONE, 0, INDEX_NONE},
		{TEXT("Pelvis"), 1, 0, 1, 0},
		{TEXT("Spine"), 2, 1, 2, 1},
		{TEXT("Head"), 3, 2, INDEX_NONE, INDEX_NONE},
		{TEXT("LeftLeg"), 4, 1, 3, 1},
		{TEXT("LeftFoot"), 5, 4, 4, 3},
		{TEXT("RightLeg"), 6, 1, INDEX_NONE, INDEX_NONE},
		{TEXT("Tail"), INDEX_NONE, INDEX_NONE, INDEX_NONE, INDEX_NONE},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Bone);
		// The result feeds the lookups below even when it is INDEX_NONE, so the Tail row checks
		// that a miss is passed on through every step.
		const int32 Mesh = Container.GetPoseBoneIndexForBoneName(Name(Case.Bone));
		EXPECT_EQ(Mesh, Case.Mesh);
		EXPECT_EQ(Container.GetParentBoneIndex(Mesh), Case.MeshParent);
		const FCompactPoseBoneIndex Compact = Container.MakeCompactPoseIndex(FMeshPoseBoneIndex(Mesh));
		EXPECT_TRUE(Compact == Case.Compact);
		EXPECT_EQ(Compact.IsValid(), Case.Compact != INDEX_NONE);
		EXPECT_TRUE(Container.GetParentBoneIndex(Compact) == Case.CompactParent);
		if (Compact != INDEX_NONE)
		{
			EXPECT_EQ(Container.MakeMeshPoseIndex(Compact).GetInt(), Case.Mesh);
			// The reference pose is stored by mesh index, so a container that used the compact
			// index directly would return the wrong bone from compact 3 on.
			EXPECT_TRUE(Container.GetRefPoseTransform(Compact).Equals(MakeSkeleton().GetRefBonePose()[Mesh]));
		}
	}

	// Out-of-range indices are misses too, never out-of-bounds reads.
	EXPECT_EQ(Container.GetParentBoneIndex(7), INDEX_NONE);
	EXPECT_EQ(Container.GetParentBoneIndex(-1), INDEX_NONE);
	EXPECT_EQ(Container.MakeCompactPoseIndex(FMeshPoseBoneIndex(99)).GetInt(), INDEX_NONE);
	// The pose has five bones, so compact index 5 is the first one past the end, although 5 is a
	// valid mesh index.
	EXPECT_EQ(Container.GetParentBoneIndex(FCompactPoseBoneIndex(5)).GetInt(), INDEX_NONE);
	EXPECT_TRUE(FCompactPoseBoneIndex(0).IsRootBone());
	EXPECT_FALSE(FCompactPoseBoneIndex(INDEX_NONE).IsValid());
}

TEST(CompactPose, ResetToRefPoseAndComponentSpace)
{
	const FBoneContainer Container(MakeSkeleton(), {5, 2});
	FCompactPose Pose;
	Pose.SetBoneContainer(&Container);
	ASSERT_EQ(Pose.GetNumBones(), 5);
	for (FCompactPoseBoneIndex Bone(0); Bone < Pose.GetNumBones(); ++Bone)
	{
		// This transform differs from every reference transform, so a reset that skipped a bone
		// would show.
		Pose[Bone] = FTransform(FVector(1.f, 2.f, 3.f));
	}
	Pose.ResetToRefPose();
	for (FCompactPoseBoneIndex Bone(0); Bone < Pose.GetNumBones(); ++Bone)
	{
		EXPECT_TRUE(Pose[Bone].Equals(Pose.GetRefPose(Bone))) << Bone.GetInt();
	}
	// Compact bone 3 is LeftLeg. The literal offset also catches a reference pose that is
	// consistently misnumbered, which the comparison in the loop cannot.
	EXPECT_TRUE(Pose[FCompactPoseBoneIndex(3)].Equals(FTransform(FVector(10.f, 0.f, -5.f))));
	EXPECT_TRUE(Pose.GetParentBoneIndex(FCompactPoseBoneIndex(4)) == 3);
	EXPECT_TRUE(Pose.IsValidIndex(FCompactPoseBoneIndex(4)));
	EXPECT_FALSE(Pose.IsValidIndex(FCompactPoseBoneIndex(5)));

	FCSPose<FCompactPose> ComponentPose;
	ComponentPose.InitPose(Pose);
	// The pelvis's quarter turn carries the leg's +X offset onto +Y.
	const FTransform& LeftFoot = ComponentPose.GetComponentSpaceTransform(FCompactPoseBoneIndex(4));
	// The height adds up along the chain: 100 for the pelvis, -5 for the leg and -45 for the foot
	// give 50.
	EXPECT_TRUE(LeftFoot.GetTranslation().Equals(FVector(0.f, 10.f, 50.f), 1e-4f));
	EXPECT_TRUE(LeftFoot.GetRotation().Equals(QuarterTurnAboutZ, 1e-6f));
	const FTransform& Spine = ComponentPose.GetComponentSpaceTransform(FCompactPoseBoneIndex(2));
	EXPECT_TRUE(Spine.GetTranslation().Equals(FVector(0.f, 0.f, 120.f), 1e-4f));
}

TEST(BlendedCurve, SetGetAndInit)
{
	const FBoneContainer Container(MakeSkeleton());
	FBlendedCurve Curve;
	EXPECT_FALSE(Curve.IsValid());
	Curve.Set(Name(TEXT("Smile")), 0.5f);
	// Initialising from a container drops what was set before, so the 0.5 is gone and the count is
	// 0.
	Curve.InitFrom(Container);
	EXPECT_TRUE(Curve.IsValid());
	EXPECT_EQ(Curve.Num(), 0);

	Curve.Set(Name(TEXT("Smile")), 0.25f);
	Curve.Set(Name(TEXT("Blink")), 1.f);
	Curve.Set(Name(TEXT("smile")), 0.75f);
	EXPECT_EQ(Curve.Num(), 2);
	EXPECT_EQ(Curve.Get(Name(TEXT("SMILE"))), 0.75f);
	EXPECT_EQ(Curve.Get(Name(TEXT("Frown"))), 0.f);
	// Get gives 0 for a missing curve as well as for one set to 0; Find tells the two apart by
	// returning null.
	EXPECT_EQ(Curve.Find(Name(TEXT("Frown"))), nullptr);

	TArray<FName> Order;
	for (const auto& Pair : Curve)
	{
		Order.Add(Pair.Key);
	}
	// Setting smile again replaced the value in place, so the order is that of the first
	// insertion.
	EXPECT_EQ(Order, (TArray<FName>{Name(TEXT("Smile")), Name(TEXT("Blink"))}));

	FBlendedCurve Copy;
	// Unlike the overload that takes a container, this one carries the values over.
	Copy.InitFrom(Curve);
	EXPECT_EQ(Copy.Get(Name(TEXT("Blink"))), 1.f);
}
