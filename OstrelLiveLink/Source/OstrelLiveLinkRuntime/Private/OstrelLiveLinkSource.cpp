/*
 * Bridges one network object, UDP or TCP, to a Live Link client. ReceiveClient starts that object,
 * and frames then come back through PushFrameData, which publishes a subject's skeleton before its
 * first frame. GetNetwork picks the object for the chosen transport, so the validity check,
 * shutdown and destructor all act on the one that was started.
 */
#include "OstrelLiveLinkSource.h"
#include "BoneLists.h"
#include "ILiveLinkClient.h"
#include "MorvaneNetwork.h"
#include "OstrelLiveLinkModule.h"
#include "Roles/LiveLinkAnimationRole.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#define LOCTEXT_NAMESPACE "FOstrelLiveLinkModule"

namespace
{
	/** Creates the network object once, then stops it, points it at the source and starts it. */
	template <typename NetworkType>
	bool StartNetwork(NetworkType*& Network, FOstrelLiveLinkSource* Source)
	{
		if (Network == nullptr)
		{
			// The caller's pointer is filled through the reference, so a second ReceiveClient
			// reuses the same object instead of making another.
			Network = NewObject<NetworkType>(GetTransientPackage());
		}
		// A reused object may still be receiving, so it is stopped before pSource changes under
		// its thread. pSource must in turn be set before Start, because frames can arrive as soon
		// as that runs.
		Network->Stop();
		Network->pSource = Source;
		return Network->Start();
	}
}

FOstrelLiveLinkSource::FOstrelLiveLinkSource(FIPv4Endpoint InLocalEndpoint, bool bInIsUDP, FIPv4Endpoint InRemoteEndpoint)
	: Client(nullptr)
	, NetworkUDP(nullptr)
	, NetworkTCP(nullptr)
	, LocalEndpoint(InLocalEndpoint)
	, bIsUDP(bInIsUDP)
	, RemoteEndpoint(InRemoteEndpoint)
{
}

FOstrelLiveLinkSource::~FOstrelLiveLinkSource()
{
	// Stop is idempotent: after a shutdown request this does nothing, without one it keeps the receive thread from
	// calling back into a destroyed source.
	if (UMorvaneNetwork* Network = GetNetwork())
	{
		Network->Stop();
	}
}

UMorvaneNetwork* FOstrelLiveLinkSource::GetNetwork() const
{
	// The casts give both branches the common base type that the conditional operator needs. The
	// result is null until ReceiveClient has created the object, so callers test it.
	return bIsUDP ? static_cast<UMorvaneNetwork*>(NetworkUDP) : static_cast<UMorvaneNetwork*>(NetworkTCP);
}

void FOstrelLiveLinkSource::ReceiveClient(ILiveLinkClient* InClient, FGuid InSourceGuid)
{
	// The GUID and client are stored before the network starts, since the receive thread uses both
	// in PushFrameData.
	SourceGuid = InSourceGuid;
	Client = InClient;
	if (bIsUDP)
	{
		const FString Endpoint = LocalEndpoint.ToString();
		if (StartNetwork(NetworkUDP, this))
		{
			UE_LOG(OstrelLiveLink, Log, TEXT("Bound to Local %s success."), *Endpoint);
		}
		else
		{
			UE_LOG(OstrelLiveLink, Error, TEXT("Bound to Local %s failure."), *Endpoint);
		}
	}
	else
	{
		const FString Endpoint = RemoteEndpoint.ToString();
		if (StartNetwork(NetworkTCP, this))
		{
			UE_LOG(OstrelLiveLink, Log, TEXT("Bound to Remote %s success."), *Endpoint);
		}
		else
		{
			UE_LOG(OstrelLiveLink, Error, TEXT("Bound to Remote %s failure."), *Endpoint);
		}
	}
}

bool FOstrelLiveLinkSource::IsSourceStillValid() const
{
	UMorvaneNetwork* Network = GetNetwork();
	return Network != nullptr && Network->IsConnected();
}

bool FOstrelLiveLinkSource::RequestSourceShutdown()
{
	if (UMorvaneNetwork* Network = GetNetwork())
	{
		Network->Stop();
		UE_LOG(OstrelLiveLink, Log, TEXT("Network DisConnect."));
	}
	UE_LOG(OstrelLiveLink, Log, TEXT("RequestSourceShutdown"));
	return true;
}

FText FOstrelLiveLinkSource::GetSourceType() const
{
	return LOCTEXT("SourceType", "Velcast Live");
}

FText FOstrelLiveLinkSource::GetSourceMachineName() const
{
	return FText::FromString(bIsUDP ? LocalEndpoint.ToString() : RemoteEndpoint.ToString());
}

FText FOstrelLiveLinkSource::GetSourceStatus() const
{
	return LOCTEXT("SourceStatus", "Running");
}

void FOstrelLiveLinkSource::AddReferencedObjects(FReferenceCollector& Collector)
{
	// The source is not a UObject, so these raw pointers would not keep their objects alive
	// without being reported here. The pointer of the transport not chosen stays null.
	Collector.AddReferencedObject(NetworkUDP);
	Collector.AddReferencedObject(NetworkTCP);
}

void FOstrelLiveLinkSource::PushSubject(FName SubjectName)
{
	// With no client the name is not recorded, so a later call can still publish the subject.
	if (PushedSubjects.Contains(SubjectName) || Client == nullptr)
	{
		return;
	}
	TArray<FName> BoneNames;
	BoneNames.Reserve(OstrelBones::Count);
	for (uint8 Bone = 0; Bone < OstrelBones::Count; ++Bone)
	{
		// Names and parents share the bone index, and FPoseHolder appends its transforms in that
		// same order, so a change to the bone order must reach all three.
		BoneNames.Add(OstrelBones::GetBoneName(Bone));
	}
	const TArray<int32> BoneParents(OstrelBones::Parents, OstrelBones::Count);

	FLiveLinkStaticDataStruct StaticData(FLiveLinkSkeletonStaticData::StaticStruct());
	FLiveLinkSkeletonStaticData* SkeletonData = StaticData.Cast<FLiveLinkSkeletonStaticData>();
	SkeletonData->SetBoneNames(BoneNames);
	SkeletonData->SetBoneParents(BoneParents);
	Client->PushSubjectStaticData_AnyThread(FLiveLinkSubjectKey(SourceGuid, SubjectName), ULiveLinkAnimationRole::StaticClass(), MoveTemp(StaticData));
	PushedSubjects.Add(SubjectName);
}

void FOstrelLiveLinkSource::PushFrameData(FName SubjectName, FLiveLinkFrameDataStruct& FrameData)
{
	// Live Link needs a subject's static data before its frames, so this runs first; for a name
	// already pushed it returns at once.
	PushSubject(SubjectName);
	if (Client != nullptr)
	{
		// The frame is moved out, so the caller must not reuse its contents; with no client it is
		// left untouched.
		Client->PushSubjectFrameData_AnyThread(FLiveLinkSubjectKey(SourceGuid, SubjectName), MoveTemp(FrameData));
	}
}

#undef LOCTEXT_NAMESPACE
