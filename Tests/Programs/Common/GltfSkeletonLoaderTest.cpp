// Importing glTF skeletons: the real idle.glb, exact frame conversion on a hand-written file, and refused files.

#include "BoneContainer.h"
#include "BonePose.h"
#include "GltfSkeletonLoader.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	// Passes the length explicitly, so binary contents with zero bytes inside reach the loader
	// whole.
	bool LoadText(const std::string& Text, FReferenceSkeleton& OutSkeleton, FString& OutError)
	{
		const uint8* Bytes = reinterpret_cast<const uint8*>(Text.data());
		return FGltfSkeletonLoader::LoadFromMemory(Bytes, int64(Text.size()), OutSkeleton, OutError);
	}

	/** Every bone's component-space transform, composed from the reference pose. */
	TArray<FTransform> ComponentSpace(const FReferenceSkeleton& Skeleton)
	{
		// Declared before the poses, so it is destroyed after them; Pose is given its address.
		const FBoneContainer Container(Skeleton);
		FCompactPose Pose;
		Pose.SetBoneContainer(&Container);
		Pose.ResetToRefPose();
		FCSPose<FCompactPose> ComponentPose;
		ComponentPose.InitPose(Pose);
		return ComponentPose.GetTransforms();
	}

	// Builds a binary glTF file: the four magic letters, the version and the total length, 12
	// bytes in all, then the chunks. Length is written as given and not computed, which lets a
	// case claim a size that the file does not have.
	std::string Glb(uint32 Version, uint32 Length, const std::string& Chunks)
	{
		std::string Bytes = "glTF";
		for (const uint32 Value : {Version, Length})
		{
			for (int32 Shift = 0; Shift < 32; Shift += 8)
			{
				// Numbers are stored lowest byte first: 4096 becomes 00 10 00 00.
				Bytes += char((Value >> Shift) & 0xFF);
			}
		}
		return Bytes + Chunks;
	}

	// Sine and cosine of 45 degrees, the half-angle that a quaternion holds for a quarter turn.
	const float Half = 0.70710678f;
}

TEST(GltfSkeletonLoader, ImportsTheIdleSkeleton)
{
	FReferenceSkeleton Skeleton;
	FString Error;
	const FString Path = FString(OSTREL_SOURCE_DIR) + TEXT("/Tests/Data/idle.glb");
	ASSERT_TRUE(FGltfSkeletonLoader::LoadFromFile(Path, Skeleton, Error)) << *Error;
	// The 62 Avatar_ joints counted below plus their ancestor Armature.
	ASSERT_EQ(Skeleton.GetNum(), 63);
	EXPECT_EQ(Skeleton.GetBoneName(0), FName(TEXT("Armature")));

	int32 NumAvatarJoints = 0;
	for (int32 Bone = 0; Bone < Skeleton.GetNum(); ++Bone)
	{
		const FString BoneName = Skeleton.GetBoneName(Bone).ToString();
		NumAvatarJoints += BoneName.StartsWith(TEXT("Avatar_"), ESearchCase::CaseSensitive) ? 1 : 0;
		// Parents must come before their children, so that a single forward pass can compose the
		// transforms. The root passes too, as its parent index is -1.
		EXPECT_LT(Skeleton.GetParentIndex(Bone), Bone);
		// The file's root scale must end up in the translations; a scale left on a bone would be
		// applied again to everything below it.
		EXPECT_TRUE(Skeleton.GetRefBonePose()[Bone].GetScale3D().Equals(FVector(1.f, 1.f, 1.f), 1e-6f)) << Bone;
	}
	EXPECT_EQ(NumAvatarJoints, 62);

	const TCHAR* const Parents[][2] = {
		{TEXT("Avatar_Hips"), TEXT("Armature")},
		{TEXT("Avatar_Spine"), TEXT("Avatar_Hips")},
		{TEXT("Avatar_Head"), TEXT("Avatar_Neck")},
		{TEXT("Avatar_LeftShoulder"), TEXT("Avatar_Spine2")},
		{TEXT("Avatar_LeftHandThumb1"), TEXT("Avatar_LeftHand")},
		{TEXT("Avatar_RightHandPinky4"), TEXT("Avatar_RightHandPinky3")},
		{TEXT("Avatar_LeftUpLeg"), TEXT("Avatar_Hips")},
		{TEXT("Avatar_RightToeBase"), TEXT("Avatar_RightFoot")},
	};
	for (const auto& Pair : Parents)
	{
		const int32 Bone = Skeleton.FindBoneIndex(FName(Pair[0]));
		// Stops here if the bone is missing, because the next line uses Bone as an index.
		ASSERT_NE(Bone, INDEX_NONE) << Pair[0];
		EXPECT_EQ(Skeleton.GetParentIndex(Bone), Skeleton.FindBoneIndex(FName(Pair[1]))) << Pair[0];
	}

	// The file stores centimetres under a root scaled by 0.01: the import must come out at true size, Z up.
	const TArray<FTransform> Component = ComponentSpace(Skeleton);
	// Component space is used because local translations alone do not show height; each value here
	// includes all the parents above the bone.
	const FVector Hips = Component[Skeleton.FindBoneIndex(FName(TEXT("Avatar_Hips")))].GetTranslation();
	const FVector Head = Component[Skeleton.FindBoneIndex(FName(TEXT("Avatar_Head")))].GetTranslation();
	const FVector LeftFoot = Component[Skeleton.FindBoneIndex(FName(TEXT("Avatar_LeftFoot")))].GetTranslation();
	const FVector LeftHand = Component[Skeleton.FindBoneIndex(FName(TEXT("Avatar_LeftHand")))].GetTranslation();
	const FVector RightHand = Component[Skeleton.FindBoneIndex(FName(TEXT("Avatar_RightHand")))].GetTranslation();
	EXPECT_NEAR(Hips.Z, 100.f, 15.f);
	EXPECT_GT(Head.Z - Hips.Z, 30.f);
	EXPECT_LT(Head.Z - Hips.Z, 90.f);
	EXPECT_LT(LeftFoot.Z, 20.f);
	// The hands hang at the sides, mirror images of each other across the body.
	EXPECT_NEAR(LeftHand.Z, RightHand.Z, 2.f);
	// Adds the distances along both horizontal axes, so the check holds whichever way the body
	// faces.
	EXPECT_GT(FMath::Abs(LeftHand.X - RightHand.X) + FMath::Abs(LeftHand.Y - RightHand.Y), 50.f);
}

TEST(GltfSkeletonLoader, ConvertsIntoTheEngineFrameExactly)
{
	// Root: a quarter turn about +Y, scale 2, at (1, 2, 3) m. Child: a quarter turn about +X, 0.5 m along Z.
	// Holder: a mesh node given by a matrix (a quarter turn about +Z, scale 0.5, 1 m along Y); not a bone itself,
	// so its child Tip hangs from Child.
	const std::string Text = R"({
		"asset": {"version": "2.0"},
		"scene": 0,
		"scenes": [{"nodes": [0]}],
		"meshes": [{"primitives": []}],
		"nodes": [
			{"name": "Root", "translation": [1, 2, 3], "rotation": [0, 0.70710678, 0, 0.70710678], "scale": [2, 2, 2],
			 "children": [1]},
			{"name": "Child", "translation": [0, 0, 0.5], "rotation": [0.70710678, 0, 0, 0.70710678], "children": [2]},
			{"name": "Holder", "mesh": 0, "children": [3],
			 "matrix": [0, 0.5, 0, 0,  -0.5, 0, 0, 0,  0, 0, 0.5, 0,  0, 1, 0, 1]},
			{"name": "Tip", "translation": [1, 0, 0]}
		]
	})";
	FReferenceSkeleton Skeleton;
	FString Error;
	ASSERT_TRUE(LoadText(Text, Skeleton, Error)) << *Error;
	// Four nodes give three bones, since Holder carries a mesh.
	ASSERT_EQ(Skeleton.GetNum(), 3);

	// Local values, with the scales of the parents already multiplied in. Child's 0.5 m along Z
	// doubles under Root to 1 m and becomes (0, 100, 0). Tip's 1 m along X is halved and turned by
	// Holder to 0.5 m along Y, plus Holder's own 1 m is 1.5 m; Root's scale makes it 3 m, hence
	// (0, 0, 300).
	struct FExpected
	{
		const TCHAR* Name;
		int32 Parent;
		FQuat Rotation;
		FVector Translation;
	};
	// Positions (x, y, z) m become 100 * (x, z, y) cm; rotations (x, y, z, w) become (-x, -z, -y, w); each bone is
	// then made relative to its parent bone.
	const FExpected Expected[] = {
		{TEXT("Root"), INDEX_NONE, FQuat(0.f, 0.f, -Half, Half), FVector(100.f, 300.f, 200.f)},
		{TEXT("Child"), 0, FQuat(-Half, 0.f, 0.f, Half), FVector(0.f, 100.f, 0.f)},
		{TEXT("Tip"), 1, FQuat(0.f, -Half, 0.f, Half), FVector(0.f, 0.f, 300.f)},
	};
	for (int32 Bone = 0; Bone < 3; ++Bone)
	{
		const FExpected& Case = Expected[Bone];
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Skeleton.GetBoneName(Bone), FName(Case.Name));
		EXPECT_EQ(Skeleton.GetParentIndex(Bone), Case.Parent);
		const FTransform& Local = Skeleton.GetRefBonePose()[Bone];
		const FQuat& Rotation = Local.GetRotation();
		EXPECT_TRUE(Rotation.Equals(Case.Rotation, 1e-5f))
			<< Rotation.X << " " << Rotation.Y << " " << Rotation.Z << " " << Rotation.W;
		EXPECT_TRUE(Local.GetTranslation().Equals(Case.Translation, 1e-3f))
			<< Local.GetTranslation().X << " " << Local.GetTranslation().Y << " " << Local.GetTranslation().Z;
		// Root's 2 and Holder's 0.5 must have gone into the translations, leaving each bone at
		// unit scale.
		EXPECT_TRUE(Local.GetScale3D().Equals(FVector(1.f, 1.f, 1.f)));
	}
}

TEST(GltfSkeletonLoader, SkinJointsAndTheirAncestorsAreTheBones)
{
	// Node 3 carries no mesh but is not a joint, so the skin leaves it out; Hips's ancestor Armature comes along.
	const std::string Text = R"({
		"asset": {"version": "2.1"},
		"skins": [{"joints": [2, 1]}, {"joints": [3]}],
		"nodes": [
			{"name": "Armature", "children": [1, 3]},
			{"name": "Hips", "children": [2]},
			{"name": "Spine"},
			{"name": "Camera"}
		]
	})";
	FReferenceSkeleton Skeleton;
	FString Error;
	ASSERT_TRUE(LoadText(Text, Skeleton, Error)) << *Error;
	// Joints 2 and 1 of the first skin plus Armature. The second skin lists node 3, yet Camera
	// must be absent, so only the first skin chooses the bones.
	ASSERT_EQ(Skeleton.GetNum(), 3);
	// The skin names Spine before Hips, but the bones still come out with the parent first.
	EXPECT_EQ(Skeleton.GetBoneName(2), FName(TEXT("Spine")));
	EXPECT_EQ(Skeleton.GetParentIndex(2), 1);
	EXPECT_EQ(Skeleton.FindBoneIndex(FName(TEXT("Camera"))), INDEX_NONE);
}

TEST(GltfSkeletonLoader, RefusesUnreadableAndMalformedFiles)
{
	// Error is only a part of the expected message, so the rest of the wording may change without
	// breaking the case.
	struct FCase
	{
		const char* What;
		std::string Contents;
		const TCHAR* Error;
	};
	// The broken JSON ends after ten bytes, so the error is reported at offset 10, one past the
	// last. "A" and "a" clash, and "none" is refused as None, because bone names ignore case. The
	// overrunning chunk claims 16 bytes where only 4 follow its header. The chunk strings are
	// built with an explicit length of 12, as they would otherwise end at their first zero byte.
	const FCase Cases[] = {
		{"empty", "", TEXT("empty")},
		{"broken JSON", R"({"asset": )", TEXT("invalid JSON at byte 10")},
		{"bad escape", R"({"a": "\q"})", TEXT("unknown escape")},
		{"deep nesting", std::string(2000, '['), TEXT("nesting too deep")},
		{"not an object", "[]", TEXT("not an object")},
		{"no version", R"({"nodes": [{}]})", TEXT("no asset version")},
		{"version 1", R"({"asset": {"version": "1.0"}, "nodes": [{}]})", TEXT("unsupported glTF version 1.0")},
		{"no nodes", R"({"asset": {"version": "2.0"}})", TEXT("no nodes")},
		{"child out of range", R"({"asset": {"version": "2.0"}, "nodes": [{"children": [1]}]})",
			TEXT("not a node index")},
		{"two parents", R"({"asset": {"version": "2.0"}, "nodes": [{"children": [2]}, {"children": [2]}, {}]})",
			TEXT("node 2 has more than one parent")},
		{"cycle", R"({"asset": {"version": "2.0"}, "nodes": [{"children": [1]}, {"children": [0]}]})", TEXT("cycle")},
		{"two trees", R"({"asset": {"version": "2.0"}, "nodes": [{"name": "A"}, {"name": "B"}]})",
			TEXT("more than one tree (A and B")},
		{"same name", R"({"asset": {"version": "2.0"}, "nodes": [{"name": "A", "children": [1]}, {"name": "a"}]})",
			TEXT("two bones are named a")},
		{"named None", R"({"asset": {"version": "2.0"}, "nodes": [{"name": "none"}]})", TEXT("node 0 is named None")},
		{"short rotation", R"({"asset": {"version": "2.0"}, "nodes": [{"rotation": [0, 0, 1]}]})",
			TEXT("\"rotation\" must be 4 numbers")},
		{"zero rotation", R"({"asset": {"version": "2.0"}, "nodes": [{"rotation": [0, 0, 0, 0]}]})",
			TEXT("zero rotation")},
		{"matrix and TRS",
			R"({"asset": {"version": "2.0"},
				"nodes": [{"scale": [1, 1, 1], "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]}]})",
			TEXT("both \"matrix\"")},
		{"only meshes", R"({"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}]})", TEXT("no bones")},
		{"bad joint", R"({"asset": {"version": "2.0"}, "skins": [{"joints": [5]}], "nodes": [{}]})",
			TEXT("joint that is not a node index")},
		{"glb truncated", Glb(2, 4096, ""), TEXT("length of 4096 bytes but the file has 12")},
		{"glb version 1", Glb(1, 12, ""), TEXT("unsupported .glb version 1")},
		{"glb chunk overruns", Glb(2, 24, std::string("\x10\0\0\0JSON{}  ", 12)), TEXT("chunk runs past the end")},
		{"glb first chunk binary", Glb(2, 24, std::string("\x04\0\0\0BIN\0{}  ", 12)),
			TEXT("first .glb chunk is not JSON")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		// A new skeleton and message for each case, so nothing left by one refusal can make the
		// next one pass.
		FReferenceSkeleton Skeleton;
		FString Error;
		EXPECT_FALSE(LoadText(Case.Contents, Skeleton, Error));
		EXPECT_TRUE(Error.Contains(Case.Error, ESearchCase::CaseSensitive)) << *Error;
		// A refused file must not leave some of its bones behind.
		EXPECT_EQ(Skeleton.GetNum(), 0);
	}

	FReferenceSkeleton Skeleton;
	FString Error;
	// Loading by path puts the file name in front of the message, which loading from memory cannot
	// do.
	EXPECT_FALSE(FGltfSkeletonLoader::LoadFromFile(TEXT("/nonexistent/skeleton.glb"), Skeleton, Error));
	EXPECT_TRUE(Error.StartsWith(TEXT("/nonexistent/skeleton.glb: cannot read the file"), ESearchCase::CaseSensitive))
		<< *Error;
}
