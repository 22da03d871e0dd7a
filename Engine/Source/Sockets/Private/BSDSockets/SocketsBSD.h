#pragma once

#include "Sockets.h"

#include <atomic>

/**
 * FSocket on a BSD socket descriptor (IPv4).
 *
 * Close marks the socket closed, shuts the descriptor down (the peer sees the end of the stream and blocking calls
 * on other threads return) and signals an eventfd that every Wait polls together with the socket. Both descriptors
 * stay open until the destructor.
 *
 * GetConnectionState polls with zero timeout for POLLERR, POLLHUP and POLLRDHUP (the peer's FIN), remembers an
 * end of stream met by a receive, and tells an attached peer from a connection in progress with getpeername.
 *
 * On a datagram socket, the error reports that the system queues about earlier sends (IP_RECVERR) are discarded by
 * Wait, so that a receive-only wait neither ends early nor spins on them.
 */
class FSocketBSD : public FSocket
{
public:
	/**
	 * Takes ownership of Descriptor and gives it a wake-up eventfd; returns null (and closes Descriptor) if the
	 * eventfd cannot be made.
	 */
	static FSocketBSD* Wrap(int Descriptor, ESocketType InSocketType, const FString& InSocketDescription);

	~FSocketBSD() override;

	bool Close() override;
	bool Bind(const FInternetAddr& Addr) override;
	bool Connect(const FInternetAddr& Addr) override;
	bool Listen(int32 MaxBacklog) override;
	bool WaitForPendingConnection(bool& bHasPendingConnection, const FTimespan& WaitTime) override;
	bool HasPendingData(uint32& PendingDataSize) override;
	FSocket* Accept(const FString& InSocketDescription) override;
	FSocket* Accept(FInternetAddr& OutAddr, const FString& InSocketDescription) override;
	bool SendTo(const uint8* Data, int32 Count, int32& BytesSent, const FInternetAddr& Destination) override;
	bool Send(const uint8* Data, int32 Count, int32& BytesSent) override;
	bool RecvFrom(uint8* Data, int32 BufferSize, int32& BytesRead, FInternetAddr& Source,
		ESocketReceiveFlags::Type Flags = ESocketReceiveFlags::None) override;
	bool Recv(uint8* Data, int32 BufferSize, int32& BytesRead,
		ESocketReceiveFlags::Type Flags = ESocketReceiveFlags::None) override;
	bool Wait(ESocketWaitConditions::Type Condition, FTimespan WaitTime) override;
	ESocketConnectionState GetConnectionState() override;
	void GetAddress(FInternetAddr& OutAddr) override;
	bool GetPeerAddress(FInternetAddr& OutAddr) override;
	bool SetNonBlocking(bool bIsNonBlocking = true) override;
	bool SetBroadcast(bool bAllowBroadcast = true) override;
	bool JoinMulticastGroup(const FInternetAddr& GroupAddress) override;
	bool LeaveMulticastGroup(const FInternetAddr& GroupAddress) override;
	bool SetMulticastLoopback(bool bLoopback) override;
	bool SetMulticastTtl(uint8 TimeToLive) override;
	bool SetReuseAddr(bool bAllowReuse = true) override;
	bool SetLinger(bool bShouldLinger = true, int32 Timeout = 0) override;
	bool SetRecvErr(bool bUseErrorQueue = true) override;
	bool SetSendBufferSize(int32 Size, int32& NewSize) override;
	bool SetReceiveBufferSize(int32 Size, int32& NewSize) override;
	int32 GetPortNo() override;

private:
	FSocketBSD(int InDescriptor, int InWakeDescriptor, ESocketType InSocketType, const FString& InSocketDescription);

	/** Shared tail of Recv and RecvFrom: interprets the result of one receive call. */
	bool FinishReceive(long Result, int32 BufferSize, int32& BytesRead);

	/** Drops the error reports queued on a datagram socket and clears its pending error. */
	void DiscardErrorReports();

	bool SetIntOption(int Level, int Option, int Value);
	bool ChangeMembership(const FInternetAddr& GroupAddress, int Option);

	const int Descriptor;
	const int WakeDescriptor;
	std::atomic<bool> bClosed{false};
	std::atomic<bool> bPeerClosed{false};
};
