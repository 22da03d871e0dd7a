#include "Common/UdpSocketBuilder.h"
#include "Common/SocketErrorText.h"
#include "SocketSubsystem.h"

FUdpSocketBuilder::FUdpSocketBuilder(const FString& InDescription) : Description(InDescription)
{
}

FUdpSocketBuilder& FUdpSocketBuilder::AsBlocking()
{
	bBlocking = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::AsNonBlocking()
{
	bBlocking = false;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::AsReusable()
{
	bReusable = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::BoundToAddress(const FIPv4Address& Address)
{
	BoundEndpoint = FIPv4Endpoint(Address, BoundEndpoint.Port);
	bBound = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::BoundToEndpoint(const FIPv4Endpoint& Endpoint)
{
	BoundEndpoint = Endpoint;
	bBound = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::BoundToPort(int32 Port)
{
	BoundEndpoint = FIPv4Endpoint(BoundEndpoint.Address, uint16(Port));
	bBound = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::JoinedToGroup(const FIPv4Address& GroupAddress)
{
	JoinedGroups.Add(GroupAddress);
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::WithBroadcast()
{
	bBroadcast = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::WithMulticastLoopback()
{
	bMulticastLoopback = true;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::WithMulticastTtl(uint8 TimeToLive)
{
	MulticastTtl = TimeToLive;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::WithReceiveBufferSize(int32 SizeInBytes)
{
	ReceiveBufferSize = SizeInBytes;
	return *this;
}

FUdpSocketBuilder& FUdpSocketBuilder::WithSendBufferSize(int32 SizeInBytes)
{
	SendBufferSize = SizeInBytes;
	return *this;
}

FSocket* FUdpSocketBuilder::Build() const
{
	ISocketSubsystem* SocketSubsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	if (SocketSubsystem == nullptr)
	{
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to load socket subsystem"));
		return nullptr;
	}

	FSocket* Socket = SocketSubsystem->CreateSocket(NAME_DGram, Description, true);
	if (Socket == nullptr)
	{
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to create socket %s"), *Description);
		return nullptr;
	}

	bool bFailed = !Socket->SetNonBlocking(!bBlocking) || !Socket->SetReuseAddr(bReusable) || !Socket->SetBroadcast(bBroadcast) ||
		!Socket->SetRecvErr();
	if (bFailed)
	{
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to configure %s (blocking: %i, reusable: %i, broadcast: %i)"),
			*Description, int32(bBlocking), int32(bReusable), int32(bBroadcast));
	}

	if (!bFailed && bBound && !Socket->Bind(*BoundEndpoint.ToInternetAddr()))
	{
		bFailed = true;
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to bind %s to %s"), *Description, *BoundEndpoint.ToString());
	}

	if (!bFailed && (!Socket->SetMulticastLoopback(bMulticastLoopback) || !Socket->SetMulticastTtl(MulticastTtl)))
	{
		bFailed = true;
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to configure multicast for %s (loopback: %i, ttl: %i)"),
			*Description, int32(bMulticastLoopback), int32(MulticastTtl));
	}

	if (!bFailed)
	{
		for (const FIPv4Address& Group : JoinedGroups)
		{
			if (!Socket->JoinMulticastGroup(*FIPv4Endpoint(Group, 0).ToInternetAddr()))
			{
				bFailed = true;
				UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to subscribe %s to multicast group %s"), *Description,
					*Group.ToString());
				break;
			}
		}
	}

	if (bFailed)
	{
		UE_LOG(LogSockets, Error, TEXT("FUdpSocketBuilder: Failed to create and initialize socket %s (last error: %s)"), *Description,
			*DescribeSocketError(SocketSubsystem->GetLastErrorCode()));
		SocketSubsystem->DestroySocket(Socket);
		return nullptr;
	}

	int32 GrantedSize = 0;
	if (ReceiveBufferSize > 0)
	{
		Socket->SetReceiveBufferSize(ReceiveBufferSize, GrantedSize);
	}
	if (SendBufferSize > 0)
	{
		Socket->SetSendBufferSize(SendBufferSize, GrantedSize);
	}
	return Socket;
}
