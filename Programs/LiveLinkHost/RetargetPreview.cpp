/*
 * Builds a remap Blueprint from a name rule and uses it to pose a target skeleton from live
 * subjects. Create does the one-time work: skeleton, evaluator, Blueprint and the bone that the
 * hips map to. EvaluateSubject then runs per subject, making its asset instance on first use,
 * storing the pose in LatestResults and, when a pose file is open, appending one JSON line to it.
 * GetHipsPosition reads the stored pose, so it has an answer only after a successful evaluation.
 * Appended lines reach the file when Flush is called.
 */
#include "RetargetPreview.h"

#include "Engine/Blueprint.h"
#include "FrameRecorder.h"
#include "GltfSkeletonLoader.h"
#include "ILiveLinkClient.h"
#include "JsonValue.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "LiveLinkRetargetAsset.h"
#include "OstrelPluginAccess.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

std::unique_ptr<FRetargetPreview> FRetargetPreview::Create(const FString& TargetPath, const FNameRule& Rule, FString& OutError)
{
	std::unique_ptr<FRetargetPreview> Preview(new FRetargetPreview());
	if (!FGltfSkeletonLoader::LoadFromFile(TargetPath, Preview->Skeleton, OutError))
	{
		return nullptr;
	}
	UClass* RemapClass =
		FOstrelPluginAccess::FindPluginClass(TEXT("OstrelLiveLinkRemapAsset"), ULiveLinkRetargetAsset::StaticClass(), OutError);
	if (RemapClass == nullptr)
	{
		return nullptr;
	}
	Preview->Evaluator = std::make_unique<FLiveLinkRetargetEvaluator>(Preview->Skeleton);
	Preview->NameRule = Rule;

	// The Blueprint a user would make in the editor: one event graph that overrides how bone names are found.
	Preview->Blueprint = FKismetEditorUtilities::CreateBlueprint(RemapClass, nullptr, FName(TEXT("BP_LiveLinkHostRemap")));
	// The stream's name for the hips, mapped below by the same rule as every other bone: prefix
	// "Rig_" gives "Rig_Hips", while a bone map gives whatever it holds for "Hips", or None.
	FString HipsName = TEXT("Hips");
	if (Rule.bUsePrefix)
	{
		const FName Prefix(*Rule.BonePrefix);
		// The graph runs long after Create has returned, so it captures the prefix by value, as
		// the other branch does with its map.
		FKismetEditorUtilities::AddEventGraph(Preview->Blueprint, FName(TEXT("GetBonePrefix")),
			[Prefix](UObject* Self, FBlueprintEventParms& Parms) { Parms.SetReturnValue<FName>(Prefix); });
		HipsName = Rule.BonePrefix + HipsName;
		Preview->HipsBoneName = FName(*HipsName);
	}
	else
	{
		const TMap<FName, FName> BoneMap = Rule.BoneMap;
		FKismetEditorUtilities::AddEventGraph(Preview->Blueprint, FName(TEXT("GetRemappedBoneName")),
			[BoneMap](UObject* Self, FBlueprintEventParms& Parms)
			{
				const FName* Found = BoneMap.Find(Parms.Get<FName>(FName(TEXT("BoneName"))));
				Parms.SetReturnValue<FName>(Found != nullptr ? *Found : FName());
			});
		const FName* Hips = Rule.BoneMap.Find(FName(*HipsName));
		Preview->HipsBoneName = Hips != nullptr ? *Hips : FName();
	}
	// Compiled after the graph is added, so that the generated class that EvaluateSubject
	// instantiates carries the override.
	FKismetEditorUtilities::CompileBlueprint(Preview->Blueprint);
	Preview->HipsBoneIndex = Preview->HipsBoneName.IsNone() ? INDEX_NONE : Preview->Skeleton.FindBoneIndex(Preview->HipsBoneName);
	// Keeps name and index in step: either both denote a bone of the skeleton or the name is None
	// and the index INDEX_NONE.
	if (Preview->HipsBoneIndex == INDEX_NONE)
	{
		Preview->HipsBoneName = FName();
	}
	return Preview;
}

// Applies the name rule directly, without running the Blueprint, so it must stay in agreement with
// the graphs made in Create. With prefix "Rig_", stream bone "Spine" is looked up as "Rig_Spine";
// in map mode a bone without an entry gives INDEX_NONE.
int32 FRetargetPreview::FindTargetBoneIndex(FName StreamBoneName) const
{
	if (NameRule.bUsePrefix)
	{
		return Skeleton.FindBoneIndex(FName(*(NameRule.BonePrefix + StreamBoneName.ToString())));
	}
	const FName* Found = NameRule.BoneMap.Find(StreamBoneName);
	return Found != nullptr ? Skeleton.FindBoneIndex(*Found) : INDEX_NONE;
}

bool FRetargetPreview::ReadBoneMap(const std::string& Path, TMap<FName, FName>& OutMap, std::string& OutError)
{
	std::ifstream File(Path, std::ios::binary);
	if (!File)
	{
		OutError = "cannot read the bone map '" + Path + "': " + std::strerror(errno);
		return false;
	}
	std::ostringstream Text;
	Text << File.rdbuf();
	FJsonValue Root;
	std::string Error;
	if (!FJsonValue::Parse(Text.str(), Root, Error))
	{
		OutError = "the bone map '" + Path + "' is not JSON: " + Error;
		return false;
	}
	if (Root.Type != FJsonValue::EType::Object)
	{
		OutError = "the bone map '" + Path + "' must be one JSON object of stream bone name to mesh bone name";
		return false;
	}
	// OutMap stays untouched until the root is known to be an object. A member that is not a
	// string ends the read with the earlier members already added.
	OutMap.Empty();
	for (const std::pair<std::string, FJsonValue>& Member : Root.Object)
	{
		if (Member.second.Type != FJsonValue::EType::String)
		{
			OutError = "the bone map '" + Path + "' maps '" + Member.first + "' to something that is not a bone name";
			return false;
		}
		OutMap.Add(FName(Member.first.c_str()), FName(Member.second.String.c_str()));
	}
	return true;
}

FRetargetPreview::~FRetargetPreview() = default;

bool FRetargetPreview::OpenPoseFile(const std::string& Path, std::string& OutError)
{
	return PoseFile.Open(Path, OutError);
}

bool FRetargetPreview::EvaluateSubject(ILiveLinkClient& Client, FName SubjectName, float DeltaTime, double Seconds)
{
	ULiveLinkRetargetAsset** Found = Assets.Find(SubjectName);
	ULiveLinkRetargetAsset* Asset = Found != nullptr ? *Found : nullptr;
	if (Asset == nullptr)
	{
		// The instance is kept for the subject's later frames, so whatever state it holds carries
		// over from one evaluation to the next.
		Asset = NewObject<ULiveLinkRetargetAsset>(GetTransientPackage(), Blueprint->GeneratedClass);
		Asset->Initialize();
		Assets.Add(SubjectName, Asset);
	}
	FLiveLinkRetargetResult& Result = LatestResults.FindOrAdd(SubjectName);
	if (!Evaluator->EvaluateSubject(*Asset, Client, SubjectName, DeltaTime, Result))
	{
		return false;
	}
	if (!PoseFile.IsOpen())
	{
		// Without a pose file the evaluation still counts: its result is already in LatestResults.
		return true;
	}

	const FBoneContainer& Bones = Evaluator->GetBoneContainer();
	Line.clear();
	Line += "{\"subject\": ";
	Line += FJsonValue::Quote(SubjectName.ToString().GetStdString());
	char Time[32];
	std::snprintf(Time, sizeof(Time), "%.6f", Seconds);
	Line += ", \"time\": ";
	Line += Time;
	Line += ", \"bones\": [";
	for (int32 Index = 0; Index < Result.ComponentTransforms.Num(); ++Index)
	{
		// The transforms are indexed by compact pose, but names belong to the skeleton, so the
		// index is converted before the name is looked up.
		const int32 MeshIndex = Bones.MakeMeshPoseIndex(FCompactPoseBoneIndex(Index)).GetInt();
		const FTransform& Transform = Result.ComponentTransforms[Index];
		const FQuat& Rotation = Transform.GetRotation();
		const FVector& Translation = Transform.GetTranslation();
		const float Values[7] = {Rotation.X, Rotation.Y, Rotation.Z, Rotation.W, Translation.X, Translation.Y, Translation.Z};
		Line += Index == 0 ? "{\"name\": " : ", {\"name\": ";
		Line += FJsonValue::Quote(Skeleton.GetBoneName(MeshIndex).ToString().GetStdString());
		Line += ", \"transform\": [";
		for (int32 Value = 0; Value < 7; ++Value)
		{
			if (Value > 0)
			{
				Line += ", ";
			}
			FFrameRecorder::AppendFloat(Line, Values[Value]);
		}
		Line += "]}";
	}
	Line += "]}\n";
	PoseFile.Append(Line);
	return true;
}

bool FRetargetPreview::GetHipsPosition(FName SubjectName, FVector& OutPosition) const
{
	const FLiveLinkRetargetResult* Result = LatestResults.Find(SubjectName);
	if (Result == nullptr || HipsBoneIndex == INDEX_NONE)
	{
		return false;
	}
	// The opposite conversion to the one in EvaluateSubject: the hips index refers to the
	// skeleton, the stored transforms to the compact pose.
	const FCompactPoseBoneIndex Compact = Evaluator->GetBoneContainer().MakeCompactPoseIndex(FMeshPoseBoneIndex(HipsBoneIndex));
	// EvaluateSubject adds the entry before it evaluates, so after a failure the entry may hold no
	// transforms.
	if (!Result->ComponentTransforms.IsValidIndex(Compact.GetInt()))
	{
		return false;
	}
	OutPosition = Result->ComponentTransforms[Compact.GetInt()].GetTranslation();
	return true;
}

bool FRetargetPreview::Flush()
{
	return PoseFile.Flush();
}

// The Blueprint and the assets are held by raw pointers, which the garbage collector does not see;
// reporting them here keeps them alive between ticks.
void FRetargetPreview::AddReferencedObjects(FReferenceCollector& Collector)
{
	Collector.AddReferencedObject(Blueprint);
	for (auto& Pair : Assets)
	{
		Collector.AddReferencedObject(Pair.Value);
	}
}
