#pragma once

#include "CoreMinimal.h"
#include "LiveLinkRetargetAsset.h"
#include "UObject/ObjectMacros.h"
#include "OstrelLiveLinkRemapAsset.generated.h"

class UBlueprint;

UCLASS(Blueprintable)
/**
 * Applies an animation subject's frames to a skeletal mesh. Every evaluation starts from the mesh's reference pose;
 * each streamed rotation is applied on top of the matching mesh bone's reference orientation in component space,
 * bone lengths and scales stay the mesh's, and only the hips also take the streamed position. Stream bone and curve
 * names reach the mesh through four events that a Blueprint deriving from this class may override; every answer is
 * cached per name until that Blueprint is recompiled. On the first evaluation that finds the hips in the mesh, the
 * mesh's reference orientations in component space are computed once and kept for the life of the object.
 *
 * One instance is evaluated by one thread at a time, never while its Blueprint is being recompiled; the events run
 * on the evaluating thread.
 */
class OSTRELLIVELINKRUNTIME_API UOstrelLiveLinkRemapAsset : public ULiveLinkRetargetAsset
{
	GENERATED_BODY()

public:
	/** Binds the cache reset to the deriving Blueprint's OnCompiled when this object's class comes from a Blueprint. */
	explicit UOstrelLiveLinkRemapAsset(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Removes the OnCompiled binding, if any, then destroys as the base does. */
	virtual void BeginDestroy() override;

	/**
	 * The engine's pose hook, called for an animation subject just before BuildPoseAndCurveFromBaseData with the
	 * same data: builds the pose through BuildPoseFromFrame.
	 */
	virtual void BuildPoseFromAnimationData(float DeltaTime, const FLiveLinkSkeletonStaticData* InSkeletonData,
		const FLiveLinkAnimationFrameData* InFrameData, FCompactPose& OutPose) override;

	/**
	 * The engine's pose-and-curve hook, called for a subject of every role: goes through BuildPoseAndCurvesFromFrame
	 * for the curves, leaving the pose to the pose hook. For an animation subject that hook has just built it from
	 * the same data; the data of any other role holds no bones, and is not even of the skeleton's type.
	 */
	virtual void BuildPoseAndCurveFromBaseData(float DeltaTime, const FLiveLinkBaseStaticData* InBaseStaticData,
		const FLiveLinkBaseFrameData* InBaseFrameData, FCompactPose& OutPose, FBlendedCurve& OutCurve) override;

	/**
	 * Builds OutPose from one frame: reference pose, each stream bone's rotation on the mesh bone of its remapped
	 * name, and the hips at the streamed position, (X, Z, -Y) of the frame's hips translation, in component space.
	 * Does nothing when either data pointer is null. The delta time is not used. Name lists are taken from the
	 * calling thread's FMemStack and released when the call returns. Subclasses may override it.
	 */
	virtual void BuildPoseFromFrame(float DeltaTime, const FLiveLinkSkeletonStaticData* InSkeletonData,
		const FLiveLinkAnimationFrameData* InFrameData, FCompactPose& OutPose);

	/**
	 * Builds OutPose through BuildPoseFromFrame when both data pointers are set, remaps the property names whenever
	 * the static data is set, and, whenever the frame data is set, passes the property values under their remapped
	 * names through RemapCurveElements into OutCurve. Called directly, the data must be an animation subject's
	 * (skeleton static data and animation frame data); reached through the engine's curve hook, the pose is left to
	 * that hook's rule. Subclasses may override it.
	 */
	virtual void BuildPoseAndCurvesFromFrame(float DeltaTime, const FLiveLinkBaseStaticData* InBaseStaticData,
		const FLiveLinkBaseFrameData* InBaseFrameData, FCompactPose& OutPose, FBlendedCurve& OutCurve);

	/** Blueprint Implementable function for getting a remapped bone name from the original */
	UFUNCTION(BlueprintNativeEvent, Category = "Velcast Live Link Remap")
	FName GetRemappedBoneName(FName BoneName) const;

	/** Blueprint Implementable function for getting a remapped curve name from the original */
	UFUNCTION(BlueprintNativeEvent, Category = "Velcast Live Link Remap")
	FName GetRemappedCurveName(FName CurveName) const;

	/** Blueprint Implementable function for remapping, adding or otherwise modifying the curve element data from Live Link. This is run after GetRemappedCurveName */
	UFUNCTION(BlueprintNativeEvent, Category = "Velcast Live Link Remap")
	void RemapCurveElements(UPARAM(ref) TMap<FName, float>& CurveItems) const;

	UFUNCTION(BlueprintNativeEvent, Category = "Velcast Live Link Retarget")
	// The text put in front of every stream bone name by the default GetRemappedBoneName; None (the default) for none.
	FName GetBonePrefix() const;

	/** Empties both name caches, so that the next evaluation asks the recompiled events again. Game thread. */
	void OnBlueprintCompiled(UBlueprint* Blueprint);

protected:
	/** Stream bone name to the name GetRemappedBoneName gave for it; one entry per stream bone name met. */
	TMap<FName, FName> BoneNameCache;
	/** Stream property name to the name GetRemappedCurveName gave for it; one entry per property name met. */
	TMap<FName, FName> CurveNameCache;
	/** This object's binding on the deriving Blueprint's OnCompiled; unset for instances of the native class. */
	FDelegateHandle BlueprintCompiledHandle;


	UPROPERTY()
	// Whether the reference state (this flag and the three fields below, serialised with the object) has been
	// computed; once set, nothing recomputes or clears it.
	bool bHaveInit = false;

	UPROPERTY()
	// Per mesh bone index, the bone's reference rotation in component space.
	TArray<FQuat> WorldRotations;

	UPROPERTY()
	// Per mesh bone index, the bone's reference position in component space, parent scales left out.
	TArray<FVector> WorldPositions;

	UPROPERTY()
	// The reference transform in component space of the hips' parent bone; identity when the hips are the root.
	FTransform HipsParentsTransform = FTransform::Identity;

private:
	/** Set while the engine's curve hook runs BuildPoseAndCurvesFromFrame, which then leaves the pose alone. */
	bool bInCurveHook = false;
};
