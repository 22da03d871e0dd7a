#include "OstrelLiveLinkRemapAsset.h"

#include "Animation/AnimCurveTypes.h"
#include "BoneContainer.h"
#include "BoneLists.h"
#include "BonePose.h"
#include "Engine/Blueprint.h"
#include "Misc/MemStack.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "UObject/WeakObjectPtr.h"

namespace
{
	typedef TArray<FName, TMemStackAllocator<>> FScratchNameArray;

	/** The stream's name of the hips bone, "Hips". */
	const FName& GetHipsStreamName()
	{
		// The bone enumeration is registered by this library's own load, before any object of this class exists.
		static const FName HipsStreamName = OstrelBones::GetBoneName(uint8(EOstrelBones::Hips));
		return HipsStreamName;
	}

	/**
	 * Appends to OutNames, in order, the remapped name of every name of Names: the cached one, or else Remap's
	 * answer, which is cached. Remap runs at most once per distinct name between cache resets.
	 */
	template <typename FRemapFunction>
	void RemapNames(const TArray<FName>& Names, TMap<FName, FName>& Cache, FScratchNameArray& OutNames,
		FRemapFunction&& Remap)
	{
		OutNames.Reserve(Names.Num());
		for (const FName& Name : Names)
		{
			if (const FName* Cached = Cache.Find(Name))
			{
				OutNames.Add(*Cached);
			}
			else
			{
				const FName Remapped = Remap(Name);
				Cache.Add(Name, Remapped);
				OutNames.Add(Remapped);
			}
		}
	}
}

UOstrelLiveLinkRemapAsset::UOstrelLiveLinkRemapAsset(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer)
{
#if WITH_EDITOR
	if (UBlueprint* Blueprint = Cast<UBlueprint>(GetClass()->ClassGeneratedBy))
	{
		BlueprintCompiledHandle =
			Blueprint->OnCompiled().AddUObject(this, &UOstrelLiveLinkRemapAsset::OnBlueprintCompiled);
	}
#endif
}

void UOstrelLiveLinkRemapAsset::BeginDestroy()
{
#if WITH_EDITOR
	if (BlueprintCompiledHandle.IsValid())
	{
		// The Blueprint may already be gone when the editor tears a class down; its event then holds nothing of ours.
		if (UBlueprint* Blueprint = Cast<UBlueprint>(GetClass()->ClassGeneratedBy))
		{
			Blueprint->OnCompiled().Remove(BlueprintCompiledHandle);
		}
		BlueprintCompiledHandle.Reset();
	}
#endif
	Super::BeginDestroy();
}

void UOstrelLiveLinkRemapAsset::BuildPoseFromAnimationData(float DeltaTime,
	const FLiveLinkSkeletonStaticData* InSkeletonData, const FLiveLinkAnimationFrameData* InFrameData,
	FCompactPose& OutPose)
{
	BuildPoseFromFrame(DeltaTime, InSkeletonData, InFrameData, OutPose);
}

void UOstrelLiveLinkRemapAsset::BuildPoseAndCurveFromBaseData(float DeltaTime,
	const FLiveLinkBaseStaticData* InBaseStaticData, const FLiveLinkBaseFrameData* InBaseFrameData,
	FCompactPose& OutPose, FBlendedCurve& OutCurve)
{
	// Building the pose here would build it twice for an animation subject, and read another role's data as a
	// skeleton's.
	bInCurveHook = true;
	BuildPoseAndCurvesFromFrame(DeltaTime, InBaseStaticData, InBaseFrameData, OutPose, OutCurve);
	bInCurveHook = false;
}

void UOstrelLiveLinkRemapAsset::OnBlueprintCompiled(UBlueprint* Blueprint)
{
	BoneNameCache.Reset();
	CurveNameCache.Reset();
}

FName UOstrelLiveLinkRemapAsset::GetBonePrefix_Implementation() const
{
	return NAME_None;
}

FName UOstrelLiveLinkRemapAsset::GetRemappedBoneName_Implementation(FName BoneName) const
{
	const FName Prefix = GetBonePrefix();
	if (Prefix.IsNone())
	{
		return BoneName;
	}
	return FName(*(Prefix.ToString() + BoneName.ToString()));
}

FName UOstrelLiveLinkRemapAsset::GetRemappedCurveName_Implementation(FName CurveName) const
{
	return CurveName;
}

void UOstrelLiveLinkRemapAsset::RemapCurveElements_Implementation(TMap<FName, float>& CurveItems) const
{
}

void UOstrelLiveLinkRemapAsset::BuildPoseFromFrame(float DeltaTime, const FLiveLinkSkeletonStaticData* InSkeletonData,
	const FLiveLinkAnimationFrameData* InFrameData, FCompactPose& OutPose)
{
	if (InSkeletonData == nullptr || InFrameData == nullptr)
	{
		return;
	}

	FMemMark Mark(FMemStack::Get());
	FScratchNameArray BoneNames;
	RemapNames(InSkeletonData->GetBoneNames(), BoneNameCache, BoneNames,
		[this](FName BoneName) { return GetRemappedBoneName(BoneName); });

	OutPose.ResetToRefPose();
	const FBoneContainer& Container = OutPose.GetBoneContainer();

	// An entry left by an earlier evaluation finds the hips too, when this subject has no bone of that name.
	const FName* CachedHipsName = BoneNameCache.Find(GetHipsStreamName());
	if (CachedHipsName == nullptr)
	{
		return;
	}
	const FName HipsName = *CachedHipsName;
	const int32 HipsMeshIndex = Container.GetPoseBoneIndexForBoneName(HipsName);
	if (HipsMeshIndex == INDEX_NONE)
	{
		return;
	}

	// The reference state is kept per mesh bone index over the whole skeleton, whichever bones this pose includes,
	// so that a pose that leaves bones out still finds every bone's reference orientation at its mesh index.
	if (!bHaveInit)
	{
		const TArray<FTransform>& RefBonePose = Container.GetReferenceSkeleton().GetRefBonePose();
		for (int32 Parent = Container.GetParentBoneIndex(HipsMeshIndex); Parent != INDEX_NONE;
			 Parent = Container.GetParentBoneIndex(Parent))
		{
			HipsParentsTransform = HipsParentsTransform * RefBonePose[Parent];
		}

		const int32 NumMeshBones = RefBonePose.Num();
		WorldRotations.Init(FQuat::Identity, NumMeshBones);
		WorldPositions.Init(FVector::ZeroVector, NumMeshBones);
		for (int32 Bone = 0; Bone < NumMeshBones; ++Bone)
		{
			FQuat Rotation = RefBonePose[Bone].GetRotation();
			FVector Position = RefBonePose[Bone].GetTranslation();
			const int32 Parent = Container.GetParentBoneIndex(Bone);
			if (Parent != INDEX_NONE && Parent < NumMeshBones)
			{
				Rotation = WorldRotations[Parent] * Rotation;
				Position = WorldPositions[Parent] + WorldRotations[Parent].RotateVector(Position);
			}
			WorldRotations[Bone] = Rotation;
			WorldPositions[Bone] = Position;
		}
		bHaveInit = true;
	}

	const TArray<FTransform>& FrameTransforms = InFrameData->Transforms;
	const int32 NumFrameBones = FMath::Min(BoneNames.Num(), FrameTransforms.Num());
	// Bones of a later, larger mesh than the one the reference state was computed from have no reference rotation.
	const int32 NumReferenceBones = WorldRotations.Num();
	for (int32 Index = 0; Index < NumFrameBones; ++Index)
	{
		const FName& BoneName = BoneNames[Index];
		const int32 MeshIndex = Container.GetPoseBoneIndexForBoneName(BoneName);
		if (MeshIndex == INDEX_NONE || MeshIndex >= NumReferenceBones)
		{
			continue;
		}
		const FCompactPoseBoneIndex PoseIndex = Container.MakeCompactPoseIndex(FMeshPoseBoneIndex(MeshIndex));
		if (PoseIndex == INDEX_NONE)
		{
			continue;
		}

		const FTransform& StreamTransform = FrameTransforms[Index];
		const FQuat WorldRotation = StreamTransform.GetRotation() * WorldRotations[MeshIndex];
		// Removing the parent's reference orientation, not its new one, lets the stream rotations compose down the
		// mesh's chains. A pose includes every ancestor of its bones, so the parent's mesh index is below this one's.
		const FCompactPoseBoneIndex ParentPoseIndex = Container.GetParentBoneIndex(PoseIndex);
		if (ParentPoseIndex != INDEX_NONE)
		{
			const int32 ParentMeshIndex = Container.MakeMeshPoseIndex(ParentPoseIndex).GetInt();
			OutPose[PoseIndex].SetRotation(WorldRotations[ParentMeshIndex].Inverse() * WorldRotation);
		}

		if (BoneName == HipsName)
		{
			const FVector& StreamPosition = StreamTransform.GetTranslation();
			const FTransform HipsComponentTransform(
				WorldRotation, FVector(StreamPosition.X, StreamPosition.Z, -StreamPosition.Y));
			OutPose[PoseIndex] = HipsComponentTransform * HipsParentsTransform.Inverse();
		}
	}
}

void UOstrelLiveLinkRemapAsset::BuildPoseAndCurvesFromFrame(float DeltaTime,
	const FLiveLinkBaseStaticData* InBaseStaticData, const FLiveLinkBaseFrameData* InBaseFrameData,
	FCompactPose& OutPose, FBlendedCurve& OutCurve)
{
	if (InBaseStaticData != nullptr && InBaseFrameData != nullptr && !bInCurveHook)
	{
		BuildPoseFromFrame(DeltaTime, static_cast<const FLiveLinkSkeletonStaticData*>(InBaseStaticData),
			static_cast<const FLiveLinkAnimationFrameData*>(InBaseFrameData), OutPose);
	}
	if (InBaseStaticData == nullptr)
	{
		return;
	}

	FMemMark Mark(FMemStack::Get());
	FScratchNameArray CurveNames;
	RemapNames(InBaseStaticData->PropertyNames, CurveNameCache, CurveNames,
		[this](FName CurveName) { return GetRemappedCurveName(CurveName); });
	if (InBaseFrameData == nullptr)
	{
		return;
	}

	TMap<FName, float> CurveItems;
	CurveItems.Reserve(CurveNames.Num());
	const TArray<float>& PropertyValues = InBaseFrameData->PropertyValues;
	if (PropertyValues.Num() == CurveNames.Num())
	{
		for (int32 Index = 0; Index < CurveNames.Num(); ++Index)
		{
			CurveItems.Add(CurveNames[Index], PropertyValues[Index]);
		}
	}
	RemapCurveElements(CurveItems);
	BuildCurveData(CurveItems, OutPose, OutCurve);
}
