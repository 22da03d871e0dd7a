#pragma once

#include "Sockets.h"

#include <atomic>

/**
 * FSocket on a BSD socket descriptor (IPv4).
 *
 * Close releases the socket the way closing its descriptor does, without waking a call in progress, but puts a
 * placeholder (/dev/null) on the descriptor's number, which stays taken until the destructor: a thread still inside
 * a call can never meet another socket that reused the number. Shutdown is the system's shutdown, which wakes
 * waiters.
 *
 * GetConnectionState polls with zero timeout for POLLERR only and tells an attached peer from a connection in
 * progress with getpeername, so a stream whose peer has closed its end still reports SCS_Connected.
 *
 * On a datagram socket, the error reports that the system queues about earlier sends (IP_RECVERR) are discarded by
 * Wait, so that a receive-only wait neither ends early nor spins on them.
 */
class FSocketBSD : public FSocket
{
public:
	/** Takes ownership of Descriptor. */
	static FSocketBSD* Wrap(int Descriptor, ESocketType InSocketType, const FString& InSocketDescription);

	~FSocketBSD() override;

	bool Close() override;
	bool Shutdown(ESocketShutdownMode Mode) override;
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
	bool SetNonBlocking(bool bIsNonBlocking = true) override;
	bool SetBroadcast(bool bAllowBroadcast = true) override;
	bool SetMulticastLoopback(bool bLoopback) override;
	bool SetMulticastTtl(uint8 TimeToLive) override;
	bool SetReuseAddr(bool bAllowReuse = true) override;
	bool SetLinger(bool bShouldLinger = true, int32 Timeout = 0) override;
	bool SetRecvErr(bool bUseErrorQueue = true) override;
	int32 GetPortNo() override;

private:
	FSocketBSD(int InDescriptor, ESocketType InSocketType, const FString& InSocketDescription);

	/** Shared tail of Recv and RecvFrom: interprets the result of one receive call. */
	bool FinishReceive(long Result, int32 BufferSize, int32& BytesRead);
	/** The address of the connected peer; false when there is none. */
	bool GetPeerAddress(FInternetAddr& OutAddr);

	/** Drops the error reports queued on a datagram socket and clears its pending error. */
	void DiscardErrorReports();

	bool SetIntOption(int Level, int Option, int Value);
	bool ChangeMembership(const FInternetAddr& GroupAddress, int Option);

	const int Descriptor;
	std::atomic<bool> bClosed{false};
};
