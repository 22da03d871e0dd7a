// Stands for the engine's Common/UdpSocketReceiver.h: FUdpSocketReceiver, a thread that receives UDP datagrams.
#pragma once

#include "CoreMinimal.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadSafeBool.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "Misc/SingleThreadRunnable.h"
#include "Misc/Timespan.h"
#include "Serialization/ArrayReader.h"
#include "Sockets.h"

class ISocketSubsystem;

/** One datagram's bytes; the reference count is thread-safe, so a handler may pass it to other threads. */
typedef TSharedPtr<FArrayReader, ESPMode::ThreadSafe> FArrayReaderPtr;

/** Called on the receive thread with one whole datagram and the endpoint that sent it. */
DECLARE_DELEGATE_TwoParams(FOnSocketDataReceived, const FArrayReaderPtr&, const FIPv4Endpoint&);

/**
 * Receives the datagrams of one UDP socket on a thread of its own and hands each, whole (up to 65507 bytes), to
 * the data-received delegate, in the order read. The socket is not owned and must outlive the receiver. The stop
 * flag is tested before each wait only: a wait runs to its timeout unless the socket is shut down, and the queue is
 * drained for as long as the socket reports pending data, which a closed socket no longer does. Destroying the
 * receiver stops its thread and waits for it.
 */
class NETWORKING_API FUdpSocketReceiver : public FRunnable, private FSingleThreadRunnable
{
public:
	/**
	 * InSocket must be a datagram socket (asserted). InWaitTime is the longest single wait for data, which bounds how
	 * long the thread takes to notice Stop. No thread is started here.
	 */
	FUdpSocketReceiver(FSocket* InSocket, const FTimespan& InWaitTime, const TCHAR* InThreadName);

	~FUdpSocketReceiver() override;

	FUdpSocketReceiver(const FUdpSocketReceiver&) = delete;
	FUdpSocketReceiver& operator=(const FUdpSocketReceiver&) = delete;

	/** The delegate to bind; asserts that the thread has not been started, since the thread reads it unlocked. */
	FOnSocketDataReceived& OnDataReceived()
	{
		check(Thread == nullptr);
		return DataReceivedDelegate;
	}

	/** Starts the receive thread: 128 KiB of stack, above-normal priority, the pool-thread affinity mask. */
	void Start();

	bool Init() override;
	uint32 Run() override;
	/** Asks the loop to end; it notices before its next wait, so within one wait time. Any thread. */
	void Stop() override;
	void Exit() override;
	FSingleThreadRunnable* GetSingleThreadInterface() override { return this; }

protected:
	/** Waits up to SocketWaitTime for data, then receives and delivers every datagram queued. */
	void Update(const FTimespan& SocketWaitTime);

	/** One turn without a thread: delivers what is queued, without waiting. */
	void Tick() override;

private:
	FOnSocketDataReceived DataReceivedDelegate;
	FSocket* Socket;
	ISocketSubsystem* SocketSubsystem;
	FThreadSafeBool bStopping;
	FRunnableThread* Thread;
	FString ThreadName;
	FTimespan WaitTime;
};
