// Pose and curve building by the remap asset: one 59-bone stream frame onto the real 63-bone idle skeleton, with the
// name caches and the reference state already in place, as on every frame after the first.

#include "OstrelLiveLinkRemapAsset.h"

#include "Animation/AnimCurveTypes.h"
#include "BoneContainer.h"
#include "BoneLists.h"
#include "BonePose.h"
#include "Engine/Blueprint.h"
#include "GltfSkeletonLoader.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "MorvaneHelper.h"
#include "Misc/MemStack.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "UObject/UObjectGlobals.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
	/** The idle skeleton's bones carry the prefix "Avatar_", so the asset is a Blueprint that supplies it. */
	UOstrelLiveLinkRemapAsset* MakePrefixedAsset()
	{
		UBlueprint* Blueprint = FKismetEditorUtilities::CreateBlueprint(
			UOstrelLiveLinkRemapAsset::StaticClass(), nullptr, FName(TEXT("BP_BenchmarkPrefix")));
		FKismetEditorUtilities::AddEventGraph(Blueprint, FName(TEXT("GetBonePrefix")),
			[](UObject*, FBlueprintEventParms& Parms) { Parms.SetReturnValue(FName(TEXT("Avatar_"))); });
		UOstrelLiveLinkRemapAsset* Asset =
			NewObject<UOstrelLiveLinkRemapAsset>(GetTransientPackage(), Blueprint->GeneratedClass);
		Asset->AddToRoot();
		return Asset;
	}

	void BM_BuildPoseAndCurvesFromFrame(benchmark::State& State)
	{
		FReferenceSkeleton Idle;
		FString Error;
		if (!FGltfSkeletonLoader::LoadFromFile(FString(OSTREL_SOURCE_DIR) + TEXT("/Tests/Data/idle.glb"), Idle, Error))
		{
			State.SkipWithError(*Error);
			return;
		}
		const FBoneContainer Container(Idle);

		FLiveLinkSkeletonStaticData StaticData;
		FLiveLinkAnimationFrameData FrameData;
		std::mt19937 Random(59);
		std::uniform_real_distribution<float> Angle(-180.f, 180.f);
		for (int32 Bone = 0; Bone < OstrelBones::Count; ++Bone)
		{
			StaticData.BoneNames.Add(OstrelBones::GetBoneName(uint8(Bone)));
			FrameData.Transforms.Add(FTransform(FMorvaneHelper::GetQuaternion(Angle(Random), Angle(Random), Angle(Random)),
				FVector(10.f, -20.f, 95.f)));
		}

		static UOstrelLiveLinkRemapAsset* const Asset = MakePrefixedAsset();
		FCompactPose Pose;
		Pose.SetBoneContainer(&Container);
		FBlendedCurve Curve;
		Curve.InitFrom(Container);
		{
			// The first evaluation fills the name caches and computes the reference state.
			FMemMark Mark(FMemStack::Get());
			Asset->BuildPoseAndCurvesFromFrame(0.f, &StaticData, &FrameData, Pose, Curve);
		}

		for (auto _ : State)
		{
			FMemMark Mark(FMemStack::Get());
			Asset->BuildPoseAndCurvesFromFrame(0.f, &StaticData, &FrameData, Pose, Curve);
			benchmark::DoNotOptimize(Pose.GetBones().GetData());
			benchmark::ClobberMemory();
		}
		State.SetItemsProcessed(State.iterations());
		State.counters["StreamBones"] = double(StaticData.BoneNames.Num());
		State.counters["MeshBones"] = double(Container.GetNumBones());
	}
}

BENCHMARK(BM_BuildPoseAndCurvesFromFrame);

BENCHMARK_MAIN();
