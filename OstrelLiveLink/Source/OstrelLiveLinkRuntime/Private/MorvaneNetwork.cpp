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
	 * Ends a network object's reception: stop flag, socket closed (which wakes a waiting thread at once), receiver
	 * released (its destruction joins the thread), then socket and parser released. After this no handler call runs.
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
	// Closing the socket first wakes the receive thread at once instead of letting the join wait out its timeout.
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
		if (!Socket->Wait(ESocketWaitConditions::WaitForRead, WaitTime))
		{
			continue;
		}
		bool bReadSomething = false;
		uint32 Pending = 0;
		while (!bStopping.load() && Socket->HasPendingData(Pending))
		{
			FArrayReaderPtr Read = MakeShared<FArrayReader, ESPMode::ThreadSafe>(true);
			Read->SetNumUninitialized(int32(FMath::Min(Pending, MaxReadSize)));
			int32 BytesRead = 0;
			if (!Socket->RecvFrom(Read->GetData(), Read->Num(), BytesRead, *Sender))
			{
				break;
			}
			bReadSomething = true;
			Read->SetNum(BytesRead, false);
			const FIPv4Endpoint SenderEndpoint(Sender);
			for (const FArrayReaderPtr& Packet : Splitter.Feed(Read->GetData(), Read->Num()))
			{
				DataReceived.ExecuteIfBound(Packet, SenderEndpoint);
			}
		}
		// Readable with nothing to read, or a failed read, on a stream that is no longer connected means the stream
		// ended or failed: stop reading rather than turn without pause. The connection state now reports it, and
		// Stop still joins this thread.
		if (!bReadSomething && Socket->GetConnectionState() != SCS_Connected)
		{
			break;
		}
	}
	return 0;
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
	// Closing the socket first wakes the receive thread at once instead of letting the join wait out its timeout.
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
	TSharedPtr<FInternetAddr> Address = SocketSubsystem ? SocketSubsystem->CreateInternetAddr().ToSharedPtr() : nullptr;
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
	return IsSocketConnected(Socket);
}

void UMorvaneNetworkTCP::HandleDataReceived(const FArrayReaderPtr& Data, const FIPv4Endpoint& Sender)
{
	PublishPacket(Parser.Get(), PoseHolder, Data);
}
