#include "MorvaneNetwork.h"
#include "Common/TcpSocketBuilder.h"
#include "Common/UdpSocketBuilder.h"
#include "HAL/PlatformAffinity.h"
#include "HAL/RunnableThread.h"
#include "OstrelLiveLinkModule.h"
#include "OstrelLiveLinkSource.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "SocketSubsystem.h"
#include "Sockets.h"

namespace
{
	/** The longest single wait for data, which bounds how long a stop takes to be noticed. */
	const FTimespan ReceiveWaitTime = FTimespan::FromMilliseconds(100);
	/** The largest read a receive thread makes at once. */
	constexpr uint32 MaxReadSize = 65507;
	constexpr uint32 ReceiveThreadStackSize = 128 * 1024;

	/**
	 * Ends a network object's reception: stop flag, socket shut down and closed, receiver released (its destruction
	 * joins the thread), then socket and parser released. After this no handler call runs.
	 *
	 * Shutdown wakes a wait in progress at once where the system does so (Linux, also for an unconnected datagram
	 * socket, where it reports failure all the same); Close does not wake it, but makes every later pending-data
	 * query fail, which is what ends a receiver that is draining a steady flood. Where neither wakes the wait, it
	 * ends at its timeout: the join then takes at most one wait time plus the packet being handled.
	 */
	template <typename ReceiverType>
	void StopReception(TSharedPtr<ReceiverType>& Receiver, TSharedPtr<FSocket>& Socket, TSharedPtr<FPacketParser>& Parser)
	{
		if (Receiver.IsValid())
		{
			Receiver->Stop();
		}
		if (Socket.IsValid())
		{
			Socket->Shutdown(ESocketShutdownMode::ReadWrite);
			Socket->Close();
		}
		Receiver.Reset();
		Socket.Reset();
		Parser.Reset();
	}

	bool IsSocketConnected(const TSharedPtr<FSocket>& Socket)
	{
		return Socket.IsValid() && Socket->GetConnectionState() == SCS_Connected;
	}
}

bool UMorvaneNetwork::Start()
{
	return false;
}

void UMorvaneNetwork::Stop()
{
}

bool UMorvaneNetwork::IsConnected()
{
	return false;
}

void UMorvaneNetwork::PublishPacket(FPacketParser* Parser, const TSharedPtr<FPoseHolder, ESPMode::ThreadSafe>& PoseHolder, const FArrayReaderPtr& Data)
{
	check(pSource);
	uint32 AvatarID = 0xFFFFFFFF;
	FName SubjectName;
	if (!Parser || !Parser->ParsePacket(Data, PoseHolder, AvatarID, SubjectName))
	{
		UE_LOG(OstrelLiveLink, Error, TEXT("Parse received data failed. Please check the server version."));
		return;
	}
	check(PoseHolder.IsValid());
	FLiveLinkFrameDataStruct FrameData(FLiveLinkAnimationFrameData::StaticStruct());
	PoseHolder->FillFrameData(FrameData);
	pSource->PushFrameData(SubjectName, FrameData);
}

UMorvaneNetworkUDP::~UMorvaneNetworkUDP()
{
	// Shutting the socket down first wakes the receive thread instead of letting the join wait out its timeout.
	Stop();
}

bool UMorvaneNetworkUDP::Start()
{
	// A running receiver still reads Parser and PoseHolder: it must have ended before they are replaced.
	if (Receiver.IsValid())
	{
		Stop();
	}
	if (!Socket.IsValid())
	{
		check(pSource);
		FSocket* NewSocket = FUdpSocketBuilder(TEXT("Morvane UDP Network")).BoundToEndpoint(pSource->GetLocalEndpoint()).Build();
		if (!NewSocket)
		{
			return false;
		}
		Socket = MakeShareable(NewSocket);
	}
	PoseHolder = MakeShared<FPoseHolder, ESPMode::ThreadSafe>();
	Parser = MakeShared<FPacketParser>();
	Receiver = MakeShared<FUdpSocketReceiver>(Socket.Get(), ReceiveWaitTime, TEXT("Morvane UDP receiver"));
	Receiver->OnDataReceived().BindUObject(this, &UMorvaneNetworkUDP::HandleDataReceived);
	Receiver->Start();
	return true;
}

void UMorvaneNetworkUDP::Stop()
{
	StopReception(Receiver, Socket, Parser);
}

bool UMorvaneNetworkUDP::IsConnected()
{
	return IsSocketConnected(Socket);
}

void UMorvaneNetworkUDP::HandleDataReceived(const FArrayReaderPtr& Data, const FIPv4Endpoint& Sender)
{
	PublishPacket(Parser.Get(), PoseHolder, Data);
}

FTcpSocketReceiver::FTcpSocketReceiver(FSocket* InSocket, const FTimespan& InWaitTime, const TCHAR* InThreadName)
	: Socket(InSocket)
	, SocketSubsystem(ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM))
	, bStopping(false)
	, bStreamEnded(false)
	, Thread(nullptr)
	, ThreadName(InThreadName)
	, WaitTime(InWaitTime)
{
	check(Socket != nullptr);
	check(Socket->GetSocketType() == SOCKTYPE_Streaming);
}

FTcpSocketReceiver::~FTcpSocketReceiver()
{
	if (Thread != nullptr)
	{
		Thread->Kill(true);
		delete Thread;
		Thread = nullptr;
	}
}

FOnSocketDataReceived& FTcpSocketReceiver::OnDataReceived()
{
	check(Thread == nullptr);
	return DataReceived;
}

void FTcpSocketReceiver::Start(int32 HeaderSize, FTcpPacketSplitter::FGetBodySize GetBodySize)
{
	Splitter.HeaderSize = HeaderSize;
	Splitter.GetBodySize = MoveTemp(GetBodySize);
	Thread = FRunnableThread::Create(this, *ThreadName, ReceiveThreadStackSize, TPri_AboveNormal, FPlatformAffinity::GetPoolThreadMask());
}

bool FTcpSocketReceiver::Init()
{
	return true;
}

uint32 FTcpSocketReceiver::Run()
{
	TSharedRef<FInternetAddr> Sender = SocketSubsystem->CreateInternetAddr();
	while (!bStopping.load())
	{
		if (Socket->Wait(ESocketWaitConditions::WaitForRead, WaitTime) && !ReceivePending(Sender))
		{
			// Only a failed receive tells that the stream has ended: the connection state keeps reading "connected"
			// after the server has closed, and a stream at its end stays readable, so going on would never wait.
			bStreamEnded.store(true);
			break;
		}
	}
	return 0;
}

bool FTcpSocketReceiver::ReceivePending(const TSharedRef<FInternetAddr>& Sender)
{
	uint32 Pending = 0;
	if (!Socket->HasPendingData(Pending))
	{
		// Readable with nothing queued is the end of the stream or an error, which a receive reports as a failure,
		// or a stray wake-up, which it reports as success with nothing read.
		uint8 Probe[MVPacketHeaderSize];
		return Receive(Probe, int32(sizeof(Probe)), Sender);
	}
	do
	{
		FArrayReaderPtr Read = MakeShared<FArrayReader, ESPMode::ThreadSafe>(true);
		Read->SetNumUninitialized(int32(FMath::Min(Pending, MaxReadSize)));
		if (!Receive(Read->GetData(), Read->Num(), Sender))
		{
			return false;
		}
	} while (!bStopping.load() && Socket->HasPendingData(Pending));
	return true;
}

bool FTcpSocketReceiver::Receive(uint8* Buffer, int32 BufferSize, const TSharedRef<FInternetAddr>& Sender)
{
	int32 BytesRead = 0;
	if (!Socket->RecvFrom(Buffer, BufferSize, BytesRead, *Sender))
	{
		return false;
	}
	if (BytesRead > 0)
	{
		const FIPv4Endpoint SenderEndpoint(Sender);
		for (const FArrayReaderPtr& Packet : Splitter.Feed(Buffer, BytesRead))
		{
			DataReceived.ExecuteIfBound(Packet, SenderEndpoint);
		}
	}
	return true;
}

bool FTcpSocketReceiver::HasStreamEnded() const
{
	return bStreamEnded.load();
}

void FTcpSocketReceiver::Stop()
{
	bStopping.store(true);
}

void FTcpSocketReceiver::Exit()
{
}

UMorvaneNetworkTCP::~UMorvaneNetworkTCP()
{
	// Shutting the socket down first wakes the receive thread instead of letting the join wait out its timeout.
	Stop();
}

bool UMorvaneNetworkTCP::Start()
{
	check(pSource);
	// A running receiver still reads Parser and PoseHolder, and a connected stream cannot connect again.
	if (Receiver.IsValid())
	{
		Stop();
	}
	ISocketSubsystem* SocketSubsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	TSharedPtr<FInternetAddr> Address;
	if (SocketSubsystem)
	{
		Address = SocketSubsystem->CreateInternetAddr();
	}
	if (!Address.IsValid())
	{
		UE_LOG(OstrelLiveLink, Error, TEXT("Create InternetAddr failed."));
		return false;
	}
	const FIPv4Endpoint& Remote = pSource->GetRemoteEndpoint();
	Address->SetIp(Remote.Address.Value);
	Address->SetPort(Remote.Port);

	if (!Socket.IsValid())
	{
		FSocket* NewSocket = FTcpSocketBuilder(TEXT("Morvane TCP Network")).BoundToEndpoint(FIPv4Endpoint(FIPv4Address::Any, 0)).Build();
		if (!NewSocket)
		{
			return false;
		}
		Socket = MakeShareable(NewSocket);
	}
	if (!Socket->Connect(*Address))
	{
		UE_LOG(OstrelLiveLink, Error, TEXT("Connect to remote server failed."));
		return false;
	}

	PoseHolder = MakeShared<FPoseHolder, ESPMode::ThreadSafe>();
	Parser = MakeShared<FPacketParser>();
	Receiver = MakeShared<FTcpSocketReceiver>(Socket.Get(), ReceiveWaitTime, TEXT("Morvane TCP receiver"));
	Receiver->OnDataReceived().BindUObject(this, &UMorvaneNetworkTCP::HandleDataReceived);
	Receiver->Start(MVPacketHeaderSize, &GetPacketBodySize);
	return true;
}

void UMorvaneNetworkTCP::Stop()
{
	StopReception(Receiver, Socket, Parser);
}

bool UMorvaneNetworkTCP::IsConnected()
{
	// The connection state does not notice the server closing; the receive thread does, and ends.
	return IsSocketConnected(Socket) && !(Receiver.IsValid() && Receiver->HasStreamEnded());
}

void UMorvaneNetworkTCP::HandleDataReceived(const FArrayReaderPtr& Data, const FIPv4Endpoint& Sender)
{
	PublishPacket(Parser.Get(), PoseHolder, Data);
}
