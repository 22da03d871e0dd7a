#pragma once

#include "CoreMinimal.h"
#include "LiveLinkRetargetEvaluator.h"
#include "OutputFile.h"
#include "ReferenceSkeleton.h"
#include "UObject/GCObject.h"

#include <map>
#include <memory>
#include <string>

class ILiveLinkClient;
class UBlueprint;
class ULiveLinkRetargetAsset;

/**
 * Retargets Live Link subjects onto one target skeleton, as a skeletal mesh animated from Live Link would: a
 * Blueprint deriving from the plug-in's remap asset class overrides one name event, each subject gets its own
 * instance of that Blueprint, and FLiveLinkRetargetEvaluator evaluates the instance against the skeleton. Optionally
 * writes every evaluated pose as JSON Lines:
 * {"subject": NAME, "time": SECONDS, "bones": [{"name": BONE, "transform": [qx, qy, qz, qw, tx, ty, tz]}, ...]}
 * with every bone of the skeleton, in skeleton order, in component space. Game thread.
 */
class FRetargetPreview : public FGCObject
{
public:
	/** How stream bone names become mesh bone names. */
	struct FNameRule
	{
		/** Override GetBonePrefix with this prefix; otherwise GetRemappedBoneName with BoneMap. */
		bool bUsePrefix = true;
		FString BonePrefix;
		/** Stream bone name to mesh bone name; names it does not hold map to None. */
		TMap<FName, FName> BoneMap;
	};

	/**
	 * Loads the skeleton of the glTF file at TargetPath and makes the remap Blueprint for Rule. False with the reason
	 * in OutError when the file does not load or the plug-in has no remap asset class. Returns null on failure.
	 */
	static std::unique_ptr<FRetargetPreview> Create(const FString& TargetPath, const FNameRule& Rule, FString& OutError);

	/**
	 * Reads a bone map file: one JSON object whose members map stream bone names to mesh bone names (strings).
	 * False with the reason in OutError otherwise.
	 */
	static bool ReadBoneMap(const std::string& Path, TMap<FName, FName>& OutMap, std::string& OutError);

	~FRetargetPreview() override;

	/** Creates or truncates the pose file; false with the reason in OutError. */
	bool OpenPoseFile(const std::string& Path, std::string& OutError);

	/**
	 * Evaluates the latest frame of the enabled subject SubjectName and, with a pose file, writes the pose stamped
	 * Seconds (since the host started). False when the client has no frame for the subject.
	 */
	bool EvaluateSubject(ILiveLinkClient& Client, FName SubjectName, float DeltaTime, double Seconds);

	/** The component-space translation of the target's bone that the subject's hips drive, from the latest evaluation. */
	bool GetHipsPosition(FName SubjectName, FVector& OutPosition) const;

	/** Hands what was written so far to the pose file; false once a write has failed. */
	bool Flush();

	/** The pose file, for its error and its close. */
	FOutputFile& GetPoseFile() { return PoseFile; }

	/** The subject's latest evaluated pose, or null before its first evaluation. */
	const FLiveLinkRetargetResult* FindLatestResult(FName SubjectName) const { return LatestResults.Find(SubjectName); }

	/** The index of the target's bone that the stream bone of that name drives, or INDEX_NONE. */
	int32 FindTargetBoneIndex(FName StreamBoneName) const;

	const FReferenceSkeleton& GetSkeleton() const { return Skeleton; }
	/** The target's bone that the stream's hips map to, or None when the rule maps them to no bone of the target. */
	FName GetHipsBoneName() const { return HipsBoneName; }

	void AddReferencedObjects(FReferenceCollector& Collector) override;
	FString GetReferencerName() const override { return TEXT("FRetargetPreview"); }

private:
	FRetargetPreview() = default;

	FReferenceSkeleton Skeleton;
	FNameRule NameRule;
	std::unique_ptr<FLiveLinkRetargetEvaluator> Evaluator;
	UBlueprint* Blueprint = nullptr;
	/** One asset instance per subject name, as each animated mesh has its own. */
	TMap<FName, ULiveLinkRetargetAsset*> Assets;
	TMap<FName, FLiveLinkRetargetResult> LatestResults;
	FName HipsBoneName;
	int32 HipsBoneIndex = INDEX_NONE;
	FOutputFile PoseFile;
	std::string Line;
};
