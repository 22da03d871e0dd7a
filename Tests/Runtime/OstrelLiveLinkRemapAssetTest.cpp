// The remap asset: pose building against hand-made and real skeletons, curves, name caches and Blueprint overrides.

#include "OstrelLiveLinkRemapAsset.h"

#include "Animation/AnimCurveTypes.h"
#include "BoneContainer.h"
#include "BoneLists.h"
#include "BonePose.h"
#include "Engine/Blueprint.h"
#include "GltfSkeletonLoader.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "LiveLinkRetargetEvaluator.h"
#include "MorvaneHelper.h"
#include "Misc/MemStack.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

/** Opens the asset's protected fields to the tests, through pointers to members. */
struct FRemapAssetFields : public UOstrelLiveLinkRemapAsset
{
	using UOstrelLiveLinkRemapAsset::BoneNameCache;
	using UOstrelLiveLinkRemapAsset::CurveNameCache;
	using UOstrelLiveLinkRemapAsset::BlueprintCompiledHandle;
	using UOstrelLiveLinkRemapAsset::bHaveInit;
	using UOstrelLiveLinkRemapAsset::WorldRotations;
	using UOstrelLiveLinkRemapAsset::WorldPositions;
	using UOstrelLiveLinkRemapAsset::HipsParentsTransform;
};

/** A native subclass, as users derive one, that counts the poses it builds and otherwise builds them as its base. */
class UCountingRemapAsset : public UOstrelLiveLinkRemapAsset
{
	DECLARE_STANDIN_CLASS(UCountingRemapAsset, UOstrelLiveLinkRemapAsset)

public:
	explicit UCountingRemapAsset(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
	{
	}

	// Counts the call and hands every argument on unchanged, so a pose built here should equal one
	// from the plain asset. The last test relies on that to tell a doubled or skipped call from a
	// changed result.
	void BuildPoseFromFrame(float DeltaTime, const FLiveLinkSkeletonStaticData* InSkeletonData,
		const FLiveLinkAnimationFrameData* InFrameData, FCompactPose& OutPose) override
	{
		++PosesBuilt;
		Super::BuildPoseFromFrame(DeltaTime, InSkeletonData, InFrameData, OutPose);
	}

	// Runs for the life of the object and is not reset between evaluations, so tests compare it
	// with a running total.
	int32 PosesBuilt = 0;
};

IMPLEMENT_STANDIN_CLASS(UCountingRemapAsset, UOstrelLiveLinkRemapAsset, "/Script/RuntimeOstrelLiveLinkRemapAssetTest", CLASS_None)

namespace
{
	// A using-declaration does not move a member: &FRemapAssetFields::bHaveInit still has the type
	// "pointer to member of UOstrelLiveLinkRemapAsset". That is why it applies to a plain asset
	// pointer without a cast to FRemapAssetFields. The result refers to the live field, so copy it
	// when a later evaluation must be compared with the earlier state.
	template <typename T>
	const T& Field(const UOstrelLiveLinkRemapAsset* Asset, T UOstrelLiveLinkRemapAsset::*Member)
	{
		return Asset->*Member;
	}

	// The axis may have any length but must not be zero, as it is normalised first. The angle is
	// in degrees.
	FQuat Turn(const FVector& Axis, float Degrees)
	{
		return FQuat(Axis.GetSafeNormal(), FMath::DegreesToRadians(Degrees));
	}

	// One bone of a hand-made skeleton. Parent is the position of another row in the same list, or
	// INDEX_NONE for the root, and Local is relative to that parent.
	struct FBoneRow
	{
		const TCHAR* Name;
		int32 Parent;
		FTransform Local;
	};

	// A row's position in the list becomes its bone index, so parents must be listed before their
	// children.
	FReferenceSkeleton MakeSkeleton(std::initializer_list<FBoneRow> Rows)
	{
		FReferenceSkeleton Skeleton;
		FReferenceSkeletonModifier Modifier(Skeleton);
		for (const FBoneRow& Row : Rows)
		{
			Modifier.Add(FName(Row.Name), Row.Parent, Row.Local);
		}
		return Skeleton;
	}

	/** A small body whose reference pose is turned at every joint, so that mixing up orientations shows. */
	FReferenceSkeleton MakeBody()
	{
		// Tests address these bones by number: Root 0, Prop 1, Hips 2, Spine 3, Head 4, LeftUpLeg
		// 5. Prop stands ahead of the hips on a branch of its own, so a pose without it moves the
		// hips from mesh index 2 to compact index 1. Reordering the rows means updating those
		// literals too.
		return MakeSkeleton({
			{TEXT("Root"), INDEX_NONE, FTransform(Turn(FVector(0.f, 0.f, 1.f), 30.f), FVector(1.f, 2.f, 3.f))},
			{TEXT("Prop"), 0, FTransform(Turn(FVector(1.f, 1.f, 0.f), 75.f), FVector(40.f, 0.f, 0.f))},
			{TEXT("Hips"), 0, FTransform(Turn(FVector(1.f, 0.f, 0.f), 20.f), FVector(0.f, 5.f, 90.f))},
			{TEXT("Spine"), 2, FTransform(Turn(FVector(0.f, 1.f, 0.f), 40.f), FVector(0.f, 0.f, 10.f))},
			{TEXT("Head"), 3, FTransform(Turn(FVector(1.f, 2.f, 3.f), -50.f), FVector(0.f, 2.f, 25.f))},
			{TEXT("LeftUpLeg"), 2, FTransform(Turn(FVector(1.f, 0.f, 0.f), 170.f), FVector(10.f, 0.f, -5.f))},
		});
	}

	/** A stream subject: bone names and one frame, every bone at identity until set. */
	struct FSubject
	{
		FLiveLinkSkeletonStaticData StaticData;
		FLiveLinkAnimationFrameData FrameData;

		// Keeps one transform per bone name, matched by index. Tests that replace a rotation or
		// position afterwards rely on that pairing.
		explicit FSubject(const TArray<FName>& Names)
		{
			StaticData.SetBoneNames(Names);
			FrameData.Transforms.Init(FTransform::Identity, Names.Num());
		}
		FSubject(std::initializer_list<const TCHAR*> Names)
		{
			for (const TCHAR* Name : Names)
			{
				StaticData.BoneNames.Add(FName(Name));
			}
			FrameData.Transforms.Init(FTransform::Identity, StaticData.BoneNames.Num());
		}

		/** Every bone a rotation as the stream sends them (three Euler angles), the hips' first bone a position. */
		void Randomise(std::mt19937& Random)
		{
			// Every transform gets a random translation, not just that of the hips. A translation
			// wrongly taken from another bone therefore shows up as a position error, since
			// ExpectPose reads the stream position of the hips alone.
			std::uniform_real_distribution<float> Angle(-180.f, 180.f);
			std::uniform_real_distribution<float> Position(-150.f, 150.f);
			for (FTransform& Transform : FrameData.Transforms)
			{
				// The draws are function arguments, whose evaluation order the language leaves
				// open, so one seed may give different poses under different compilers. No test
				// depends on the exact values, because expectations are computed from the same
				// subject after this call.
				Transform = FTransform(FMorvaneHelper::GetQuaternion(Angle(Random), Angle(Random), Angle(Random)),
					FVector(Position(Random), Position(Random), Position(Random)));
			}
		}
	};

	// The asset is passed non-const because evaluating it fills its name caches and reference
	// state. Repeated calls on one asset therefore test reuse of that state, while a fresh asset
	// tests initialisation. The delta time is zero throughout.
	FLiveLinkRetargetResult Evaluate(UOstrelLiveLinkRemapAsset* Asset, const FLiveLinkRetargetEvaluator& Evaluator,
		const FSubject& Subject)
	{
		FLiveLinkRetargetResult Result;
		Evaluator.Evaluate(*Asset, &Subject.StaticData, &Subject.FrameData, 0.f, Result);
		return Result;
	}

	// Double-precision quaternions and vectors for the expected poses, apart from the engine's single-precision math.
	struct FVectorD
	{
		double X = 0.0;
		double Y = 0.0;
		double Z = 0.0;
	};

	FVectorD Cross(const FVectorD& A, const FVectorD& B)
	{
		return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
	}

	// Holds X, Y, Z, W in the order From and the brace initialisers use, and defaults to the
	// identity rotation. ExpectPose relies on that default for bones that have no parent.
	struct FQuatD
	{
		double X = 0.0;
		double Y = 0.0;
		double Z = 0.0;
		double W = 1.0;

		static FQuatD From(const FQuat& Q) { return {Q.X, Q.Y, Q.Z, Q.W}; }

		/** Hamilton product: rotates by B first, then by this. */
		FQuatD operator*(const FQuatD& B) const
		{
			return {W * B.X + X * B.W + Y * B.Z - Z * B.Y, W * B.Y - X * B.Z + Y * B.W + Z * B.X,
				W * B.Z + X * B.Y - Y * B.X + Z * B.W, W * B.W - X * B.X - Y * B.Y - Z * B.Z};
		}

		// Computes V + W*T2 + Axis x T2 with T2 = 2 * (Axis x V), which is valid for unit
		// quaternions only. For 90 degrees about Z, Z = W = 0.7071. Turning (1, 0, 0) gives T2 =
		// (0, 1.4142, 0) and U = (-1, 0, 0), so the result is (0, 1, 0).
		FVectorD Rotate(const FVectorD& V) const
		{
			const FVectorD Axis{X, Y, Z};
			const FVectorD T = Cross(Axis, V);
			const FVectorD T2{2.0 * T.X, 2.0 * T.Y, 2.0 * T.Z};
			const FVectorD U = Cross(Axis, T2);
			return {V.X + W * T2.X + U.X, V.Y + W * T2.Y + U.Y, V.Z + W * T2.Z + U.Z};
		}
	};

	FVectorD ToD(const FVector& V)
	{
		return {V.X, V.Y, V.Z};
	}

	/** The angle in radians between two rotations, q and -q being the same rotation. */
	double AngleBetween(const FQuatD& A, const FQuat& B)
	{
		const double Dot = A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W;
		const double NormA = std::sqrt(A.X * A.X + A.Y * A.Y + A.Z * A.Z + A.W * A.W);
		const double NormB = std::sqrt(double(B.X) * B.X + double(B.Y) * B.Y + double(B.Z) * B.Z + double(B.W) * B.W);
		// Taking the absolute dot product makes q and -q compare as equal, and dividing by both
		// lengths tolerates slightly unnormalised input. Without the clamp, rounding could push
		// the ratio just above 1 and acos would return NaN, which fails every EXPECT_LT.
		return 2.0 * std::acos(std::min(1.0, std::fabs(Dot) / (NormA * NormB)));
	}

	double Distance(const FVectorD& A, const FVector& B)
	{
		return std::sqrt((A.X - B.X) * (A.X - B.X) + (A.Y - B.Y) * (A.Y - B.Y) + (A.Z - B.Z) * (A.Z - B.Z));
	}

	/** Every mesh bone's component-space rotation and position, by mesh index. */
	struct FExpectedPose
	{
		std::vector<FQuatD> Rotations;
		std::vector<FVectorD> Positions;
	};

	/**
	 * The pose the stream must produce, derived from the rotation-based retargeting rule and not from the asset's
	 * steps: a mesh bone's component rotation is D times its reference component rotation, D being the product,
	 * root-most first, of the stream rotations of the bones set on its chain. A bone is set when a stream bone is
	 * remapped onto it (the later one wins) and it has a parent or is the hips; nothing is set without the hips. Local
	 * translations stay the reference ones, except the hips', which sit at the stream's (X, Z, -Y). Unit scales.
	 */
	FExpectedPose ExpectPose(const FReferenceSkeleton& Skeleton, const TArray<FName>& RemappedNames,
		const TArray<FTransform>& Stream, FName HipsName)
	{
		// Empty names and an empty stream are valid input and yield the plain reference pose in
		// component space. One test uses this to check the stored reference state.
		const int32 NumBones = Skeleton.GetNum();
		const int32 Hips = Skeleton.FindBoneIndex(HipsName);
		// Maps a mesh bone to the stream bone that drives it. Overwriting in stream order is what
		// lets the later of two names win: with names Hips, Spine, Spine the spine ends up driven
		// by stream index 2. Names missing from the mesh are dropped here.
		std::vector<int32> StreamBoneOf(size_t(NumBones), INDEX_NONE);
		for (int32 Index = 0; Index < RemappedNames.Num() && Index < Stream.Num(); ++Index)
		{
			const int32 MeshBone = Skeleton.FindBoneIndex(RemappedNames[Index]);
			if (MeshBone != INDEX_NONE)
			{
				StreamBoneOf[size_t(MeshBone)] = Index;
			}
		}

		FExpectedPose Expected;
		// Reference holds component rotations of the untouched reference pose, and Applied holds
		// the accumulated stream rotation D. Keeping them apart lets the expected rotation be
		// formed in a single product per bone.
		std::vector<FQuatD> Reference(static_cast<size_t>(NumBones));
		std::vector<FQuatD> Applied(static_cast<size_t>(NumBones));
		Expected.Rotations.resize(size_t(NumBones));
		Expected.Positions.resize(size_t(NumBones));
		// One forward pass is enough because a parent has a lower index than its children, so its
		// Reference, Applied, Rotations and Positions are already filled in.
		for (int32 Bone = 0; Bone < NumBones; ++Bone)
		{
			const size_t B = size_t(Bone);
			const int32 Parent = Skeleton.GetParentIndex(Bone);
			const FTransform& Local = Skeleton.GetRefBonePose()[Bone];
			const FQuatD LocalRotation = FQuatD::From(Local.GetRotation());
			Reference[B] = Parent == INDEX_NONE ? LocalRotation : Reference[size_t(Parent)] * LocalRotation;
			// The hips are looked up in the whole mesh, not in the pose being evaluated. In the
			// small body this leaves Root unset although a stream bone names it, while Prop is set
			// although it is not below the hips.
			const bool bSet = Hips != INDEX_NONE && StreamBoneOf[B] != INDEX_NONE && (Parent != INDEX_NONE || Bone == Hips);
			const FQuatD Inherited = Parent == INDEX_NONE ? FQuatD() : Applied[size_t(Parent)];
			// An unset bone passes its parent's product through unchanged, so its children still
			// inherit the turns above it. With Hips turned by H, Spine unset and Head turned by N,
			// D is H, H and H * N. If all stream rotations are identity, D stays identity and the
			// reference rotation remains.
			Applied[B] = bSet ? Inherited * FQuatD::From(Stream[StreamBoneOf[B]].GetRotation()) : Inherited;
			Expected.Rotations[B] = Applied[B] * Reference[B];
			if (bSet && Bone == Hips)
			{
				const FVector& V = Stream[StreamBoneOf[B]].GetTranslation();
				// The hips are placed directly in component space, ignoring their parent's
				// transform and their own reference offset. A stream translation of (12.5, 3, 96)
				// becomes (12.5, 96, -3). Bones below then build on this position through the last
				// branch.
				Expected.Positions[B] = {V.X, V.Z, -double(V.Y)};
			}
			else if (Parent == INDEX_NONE)
			{
				Expected.Positions[B] = ToD(Local.GetTranslation());
			}
			else
			{
				// The offset is turned by the parent's new rotation, not its reference one, so a
				// rotated joint carries its children along while the bone length stays the same.
				const FVectorD Offset = Expected.Rotations[size_t(Parent)].Rotate(ToD(Local.GetTranslation()));
				const FVectorD& Base = Expected.Positions[size_t(Parent)];
				Expected.Positions[B] = {Base.X + Offset.X, Base.Y + Offset.Y, Base.Z + Offset.Z};
			}
		}
		return Expected;
	}

	/** Compares each bone of an evaluated (possibly partial) pose with the expected pose of its mesh bone. */
	void ExpectPoseMatches(const FLiveLinkRetargetResult& Result, const FBoneContainer& Container,
		const FExpectedPose& Expected, double PositionTolerance)
	{
		// A failed ASSERT leaves this helper but not the test that called it. Here it keeps the
		// loop from indexing past a result of the wrong size.
		ASSERT_EQ(Result.ComponentTransforms.Num(), Container.GetNumBones());
		for (int32 Compact = 0; Compact < Container.GetNumBones(); ++Compact)
		{
			// The result is numbered by compact index and the expectation by mesh index. With only
			// Root, Hips, Spine and Head in the pose, compact bone 1 must be compared with mesh
			// bone 2.
			const int32 Mesh = Container.MakeMeshPoseIndex(FCompactPoseBoneIndex(Compact)).GetInt();
			const FTransform& Actual = Result.ComponentTransforms[Compact];
			SCOPED_TRACE(*Container.GetReferenceSkeleton().GetBoneName(Mesh).ToString());
			// The limit of 2e-4 radians is about 0.011 degrees, leaving room for single-precision
			// error that builds up along a chain.
			EXPECT_LT(AngleBetween(Expected.Rotations[size_t(Mesh)], Actual.GetRotation()), 2e-4);
			EXPECT_LT(Distance(Expected.Positions[size_t(Mesh)], Actual.GetTranslation()), PositionTolerance);
			EXPECT_TRUE(Actual.GetScale3D().Equals(FVector(1.f, 1.f, 1.f), 1e-4f));
		}
	}

	// Compares local transforms, so a wrong bone is reported by itself and does not drag its
	// children into the failure. The tolerance is tight because the pose is expected to be left
	// alone, not rebuilt from products.
	void ExpectReferencePose(const FLiveLinkRetargetResult& Result, const FBoneContainer& Container)
	{
		ASSERT_EQ(Result.LocalTransforms.Num(), Container.GetNumBones());
		for (FCompactPoseBoneIndex Bone(0); Bone < Container.GetNumBones(); ++Bone)
		{
			EXPECT_TRUE(Result.LocalTransforms[Bone.GetInt()].Equals(Container.GetRefPoseTransform(Bone), 1e-6f))
				<< Bone.GetInt();
		}
	}

	// The position in the list equals the OstrelBones number, so transform i of a subject built
	// from it belongs to stream bone i.
	TArray<FName> StreamBoneNames()
	{
		TArray<FName> Names;
		for (int32 Bone = 0; Bone < OstrelBones::Count; ++Bone)
		{
			Names.Add(OstrelBones::GetBoneName(uint8(Bone)));
		}
		return Names;
	}

	FReferenceSkeleton LoadIdleSkeleton()
	{
		FReferenceSkeleton Skeleton;
		FString Error;
		const bool bLoaded =
			FGltfSkeletonLoader::LoadFromFile(FString(OSTREL_SOURCE_DIR) + TEXT("/Tests/Data/idle.glb"), Skeleton, Error);
		// ASSERT cannot be used in a function that returns a value, so a failed load is recorded
		// and the function still returns. The calling test stops by asserting the bone count.
		EXPECT_TRUE(bLoaded) << *Error;
		return Skeleton;
	}

	UBlueprint* MakeRemapBlueprint(const TCHAR* Name)
	{
		return FKismetEditorUtilities::CreateBlueprint(UOstrelLiveLinkRemapAsset::StaticClass(), nullptr, FName(Name));
	}

	// Instantiates the Blueprint's generated class, so the event graphs added to that Blueprint
	// apply. NewObject without a class argument gives a native asset with the default answers
	// instead.
	UOstrelLiveLinkRemapAsset* NewRemapAsset(UBlueprint* Blueprint)
	{
		return NewObject<UOstrelLiveLinkRemapAsset>(GetTransientPackage(), Blueprint->GeneratedClass);
	}
}

TEST(OstrelLiveLinkRemapAsset, IdentityRotationsKeepTheReferenceAndPutTheHipsAtTheStreamPosition)
{
	// A wire triple (A, B, C) decodes to V = (A, -B, C), which lands at (V.X, V.Z, -V.Y) = (A, C, B).
	const float WireTriples[][3] = {{0.f, 0.f, 0.f}, {12.5f, -3.f, 96.f}, {-40.f, 250.f, -7.25f}};
	const FReferenceSkeleton Body = MakeBody();
	const FLiveLinkRetargetEvaluator Evaluator(Body);
	const int32 Hips = Body.FindBoneIndex(FName(TEXT("Hips")));
	// One asset serves all three positions, so the second and third triples also check that the
	// hips position follows the current frame and not the one seen at initialisation.
	UOstrelLiveLinkRemapAsset* Asset = NewObject<UOstrelLiveLinkRemapAsset>();
	for (const auto& Wire : WireTriples)
	{
		SCOPED_TRACE(testing::Message() << Wire[0] << ", " << Wire[1] << ", " << Wire[2]);
		uint8 Bytes[12];
		std::memcpy(Bytes, Wire, sizeof(Bytes));
		int32 Offset = 0;
		// Hips comes first because its transform is then set through index 0. Root is listed too,
		// to show that a mesh root that is not the hips keeps its reference even when the stream
		// names it.
		FSubject Subject{TEXT("Hips"), TEXT("Spine"), TEXT("Head"), TEXT("LeftUpLeg"), TEXT("Root")};
		Subject.FrameData.Transforms[0].SetTranslation(FMorvaneHelper::GetPosition(Bytes, Offset));

		const FLiveLinkRetargetResult Result = Evaluate(Asset, Evaluator, Subject);

		ASSERT_EQ(Result.LocalTransforms.Num(), Body.GetNum());
		for (int32 Bone = 0; Bone < Body.GetNum(); ++Bone)
		{
			// The hips are left out because their local transform has to change: it absorbs the
			// difference between the stream position and the turned, offset Root above them. They
			// are checked in component space below.
			if (Bone != Hips)
			{
				EXPECT_TRUE(Result.LocalTransforms[Bone].Equals(Body.GetRefBonePose()[Bone], 1e-5f)) << Bone;
			}
		}
		// FTransform products apply the left operand first, so this reads as hips local, then
		// Root, giving the reference hips in component space.
		const FTransform ReferenceHips = Body.GetRefBonePose()[Hips] * Body.GetRefBonePose()[0];
		const FTransform& HipsNow = Result.ComponentTransforms[Hips];
		EXPECT_TRUE(HipsNow.GetRotation().Equals(ReferenceHips.GetRotation(), 1e-5f));
		EXPECT_TRUE(HipsNow.GetTranslation().Equals(FVector(Wire[0], Wire[2], Wire[1]), 1e-4f));
		EXPECT_TRUE(HipsNow.GetScale3D().Equals(FVector(1.f, 1.f, 1.f), 1e-5f));
	}
	// Root is the sole ancestor of the hips in this body, so its local reference transform is also
	// the whole transform of the hips' parent.
	EXPECT_TRUE(Field(Asset, &FRemapAssetFields::HipsParentsTransform).Equals(Body.GetRefBonePose()[0], 1e-6f));
}

TEST(OstrelLiveLinkRemapAsset, WithoutTheHipsNoBoneFollowsAndNothingIsInitialised)
{
	struct FCase
	{
		const char* What;
		FReferenceSkeleton Mesh;
		TArray<FName> Stream;
	};
	const FCase Cases[] = {
		{"subject has no Hips", MakeBody(),
			{FName(TEXT("Spine")), FName(TEXT("Head")), FName(TEXT("LeftUpLeg")), FName(TEXT("Pelvis"))}},
		{"mesh has no Hips", MakeSkeleton({{TEXT("Root"), INDEX_NONE, FTransform(FVector(0.f, 0.f, 1.f))},
								 {TEXT("Spine"), 0, FTransform(Turn(FVector(0.f, 1.f, 0.f), 40.f), FVector(0.f, 0.f, 10.f))},
								 {TEXT("Head"), 1, FTransform(FVector(0.f, 0.f, 20.f))}}),
			{FName(TEXT("Hips")), FName(TEXT("Spine")), FName(TEXT("Head"))}},
	};
	std::mt19937 Random(7);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		const FLiveLinkRetargetEvaluator Evaluator(Case.Mesh);
		UOstrelLiveLinkRemapAsset* Asset = NewObject<UOstrelLiveLinkRemapAsset>();
		FSubject Subject(Case.Stream);
		// The second round, with new random data, would reveal a pose that is left alone at first
		// but driven once the name cache has been filled.
		for (int32 Round = 0; Round < 2; ++Round)
		{
			Subject.Randomise(Random);
			ExpectReferencePose(Evaluate(Asset, Evaluator, Subject), Evaluator.GetBoneContainer());
		}
		EXPECT_FALSE(Field(Asset, &FRemapAssetFields::bHaveInit));
		EXPECT_EQ(Field(Asset, &FRemapAssetFields::WorldRotations).Num(), 0);
		// Names are remapped and cached even though initialisation does not take place, so the
		// cache holds 4 entries in the first case and 3 in the second.
		EXPECT_EQ(Field(Asset, &FRemapAssetFields::BoneNameCache).Num(), Case.Stream.Num());
	}
}

TEST(OstrelLiveLinkRemapAsset, InitialisesOnceAndKeepsTheFirstMeshReference)
{
	const FReferenceSkeleton First = MakeBody();
	// The same bones turned differently, and one more bone beyond the first mesh's.
	const FReferenceSkeleton Second = MakeSkeleton({
		{TEXT("Root"), INDEX_NONE, FTransform::Identity},
		{TEXT("Prop"), 0, FTransform::Identity},
		{TEXT("Hips"), 0, FTransform(Turn(FVector(0.f, 0.f, 1.f), -60.f), FVector(0.f, 0.f, 80.f))},
		{TEXT("Spine"), 2, FTransform(Turn(FVector(1.f, 0.f, 0.f), 15.f), FVector(0.f, 0.f, 12.f))},
		{TEXT("Head"), 3, FTransform(FVector(0.f, 0.f, 20.f))},
		{TEXT("LeftUpLeg"), 2, FTransform(FVector(10.f, 0.f, -5.f))},
		{TEXT("Tail"), 2, FTransform(Turn(FVector(0.f, 1.f, 0.f), 25.f), FVector(0.f, -10.f, 0.f))},
	});
	const FLiveLinkRetargetEvaluator FirstEvaluator(First);
	const FLiveLinkRetargetEvaluator SecondEvaluator(Second);
	UOstrelLiveLinkRemapAsset* Asset = NewObject<UOstrelLiveLinkRemapAsset>();
	FSubject Subject{TEXT("Hips"), TEXT("Spine"), TEXT("Tail")};

	Evaluate(Asset, FirstEvaluator, Subject);
	ASSERT_TRUE(Field(Asset, &FRemapAssetFields::bHaveInit));
	// These must be copies. Field returns references, so comparing through them after the second
	// evaluation would compare the arrays with themselves.
	const TArray<FQuat> Rotations = Field(Asset, &FRemapAssetFields::WorldRotations);
	const TArray<FVector> Positions = Field(Asset, &FRemapAssetFields::WorldPositions);
	// With no stream and no hips name, nothing is set and ExpectPose reduces to the reference pose
	// in component space.
	const FExpectedPose Reference = ExpectPose(First, {}, {}, NAME_None);
	ASSERT_EQ(Rotations.Num(), First.GetNum());
	for (int32 Bone = 0; Bone < First.GetNum(); ++Bone)
	{
		EXPECT_LT(AngleBetween(Reference.Rotations[size_t(Bone)], Rotations[Bone]), 1e-5) << Bone;
		EXPECT_LT(Distance(Reference.Positions[size_t(Bone)], Positions[Bone]), 1e-4) << Bone;
	}

	// Subject index 2 is Tail, which is bone 6 on the second mesh. The stored arrays cover bones 0
	// to 5 of the first mesh, so this 90-degree turn must have no effect.
	Subject.FrameData.Transforms[2].SetRotation(Turn(FVector(1.f, 0.f, 0.f), 90.f));
	const FLiveLinkRetargetResult Result = Evaluate(Asset, SecondEvaluator, Subject);
	EXPECT_EQ(Field(Asset, &FRemapAssetFields::WorldRotations), Rotations);
	EXPECT_EQ(Field(Asset, &FRemapAssetFields::WorldPositions), Positions);
	// The second mesh's spine takes the first mesh's reference orientation relative to the hips...
	EXPECT_TRUE(Result.LocalTransforms[3].GetRotation().Equals(First.GetRefBonePose()[3].GetRotation(), 1e-5f));
	EXPECT_TRUE(Result.LocalTransforms[3].GetTranslation().Equals(Second.GetRefBonePose()[3].GetTranslation()));
	// ...and the bone beyond the stored reference state keeps its own reference, stream rotation or not.
	EXPECT_TRUE(Result.LocalTransforms[6].Equals(Second.GetRefBonePose()[6], 1e-6f));
}

TEST(OstrelLiveLinkRemapAsset, PosesThatLeaveBonesOutMatchTheFullPose)
{
	const FReferenceSkeleton Body = MakeBody();
	const FLiveLinkRetargetEvaluator Full(Body);
	struct FCase
	{
		const char* What;
		TArray<int32> RequiredBones;
		bool bInitialiseOnFullPoseFirst;
	};
	// Requiring Head leaves out Prop and LeftUpLeg, so compact and mesh numbers differ from the hips on; requiring
	// Prop leaves out the hips and everything below them.
	const FCase Cases[] = {
		{"first evaluation on the partial pose", {4}, false},
		{"first evaluation on the full pose", {4}, true},
		{"partial pose without the hips", {1}, false},
	};
	// The cases share one generator, so each gets a different pose.
	std::mt19937 Random(11);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		// A required bone brings its parents along. Requiring 4 keeps Root, Hips, Spine and Head,
		// and requiring 1 keeps Root and Prop.
		const FLiveLinkRetargetEvaluator Partial(Body, Case.RequiredBones);
		ASSERT_LT(Partial.GetBoneContainer().GetNumBones(), Body.GetNum());
		UOstrelLiveLinkRemapAsset* Asset = NewObject<UOstrelLiveLinkRemapAsset>();
		FSubject Subject{TEXT("Root"), TEXT("Hips"), TEXT("Spine"), TEXT("Head"), TEXT("LeftUpLeg"), TEXT("Prop")};
		Subject.Randomise(Random);
		if (Case.bInitialiseOnFullPoseFirst)
		{
			ExpectPoseMatches(Evaluate(Asset, Full, Subject), Full.GetBoneContainer(),
				ExpectPose(Body, Subject.StaticData.BoneNames, Subject.FrameData.Transforms, FName(TEXT("Hips"))), 1e-3);
		}
		const FLiveLinkRetargetResult Result = Evaluate(Asset, Partial, Subject);
		// The expectation is computed for the whole body even in the partial cases. Turns of an
		// ancestor must therefore reach the remaining bones exactly as in the full pose, and Prop
		// must follow the stream although the hips are not in its pose.
		ExpectPoseMatches(Result, Partial.GetBoneContainer(),
			ExpectPose(Body, Subject.StaticData.BoneNames, Subject.FrameData.Transforms, FName(TEXT("Hips"))), 1e-3);
		// The mesh root is not the hips: it keeps its reference although a stream bone names it.
		EXPECT_TRUE(Result.LocalTransforms[0].Equals(Body.GetRefBonePose()[0], 1e-6f));
		// Holds in the last case too: initialisation depends on the mesh having hips, not on the
		// evaluated pose containing them.
		EXPECT_TRUE(Field(Asset, &FRemapAssetFields::bHaveInit));
	}
}

TEST(OstrelLiveLinkRemapAsset, PrefixBlueprintRetargetsTheStreamOntoTheIdleSkeleton)
{
	const FReferenceSkeleton Idle = LoadIdleSkeleton();
	// Also the guard against a failed load, since LoadIdleSkeleton records an error but cannot end
	// the test.
	ASSERT_EQ(Idle.GetNum(), 63);
	UBlueprint* Blueprint = MakeRemapBlueprint(TEXT("BP_AvatarPrefix"));
	FKismetEditorUtilities::AddEventGraph(Blueprint, FName(TEXT("GetBonePrefix")),
		[](UObject*, FBlueprintEventParms& Parms) { Parms.SetReturnValue(FName(TEXT("Avatar_"))); });
	UOstrelLiveLinkRemapAsset* Asset = NewRemapAsset(Blueprint);

	const TArray<FName> StreamNames = StreamBoneNames();
	TArray<FName> MeshNames;
	int32 NumOnMesh = 0;
	for (const FName& Name : StreamNames)
	{
		// The expected names are built here and not taken from the asset, so a fault in its prefix
		// handling cannot hide in the expectation.
		MeshNames.Add(FName(*(TEXT("Avatar_") + Name.ToString())));
		NumOnMesh += Idle.FindBoneIndex(MeshNames.Last()) != INDEX_NONE ? 1 : 0;
	}
	// The hips, spine, neck, head, shoulders, arms, legs and finger joints are shared; Spine3 and the in-hand bones
	// are the stream's only.
	EXPECT_GE(NumOnMesh, 45);

	const FLiveLinkRetargetEvaluator Evaluator(Idle);
	FSubject Subject(StreamNames);
	std::mt19937 Random(2024);
	for (int32 Round = 0; Round < 4; ++Round)
	{
		SCOPED_TRACE(Round);
		Subject.Randomise(Random);
		const FLiveLinkRetargetResult Result = Evaluate(Asset, Evaluator, Subject);
		// The position tolerance is ten times that used for the small body, as this skeleton has
		// 63 bones.
		ExpectPoseMatches(Result, Evaluator.GetBoneContainer(),
			ExpectPose(Idle, MeshNames, Subject.FrameData.Transforms, FName(TEXT("Avatar_Hips"))), 1e-2);
	}
	const TMap<FName, FName>& Cache = Field(Asset, &FRemapAssetFields::BoneNameCache);
	// The cache has an entry for each stream bone, including those whose prefixed name is not on
	// the mesh.
	EXPECT_EQ(Cache.Num(), OstrelBones::Count);
	EXPECT_EQ(Cache.FindRef(FName(TEXT("Hips"))), FName(TEXT("Avatar_Hips")));
	EXPECT_EQ(Cache.FindRef(FName(TEXT("LeftHandPinky3"))), FName(TEXT("Avatar_LeftHandPinky3")));

	// Without the prefix, the mesh has no bone named Hips and stays in its reference pose.
	UOstrelLiveLinkRemapAsset* Native = NewObject<UOstrelLiveLinkRemapAsset>();
	ExpectReferencePose(Evaluate(Native, Evaluator, Subject), Evaluator.GetBoneContainer());
	// Without an override a name maps to itself, and that answer is cached as well.
	EXPECT_EQ(Field(Native, &FRemapAssetFields::BoneNameCache).FindRef(FName(TEXT("Hips"))), FName(TEXT("Hips")));
}

TEST(OstrelLiveLinkRemapAsset, RenamedBonesAreAskedOncePerNameUntilTheBlueprintCompiles)
{
	struct FRenames
	{
		TMap<FName, FName> Answers;
		TMap<FName, int32> Calls;
	};
	// Shared ownership lets the event handler, which captures the pointer by value, use the same
	// maps as the test and keep them alive for as long as the Blueprint holds it.
	auto Renames = std::make_shared<FRenames>();
	Renames->Answers.Add(FName(TEXT("ChestA")), FName(TEXT("Spine")));
	Renames->Answers.Add(FName(TEXT("ChestB")), FName(TEXT("Spine")));
	UBlueprint* Blueprint = MakeRemapBlueprint(TEXT("BP_Renaming"));
	FKismetEditorUtilities::AddEventGraph(Blueprint, FName(TEXT("GetRemappedBoneName")),
		[Renames](UObject*, FBlueprintEventParms& Parms)
		{
			const FName BoneName = Parms.Get<FName>(FName(TEXT("BoneName")));
			// Counts before answering, so a name without an entry in Answers, such as Hips, is
			// counted too.
			++Renames->Calls.FindOrAdd(BoneName);
			const FName* Answer = Renames->Answers.Find(BoneName);
			Parms.SetReturnValue(Answer ? *Answer : BoneName);
		});
	UOstrelLiveLinkRemapAsset* Asset = NewRemapAsset(Blueprint);

	const FReferenceSkeleton Body = MakeBody();
	const FLiveLinkRetargetEvaluator Evaluator(Body);
	FSubject Subject{TEXT("Hips"), TEXT("ChestA"), TEXT("ChestB")};
	std::mt19937 Random(5);
	Subject.Randomise(Random);
	const FName Hips(TEXT("Hips"));
	// Counts are totals since the start of the test, so the expected number goes up by one for
	// each time the cache is refilled.
	auto ExpectCalls = [&](int32 Expected)
	{
		for (const TCHAR* Name : {TEXT("Hips"), TEXT("ChestA"), TEXT("ChestB")})
		{
			EXPECT_EQ(Renames->Calls.FindRef(FName(Name)), Expected) << Name;
		}
	};

	// Both chest bones land on Spine: the later one in stream order decides, and each name keeps its own entry.
	const TArray<FName> OntoSpine = {Hips, FName(TEXT("Spine")), FName(TEXT("Spine"))};
	for (int32 Round = 0; Round < 2; ++Round)
	{
		ExpectPoseMatches(Evaluate(Asset, Evaluator, Subject), Evaluator.GetBoneContainer(),
			ExpectPose(Body, OntoSpine, Subject.FrameData.Transforms, Hips), 1e-3);
	}
	ExpectCalls(1);
	EXPECT_EQ(Field(Asset, &FRemapAssetFields::BoneNameCache).Num(), 3);

	// A changed answer is not seen until the Blueprint compiles; compiling keeps the reference state.
	Renames->Answers.Add(FName(TEXT("ChestB")), FName(TEXT("Head")));
	ExpectPoseMatches(Evaluate(Asset, Evaluator, Subject), Evaluator.GetBoneContainer(),
		ExpectPose(Body, OntoSpine, Subject.FrameData.Transforms, Hips), 1e-3);
	ExpectCalls(1);
	// A copy, so that the comparison after compiling is against the values from before it.
	const TArray<FQuat> Rotations = Field(Asset, &FRemapAssetFields::WorldRotations);

	FKismetEditorUtilities::CompileBlueprint(Blueprint);
	// The cache is already empty here, before another evaluation: compiling clears it through the
	// asset's binding to the Blueprint.
	EXPECT_EQ(Field(Asset, &FRemapAssetFields::BoneNameCache).Num(), 0);
	EXPECT_TRUE(Field(Asset, &FRemapAssetFields::bHaveInit));
	EXPECT_EQ(Field(Asset, &FRemapAssetFields::WorldRotations), Rotations);
	const TArray<FName> SpineAndHead = {Hips, FName(TEXT("Spine")), FName(TEXT("Head"))};
	ExpectPoseMatches(Evaluate(Asset, Evaluator, Subject), Evaluator.GetBoneContainer(),
		ExpectPose(Body, SpineAndHead, Subject.FrameData.Transforms, Hips), 1e-3);
	// The whole cache was dropped, so Hips and ChestA are asked again even though their answers
	// did not change.
	ExpectCalls(2);
}

TEST(OstrelLiveLinkRemapAsset, CurvesCarryThePropertiesUnderTheirRemappedNames)
{
	struct FCurveEvents
	{
		TMap<FName, int32> NameCalls;
		TArray<TMap<FName, float>> Received;
	};
	auto Events = std::make_shared<FCurveEvents>();
	UBlueprint* Blueprint = MakeRemapBlueprint(TEXT("BP_Curves"));
	FKismetEditorUtilities::AddEventGraph(Blueprint, FName(TEXT("GetRemappedCurveName")),
		[Events](UObject*, FBlueprintEventParms& Parms)
		{
			const FName CurveName = Parms.Get<FName>(FName(TEXT("CurveName")));
			++Events->NameCalls.FindOrAdd(CurveName);
			const FString Text = CurveName.ToString();
			// SmileL and SmileR drive one curve.
			Parms.SetReturnValue(Text.StartsWith(TEXT("Smile")) ? FName(TEXT("Smile")) : CurveName);
		});
	FKismetEditorUtilities::AddEventGraph(Blueprint, FName(TEXT("RemapCurveElements")),
		[Events](UObject*, FBlueprintEventParms& Parms)
		{
			// Taken by reference, so the entry added below reaches the asset and ends up in the
			// curve.
			TMap<FName, float>& Items = Parms.Get<TMap<FName, float>>(FName(TEXT("CurveItems")));
			// The map must be recorded before Added goes in, otherwise the recorded input would
			// contain the handler's own output.
			Events->Received.Add(Items);
			Items.Add(FName(TEXT("Added")), 1.f);
		});

	struct FCase
	{
		const char* What;
		TArray<FName> Names;
		TArray<float> Values;
		bool bStaticData;
		bool bFrameData;
		/** What RemapCurveElements receives; no entry when it must not run. */
		TArray<TMap<FName, float>> Received;
		// Number of curve names cached after both rounds. It also equals the number of distinct
		// names the Blueprint was asked about.
		int32 NumCachedNames;
	};
	const FName A(TEXT("A"));
	const FName B(TEXT("B"));
	const FName SmileL(TEXT("SmileL"));
	const FName SmileR(TEXT("SmileR"));
	const FName Smile(TEXT("Smile"));
	// Unequal counts drop all values, yet the names are still cached and RemapCurveElements still
	// runs on an empty map. SmileL and SmileR share one entry, where the later value 0.9 replaces
	// 0.1. Static data alone is enough to cache names, but without frame data the event does not
	// run. Without static data nothing happens at all.
	const FCase Cases[] = {
		{"equal counts", {A, B}, {0.25f, 0.5f}, true, true, {TMap<FName, float>{{A, 0.25f}, {B, 0.5f}}}, 2},
		{"unequal counts", {A, B}, {0.25f}, true, true, {TMap<FName, float>()}, 2},
		{"two names on one curve", {SmileL, SmileR}, {0.1f, 0.9f}, true, true, {TMap<FName, float>{{Smile, 0.9f}}}, 2},
		{"no properties", {}, {}, true, true, {TMap<FName, float>()}, 0},
		{"no frame data", {A, SmileL}, {0.25f, 0.5f}, true, false, {}, 2},
		{"no static data", {A, B}, {0.25f, 0.5f}, false, true, {}, 0},
	};

	const FReferenceSkeleton Body = MakeBody();
	const FBoneContainer Container(Body);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		// The Blueprint and its event record are shared by all cases, so the record is cleared
		// here. The new asset below starts with empty caches.
		Events->NameCalls.Empty();
		Events->Received.Empty();
		UOstrelLiveLinkRemapAsset* Asset = NewRemapAsset(Blueprint);
		FSubject Subject{TEXT("Hips"), TEXT("Spine")};
		Subject.StaticData.PropertyNames = Case.Names;
		Subject.FrameData.PropertyValues = Case.Values;
		Subject.FrameData.Transforms[1].SetRotation(Turn(FVector(0.f, 0.f, 1.f), 90.f));
		// A pose that is not the reference one shows whether it was rebuilt.
		FCompactPose Pose;
		Pose.SetBoneContainer(&Container);
		const FTransform Marker(FVector(7.f, 7.f, 7.f));
		FBlendedCurve Curve;
		Curve.InitFrom(Container);

		for (int32 Round = 0; Round < 2; ++Round)
		{
			FMemMark Mark(FMemStack::Get());
			Pose.ResetToRefPose();
			// Bone 3 is Spine, which the subject also drives. The mark is set again in each round,
			// so what is checked afterwards comes from the second call.
			Pose[FCompactPoseBoneIndex(3)] = Marker;
			Curve.InitFrom(Container);
			Asset->BuildPoseAndCurvesFromFrame(0.f, Case.bStaticData ? &Subject.StaticData : nullptr,
				Case.bFrameData ? &Subject.FrameData : nullptr, Pose, Curve);
		}

		// Spine keeps the mark exactly when one of the two data pointers is null. With both
		// present the pose is rebuilt, whatever the property counts are.
		EXPECT_EQ(Pose[FCompactPoseBoneIndex(3)].Equals(Marker), !(Case.bStaticData && Case.bFrameData));
		// Two rounds, each with one event or none. For "no frame data" and "no static data" this
		// demands zero.
		ASSERT_EQ(Events->Received.Num(), 2 * Case.Received.Num());
		for (const TMap<FName, float>& Received : Events->Received)
		{
			// The second round must receive the same map as the first, so the Added entry from
			// round one must not leak into it.
			EXPECT_TRUE(Received.OrderIndependentCompareEqual(Case.Received[0]));
		}
		if (Case.Received.Num() > 0)
		{
			// The extra element is Added. With unequal counts it is the whole curve, giving 0 + 1
			// = 1.
			EXPECT_EQ(Curve.Num(), Case.Received[0].Num() + 1);
			for (const TPair<FName, float>& Item : Case.Received[0])
			{
				EXPECT_EQ(Curve.Get(Item.Key), Item.Value);
			}
			EXPECT_EQ(Curve.Get(FName(TEXT("Added"))), 1.f);
		}
		else
		{
			EXPECT_EQ(Curve.Num(), 0);
		}
		EXPECT_EQ(Field(Asset, &FRemapAssetFields::CurveNameCache).Num(), Case.NumCachedNames);
		for (const TPair<FName, int32>& Calls : Events->NameCalls)
		{
			// Two rounds ran, so a count of one means the second was answered from the cache.
			EXPECT_EQ(Calls.Value, 1) << *Calls.Key.ToString();
		}
		EXPECT_EQ(Events->NameCalls.Num(), Case.NumCachedNames);
	}
}

TEST(OstrelLiveLinkRemapAsset, OnlyBlueprintInstancesBindToOnCompiledUntilDestroyed)
{
	UBlueprint* Blueprint = MakeRemapBlueprint(TEXT("BP_Binding"));
	UOstrelLiveLinkRemapAsset* Native = NewObject<UOstrelLiveLinkRemapAsset>();
	UOstrelLiveLinkRemapAsset* Scripted = NewRemapAsset(Blueprint);
	EXPECT_FALSE(Field(Native, &FRemapAssetFields::BlueprintCompiledHandle).IsValid());
	// Copied by value because the asset is destroyed further down, while the handle is still
	// needed to query the delegate.
	const FDelegateHandle Handle = Field(Scripted, &FRemapAssetFields::BlueprintCompiledHandle);
	ASSERT_TRUE(Handle.IsValid());
	EXPECT_TRUE(Blueprint->OnCompiled().IsBoundToObject(Scripted));
	EXPECT_FALSE(Blueprint->OnCompiled().IsBoundToObject(Native));

	// An object whose class has lost its Blueprint before it is destroyed just lets its handle go.
	UBlueprint* Orphaned = MakeRemapBlueprint(TEXT("BP_Orphaned"));
	UOstrelLiveLinkRemapAsset* Orphan = NewRemapAsset(Orphaned);
	ASSERT_TRUE(Field(Orphan, &FRemapAssetFields::BlueprintCompiledHandle).IsValid());
	// Cuts the link from class to Blueprint, so the asset can no longer find the delegate it is
	// bound to when it is destroyed.
	Orphan->GetClass()->ClassGeneratedBy = nullptr;

	// Collecting all three runs their BeginDestroy: the Blueprint's binding goes and compiling reaches nobody.
	CollectGarbage();
	// Remove returns false when the handle is no longer bound, which shows that the asset unbound
	// itself. Native, Scripted and Orphan must not be dereferenced after the collection.
	EXPECT_FALSE(Blueprint->OnCompiled().Remove(Handle));
	EXPECT_FALSE(Blueprint->OnCompiled().IsBound());
	// No assertion follows. Both broadcasts simply have to complete now that the assets which had
	// bound to them are gone.
	FKismetEditorUtilities::CompileBlueprint(Blueprint);
	FKismetEditorUtilities::CompileBlueprint(Orphaned);
}

TEST(OstrelLiveLinkRemapAsset, EngineHooksBuildThePoseOnceThroughTheOverrideAndLeaveOtherRolesDataAlone)
{
	// A Blueprint derived from a native subclass that overrides the pose operation, evaluated as the engine does.
	UBlueprint* Blueprint =
		FKismetEditorUtilities::CreateBlueprint(UCountingRemapAsset::StaticClass(), nullptr, FName(TEXT("BP_Counting")));
	UCountingRemapAsset* Asset = NewObject<UCountingRemapAsset>(GetTransientPackage(), Blueprint->GeneratedClass);
	// A second asset with its own caches and reference state supplies the expected pose, so the
	// two evaluations cannot influence each other.
	UOstrelLiveLinkRemapAsset* Plain = NewObject<UOstrelLiveLinkRemapAsset>();
	const FReferenceSkeleton Body = MakeBody();
	const FLiveLinkRetargetEvaluator Evaluator(Body);

	FSubject Subject{TEXT("Hips"), TEXT("Spine"), TEXT("Head")};
	std::mt19937 Random(5);
	Subject.Randomise(Random);
	Subject.StaticData.PropertyNames = {FName(TEXT("Smile"))};
	Subject.FrameData.PropertyValues = {0.75f};
	for (int32 Round = 1; Round <= 2; ++Round)
	{
		const FLiveLinkRetargetResult Result = Evaluate(Asset, Evaluator, Subject);
		EXPECT_EQ(Asset->PosesBuilt, Round) << "one pose per evaluation";
		const FLiveLinkRetargetResult Expected = Evaluate(Plain, Evaluator, Subject);
		ASSERT_EQ(Result.LocalTransforms.Num(), Expected.LocalTransforms.Num());
		for (int32 Bone = 0; Bone < Result.LocalTransforms.Num(); ++Bone)
		{
			// A tolerance of zero is justified because the override runs the same base code on the
			// same input, so the results must be identical.
			EXPECT_TRUE(Result.LocalTransforms[Bone].Equals(Expected.LocalTransforms[Bone], 0.f)) << Bone;
		}
		EXPECT_EQ(Result.Curve.Get(FName(TEXT("Smile"))), 0.75f);
	}

	// Another role's data is exactly of the base types: no bone is read from it, only its properties become curves.
	const std::unique_ptr<FLiveLinkBaseStaticData> BaseStatic = std::make_unique<FLiveLinkBaseStaticData>();
	BaseStatic->PropertyNames = {FName(TEXT("Height"))};
	const std::unique_ptr<FLiveLinkBaseFrameData> BaseFrame = std::make_unique<FLiveLinkBaseFrameData>();
	BaseFrame->PropertyValues = {1.5f};
	FLiveLinkRetargetResult Result;
	Evaluator.EvaluateBaseData(*Asset, BaseStatic.get(), BaseFrame.get(), 0.f, Result);
	// Still 2 from the two rounds above: base-type data must not lead to a call of the pose
	// operation, even though the curve is filled from it.
	EXPECT_EQ(Asset->PosesBuilt, 2);
	EXPECT_EQ(Result.Curve.Get(FName(TEXT("Height"))), 1.5f);
	ASSERT_EQ(Result.LocalTransforms.Num(), Body.GetNum());
	for (int32 Bone = 0; Bone < Body.GetNum(); ++Bone)
	{
		EXPECT_TRUE(Result.LocalTransforms[Bone].Equals(Body.GetRefBonePose()[Bone], 0.f)) << Bone;
	}
}
