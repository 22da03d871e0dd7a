#pragma once

#include "CoreMinimal.h"
#include "ILiveLinkSource.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "LiveLinkTypes.h"
#include "UObject/GCObject.h"

class ILiveLinkClient;
class UMorvaneNetworkTCP;
class UMorvaneNetworkUDP;

/**
 * One connection to a capture server as a Live Link source. The client adopts it (ReceiveClient), which creates and
 * starts the network object of the chosen transport; that object's receive thread then publishes each performer as
 * a subject (PushFrameData). The source keeps its network object alive by reporting it to the garbage collector.
 */
class OSTRELLIVELINKRUNTIME_API FOstrelLiveLinkSource : public ILiveLinkSource, public FGCObject
{
public:
	/** Stores the three values; creates no network object and opens no socket. */
	FOstrelLiveLinkSource(FIPv4Endpoint InLocalEndpoint, bool bInIsUDP, FIPv4Endpoint InRemoteEndpoint);
	/** Stops the network object, so that a source destroyed without a shutdown request is never called back. */
	virtual ~FOstrelLiveLinkSource();

	/** Game thread: stores the client and GUID, then creates (first time only), stops and starts the network object. */
	virtual void ReceiveClient(ILiveLinkClient* InClient, FGuid InSourceGuid) override;
	/** True while the network object of the chosen transport exists and reports a connected socket. */
	virtual bool IsSourceStillValid() const override;
	/** Stops the network object, if any; always ready to be destroyed at once. */
	virtual bool RequestSourceShutdown() override;
	virtual FText GetSourceType() const override;
	/** The endpoint in use: the local one for UDP, the remote one for TCP. */
	virtual FText GetSourceMachineName() const override;
	virtual FText GetSourceStatus() const override;

	virtual void AddReferencedObjects(FReferenceCollector& Collector) override;

	/** Receive thread: pushes the subject's static data the first time this source meets the name. */
	void PushSubject(FName SubjectName);
	/** Receive thread: publishes the subject if new, then moves the frame into the client. */
	void PushFrameData(FName SubjectName, FLiveLinkFrameDataStruct& FrameData);

	const FIPv4Endpoint& GetLocalEndpoint() const { return LocalEndpoint; }
	const FIPv4Endpoint& GetRemoteEndpoint() const { return RemoteEndpoint; }
	bool IsUDP() const { return bIsUDP; }

private:
	class UMorvaneNetwork* GetNetwork() const;

	FGuid SourceGuid;
	ILiveLinkClient* Client;
	TSet<FName> PushedSubjects;
	UMorvaneNetworkUDP* NetworkUDP;
	UMorvaneNetworkTCP* NetworkTCP;
	FIPv4Endpoint LocalEndpoint;
	bool bIsUDP;
	FIPv4Endpoint RemoteEndpoint;
};
