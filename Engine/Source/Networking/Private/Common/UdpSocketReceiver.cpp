/*
 * Pumps datagrams from a socket to a delegate. Start creates a thread whose Run loop calls Update
 * with WaitTime until Stop sets bStopping; Tick makes the same Update call with a zero wait, for
 * use without a thread.
 */
#include "Common/UdpSocketReceiver.h"
#include "HAL/PlatformAffinity.h"
#include "SocketSubsystem.h"

namespace
{
	/** The largest payload of an IPv4 UDP datagram. */
	constexpr uint32 MaxDatagramSize = 65507;
}

FUdpSocketReceiver::FUdpSocketReceiver(FSocket* InSocket, const FTimespan& InWaitTime, const TCHAR* InThreadName)
	: Socket(InSocket)
	, SocketSubsystem(ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM))
	, bStopping(false)
	, Thread(nullptr)
	, ThreadName(InThreadName)
	, WaitTime(InWaitTime)
{
	check(Socket != nullptr);
	check(Socket->GetSocketType() == SOCKTYPE_Datagram);
}

FUdpSocketReceiver::~FUdpSocketReceiver()
{
	if (Thread != nullptr)
	{
		// Waits for the thread to finish, because Run and Update use members that are destroyed
		// right after this body.
		Thread->Kill(true);
		delete Thread;
		Thread = nullptr;
	}
}

void FUdpSocketReceiver::Start()
{
	check(Thread == nullptr);
	Thread = FRunnableThread::Create(this, *ThreadName, 128 * 1024, TPri_AboveNormal, FPlatformAffinity::GetPoolThreadMask());
}

bool FUdpSocketReceiver::Init()
{
	return true;
}

uint32 FUdpSocketReceiver::Run()
{
	while (!bStopping)
	{
		Update(WaitTime);
	}
	return 0;
}

void FUdpSocketReceiver::Stop()
{
	bStopping = true;
}

void FUdpSocketReceiver::Exit()
{
}

void FUdpSocketReceiver::Tick()
{
	Update(FTimespan::Zero());
}

void FUdpSocketReceiver::Update(const FTimespan& SocketWaitTime)
{
	if (!Socket->Wait(ESocketWaitConditions::WaitForRead, SocketWaitTime))
	{
		return;
	}

	// One address object serves the whole drain, because FIPv4Endpoint copies the address and port
	// out of it.
	TSharedRef<FInternetAddr> Sender = SocketSubsystem->CreateInternetAddr();
	uint32 PendingSize = 0;
	// Drains the queue in one wake-up, without looking at the stop flag: only closing the socket ends a drain.
	while (Socket->HasPendingData(PendingSize))
	{
		// A new buffer per datagram lets a handler keep the pointer after it returns.
		FArrayReaderPtr Reader = MakeShareable(new FArrayReader(true));
		Reader->SetNumUninitialized(int32(FMath::Min(PendingSize, MaxDatagramSize)));

		int32 BytesRead = 0;
		if (Socket->RecvFrom(Reader->GetData(), Reader->Num(), BytesRead, *Sender))
		{
			// Cuts the array to what arrived: with 1500 bytes pending and 1200 read, the handler
			// sees 1200.
			Reader->SetNum(BytesRead, false);
			DataReceivedDelegate.ExecuteIfBound(Reader, FIPv4Endpoint(Sender));
		}
	}
}
