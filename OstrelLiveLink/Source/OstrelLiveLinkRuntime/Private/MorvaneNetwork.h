#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectMacros.h"
#include "HAL/Runnable.h"
#include "Common/UdpSocketReceiver.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "PacketParser.h"
#include "TcpPacketSplitter.h"
#include <atomic>

#include "MorvaneNetwork.generated.h"

class FInternetAddr;
class FOstrelLiveLinkSource;
class FRunnableThread;
class FSocket;
class ISocketSubsystem;

UCLASS(Transient, NotBlueprintable, ClassGroup = Morvane)
/**
 * Receives the capture stream for one source over one transport: owns the socket, the receive thread, the packet
 * parser and the pose holder. The source sets pSource, then calls Start; Stop and IsConnected come from the game
 * thread too. The base itself receives nothing.
 */
class OSTRELLIVELINKRUNTIME_API UMorvaneNetwork : public UObject
{
	GENERATED_BODY()

public:
	/**
	 * Opens the transport and starts the receive thread; false when the socket cannot be built or connected. A
	 * running object is stopped first: a restart never shares a socket or parser with the previous receive thread.
	 */
	virtual bool Start();
	/**
	 * Ends reception. Once it returns, no data handler call is running and none will start, so the parser and the
	 * source may go. Safe to call in any state, any number of times.
	 */
	virtual void Stop();
	/**
	 * Whether the socket layer reports the socket as connected, and, for a stream, the stream has not ended; false
	 * without a socket.
	 */
	virtual bool IsConnected();

	/** The source this object publishes to; not owned. Set by the source before every Start. */
	FOstrelLiveLinkSource* pSource = nullptr;

protected:
	/**
	 * Decodes one packet and hands the frame to the source, or logs the one line every refused packet gets.
	 * Receive thread only.
	 */
	void PublishPacket(FPacketParser* Parser, const TSharedPtr<FPoseHolder, ESPMode::ThreadSafe>& PoseHolder, const FArrayReaderPtr& Data);
};

UCLASS(Transient, NotBlueprintable, ClassGroup = Morvane)
/** Receives packets as UDP datagrams on the source's local endpoint, from any sender. */
class OSTRELLIVELINKRUNTIME_API UMorvaneNetworkUDP : public UMorvaneNetwork
{
	GENERATED_BODY()

public:
	~UMorvaneNetworkUDP() override;
	bool Start() override;
	void Stop() override;
	bool IsConnected() override;

	/** One datagram, on the receive thread; Sender is not used. */
	void HandleDataReceived(const FArrayReaderPtr& Data, const FIPv4Endpoint& Sender);

private:
	// Declaration order matters: members go in reverse, so the receive thread is joined before the socket and the
	// parser it uses are deleted.
	TSharedPtr<FPoseHolder, ESPMode::ThreadSafe> PoseHolder;
	TSharedPtr<FPacketParser> Parser;
	TSharedPtr<FSocket> Socket;
	TSharedPtr<FUdpSocketReceiver> Receiver;
};

/**
 * The receive thread of a TCP network object: waits for the stream socket to become readable, drains what is
 * pending, cuts it into packets and hands each to its delegate, until stopped or until a receive fails, which is how
 * the end of the stream (the server closed it) or a broken connection shows. A packet cut short by the end is
 * dropped with the receiver.
 */
class OSTRELLIVELINKRUNTIME_API FTcpSocketReceiver : public FRunnable
{
public:
	/** Asserts that Socket is a stream socket; it stays owned by the caller and must outlive this receiver. */
	FTcpSocketReceiver(FSocket* InSocket, const FTimespan& InWaitTime, const TCHAR* InThreadName);
	~FTcpSocketReceiver() override;

	/** The delegate called once per packet on the receive thread; bind it before Start. */
	FOnSocketDataReceived& OnDataReceived();
	/** Starts the thread with the packet header size and the function that tells a packet's body size. */
	void Start(int32 HeaderSize, FTcpPacketSplitter::FGetBodySize GetBodySize);

	/** Whether the thread has ended because a receive failed. Any thread. */
	bool HasStreamEnded() const;

	bool Init() override;
	uint32 Run() override;
	void Stop() override;
	void Exit() override;

private:
	/** Receives what the readable socket holds; false when a receive failed. */
	bool ReceivePending(const TSharedRef<FInternetAddr>& Sender);
	/** One receive into Buffer, whose bytes go through the splitter to the delegate; false when it failed. */
	bool Receive(uint8* Buffer, int32 BufferSize, const TSharedRef<FInternetAddr>& Sender);

	FSocket* Socket;
	ISocketSubsystem* SocketSubsystem;
	/** Set from the game thread, polled by the receive thread. */
	std::atomic<bool> bStopping;
	/** Set by the receive thread when it ends on a failed receive. */
	std::atomic<bool> bStreamEnded;
	FRunnableThread* Thread;
	FString ThreadName;
	FTimespan WaitTime;
	FOnSocketDataReceived DataReceived;
	FTcpPacketSplitter Splitter;
};

UCLASS(Transient, NotBlueprintable, ClassGroup = Morvane)
/** Receives packets back to back from a TCP connection to the source's remote endpoint. */
class OSTRELLIVELINKRUNTIME_API UMorvaneNetworkTCP : public UMorvaneNetwork
{
	GENERATED_BODY()

public:
	~UMorvaneNetworkTCP() override;
	bool Start() override;
	void Stop() override;
	bool IsConnected() override;

	/** One cut packet, on the receive thread; Sender is not used. */
	void HandleDataReceived(const FArrayReaderPtr& Data, const FIPv4Endpoint& Sender);

private:
	TSharedPtr<FPoseHolder, ESPMode::ThreadSafe> PoseHolder;
	TSharedPtr<FPacketParser> Parser;
	TSharedPtr<FSocket> Socket;
	TSharedPtr<FTcpSocketReceiver> Receiver;
};
