/*
 * Checks the socket subsystem with real sockets on the loopback interface: address text and
 * equality, datagram and stream traffic, refused connections, and what Shutdown and Close do to a
 * thread blocked in a call. MakeSocket and MakeBoundSocket hand out owned sockets, and FStreamPair
 * builds a connected client and server from them. InterruptWait starts a second thread, learns
 * through IsThreadSleeping that it has gone to sleep, then acts on the socket and measures the
 * time. WaitCases gives the Shutdown and Close tests of Wait the same three kinds of socket.
 * Thread states come from /proc, which ties the tests to Linux.
 */
#include "SocketSubsystem.h"
#include "Sockets.h"

#include "EngineSocketPtr.h"
#include "WaitForCondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

// GoogleTest finds this overload by argument-dependent lookup when an assertion on an FString
// fails. It must stay outside the unnamed namespace below, where that lookup would not see it.
void PrintTo(const FString& String, std::ostream* Os)
{
	*Os << '"' << *String << '"';
}

namespace
{
	using FClock = std::chrono::steady_clock;

	constexpr uint32 Loopback = 0x7F000001;

	/** True when the thread sleeps in the kernel (state S), which for a thread calling Wait means inside poll. */
	bool IsThreadSleeping(long ThreadId)
	{
		// The kernel keeps one stat file per thread, named by its kernel thread id. If the thread
		// has already ended, the file does not open, Line stays empty and the result is false.
		std::ifstream Stat("/proc/self/task/" + std::to_string(ThreadId) + "/stat");
		std::string Line;
		std::getline(Stat, Line);
		// The state follows the command name, which is in parentheses and may itself contain spaces.
		const size_t NameEnd = Line.rfind(')');
		// The state letter stands two characters after the last parenthesis. In "42 (a b) S" the
		// parenthesis is at index 7 and the state at index 9; the size check keeps a cut-off line
		// from being read past its end.
		return NameEnd != std::string::npos && NameEnd + 2 < Line.size() && Line[NameEnd + 2] == 'S';
	}

	using OstrelTest::FSocketPtr;

	// The returned pointer owns the socket and destroys it when it goes out of scope. It is empty
	// when the subsystem refuses the type, so a caller that dereferences it at once must pass a
	// known type.
	FSocketPtr MakeSocket(const FName& Type, const TCHAR* Description)
	{
		return FSocketPtr(ISocketSubsystem::Get()->CreateSocket(Type, Description));
	}

	/** A socket bound to 127.0.0.1 on a port the system chose. */
	FSocketPtr MakeBoundSocket(const FName& Type, const TCHAR* Description)
	{
		FSocketPtr Socket = MakeSocket(Type, Description);
		// Port 0 asks the system for a free port, so tests running side by side do not compete for
		// a fixed one. The port is known only after Bind, through GetPortNo.
		EXPECT_TRUE(Socket->Bind(*ISocketSubsystem::Get()->CreateInternetAddr(Loopback, 0)));
		EXPECT_NE(Socket->GetPortNo(), 0);
		return Socket;
	}

	/** 127.0.0.1 with the port Socket is bound to. */
	TSharedRef<FInternetAddr> LoopbackAddr(FSocket& Socket)
	{
		return ISocketSubsystem::Get()->CreateInternetAddr(Loopback, uint32(Socket.GetPortNo()));
	}

	/** A connected pair of stream sockets over loopback: the client (non-blocking) and the server's accepted end. */
	struct FStreamPair
	{
		FSocketPtr Client;
		FSocketPtr Server;

		// The order matters: the listener must be bound and listening before the client connects,
		// or the connection would be refused. GoogleTest's ASSERT macros cannot be used in a
		// constructor, so failures here do not stop the test, and callers that need Server check
		// it for null.
		FStreamPair()
		{
			FSocketPtr Listener = MakeBoundSocket(NAME_Stream, TEXT("Listener"));
			EXPECT_TRUE(Listener->Listen(4));
			Client = MakeSocket(NAME_Stream, TEXT("Client"));
			// Set before Connect, so that Connect may return while the connection is still being
			// made. A test that needs the client connected has to poll its state.
			EXPECT_TRUE(Client->SetNonBlocking());
			EXPECT_TRUE(Client->Connect(*LoopbackAddr(*Listener)));
			// A listener becomes readable when a connection is ready to be accepted. Waiting first
			// limits the delay to five seconds if none arrives.
			EXPECT_TRUE(Listener->Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromSeconds(5)));
			// The accepted socket does not depend on the listener, which is destroyed at the end
			// of this constructor.
			Server.reset(Listener->Accept(TEXT("Accepted")));
			EXPECT_NE(Server, nullptr);
		}
	};
}

TEST(SocketSubsystem, PlatformSubsystemAnswersToDefaultAndPlatformName)
{
	ISocketSubsystem* Default = ISocketSubsystem::Get();
	ASSERT_NE(Default, nullptr);
	EXPECT_EQ(ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM), Default);
	// An unknown name gives null and does not fall back to the default subsystem.
	EXPECT_EQ(ISocketSubsystem::Get(FName(TEXT("NoSuchSubsystem"))), nullptr);
	EXPECT_EQ(Default->CreateSocket(FName(TEXT("Raw")), TEXT("Unknown type")), nullptr);
}

TEST(InternetAddr, HoldsAddressAndPortInHostOrder)
{
	// Each byte is one number of the address: 0xC0 is 192, 0xA8 is 168, 0x01 is 1 and 0x14 is 20.
	TSharedRef<FInternetAddr> Addr = ISocketSubsystem::Get()->CreateInternetAddr(0xC0A80114, 54321);
	EXPECT_EQ(Addr->ToString(true), FString(TEXT("192.168.1.20:54321")));
	EXPECT_EQ(Addr->ToString(false), FString(TEXT("192.168.1.20")));
	uint32 Ip = 0;
	Addr->GetIp(Ip);
	EXPECT_EQ(Ip, 0xC0A80114u);
	EXPECT_TRUE(Addr->IsValid());
	TSharedRef<FInternetAddr> Copy = Addr->Clone();
	EXPECT_TRUE(*Addr == *Copy);

	// Only Addr changes; Copy keeps port 54321, which also shows that Clone shares no state with
	// its source.
	Addr->SetPort(1);
	EXPECT_TRUE(*Addr != *Copy) << "the port takes part in equality";
	// Neither this call nor SetLoopbackAddress touches the port, so the last text still ends in
	// the port 1 set above.
	Addr->SetAnyAddress();
	EXPECT_FALSE(Addr->IsValid());
	Addr->SetLoopbackAddress();
	EXPECT_EQ(Addr->ToString(true), FString(TEXT("127.0.0.1:1")));
}

TEST(InternetAddr, SetIpFromTextAcceptsDottedAddressWithOptionalPort)
{
	struct FCase
	{
		const TCHAR* Text;
		bool bValid;
		const TCHAR* Expected;
	};
	const FCase Cases[] = {
		{TEXT("10.1.2.3"), true, TEXT("10.1.2.3:7")},
		{TEXT("10.1.2.3:99"), true, TEXT("10.1.2.3:99")},
		{TEXT("256.1.2.3"), false, TEXT("9.9.9.9:7")},
		{TEXT("1.2.3"), false, TEXT("9.9.9.9:7")},
		{TEXT("host.name"), false, TEXT("9.9.9.9:7")},
		{TEXT("10.1.2.3:65536"), false, TEXT("9.9.9.9:7")},
		{TEXT("10.1.2.3:"), false, TEXT("9.9.9.9:7")},
		{TEXT(""), false, TEXT("9.9.9.9:7")},
	};
	for (const FCase& Case : Cases)
	{
		TSharedRef<FInternetAddr> Addr = ISocketSubsystem::Get()->CreateInternetAddr(0x09090909, 7);
		// Starts as the opposite of the expected answer, so the check fails if SetIp does not
		// write the flag.
		bool bValid = !Case.bValid;
		Addr->SetIp(Case.Text, bValid);
		EXPECT_EQ(bValid, Case.bValid) << Case.Text;
		EXPECT_EQ(Addr->ToString(true), FString(Case.Expected)) << Case.Text;
	}
}

TEST(Socket, DatagramSocketIsConnectedOnceBound)
{
	FSocketPtr Socket = MakeSocket(NAME_DGram, TEXT("Datagram"));
	ASSERT_NE(Socket, nullptr);
	EXPECT_EQ(Socket->GetSocketType(), SOCKTYPE_Datagram);
	EXPECT_EQ(Socket->GetDescription(), FString(TEXT("Datagram")));
	EXPECT_EQ(Socket->GetConnectionState(), SCS_NotConnected);

	ASSERT_TRUE(Socket->Bind(*ISocketSubsystem::Get()->CreateInternetAddr(Loopback, 0)));
	// A datagram socket has no peer here; being bound is enough for it to report itself as
	// connected.
	EXPECT_EQ(Socket->GetConnectionState(), SCS_Connected);

	TSharedRef<FInternetAddr> Local = ISocketSubsystem::Get()->CreateInternetAddr();
	Socket->GetAddress(*Local);
	EXPECT_EQ(Local->ToString(true), FString::Printf(TEXT("127.0.0.1:%d"), Socket->GetPortNo()));

	Socket->Close();
	EXPECT_EQ(Socket->GetConnectionState(), SCS_NotConnected);
}

TEST(Socket, DatagramsArriveWholeWithTheirSender)
{
	FSocketPtr Receiver = MakeBoundSocket(NAME_DGram, TEXT("Receiver"));
	FSocketPtr Sender = MakeBoundSocket(NAME_DGram, TEXT("Sender"));
	// Without this the first Recv, made while nothing is queued, would block the test.
	ASSERT_TRUE(Receiver->SetNonBlocking());

	uint8 Buffer[64];
	// The -1 start value shows that Recv writes a count of 0 itself.
	int32 BytesRead = -1;
	EXPECT_TRUE(Receiver->Recv(Buffer, sizeof(Buffer), BytesRead)) << "nothing queued is not an error";
	EXPECT_EQ(BytesRead, 0);

	const uint8 First[5] = {1, 2, 3, 4, 5};
	const uint8 Second[3] = {9, 8, 7};
	int32 BytesSent = 0;
	ASSERT_TRUE(Sender->SendTo(First, sizeof(First), BytesSent, *LoopbackAddr(*Receiver)));
	EXPECT_EQ(BytesSent, 5);
	ASSERT_TRUE(Sender->SendTo(Second, sizeof(Second), BytesSent, *LoopbackAddr(*Receiver)));

	ASSERT_TRUE(Receiver->Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromSeconds(5)));
	uint32 Pending = 0;
	ASSERT_TRUE(Receiver->HasPendingData(Pending));
	// Two datagrams of 5 and 3 bytes were sent, and the answer is 5, not 8. A caller can size its
	// buffer for the next receive from this number.
	EXPECT_EQ(Pending, 5u) << "the size of one datagram, not of the queue";

	TSharedRef<FInternetAddr> Source = ISocketSubsystem::Get()->CreateInternetAddr();
	ASSERT_TRUE(Receiver->RecvFrom(Buffer, sizeof(Buffer), BytesRead, *Source));
	ASSERT_EQ(BytesRead, 5);
	EXPECT_EQ(std::memcmp(Buffer, First, 5), 0);
	EXPECT_TRUE(*Source == *LoopbackAddr(*Sender));

	// The Wait above only proves that one datagram had arrived, so the second is waited for
	// separately. The lambda also refreshes Pending, which the next check reads.
	ASSERT_TRUE(OstrelTest::WaitForCondition([&] { return Receiver->HasPendingData(Pending); }));
	EXPECT_EQ(Pending, 3u);
	ASSERT_TRUE(Receiver->RecvFrom(Buffer, sizeof(Buffer), BytesRead, *Source));
	EXPECT_EQ(BytesRead, 3);
	EXPECT_FALSE(Receiver->HasPendingData(Pending));
}

TEST(Socket, ZeroLengthDatagramIsPendingUntilReceived)
{
	FSocketPtr Receiver = MakeBoundSocket(NAME_DGram, TEXT("Receiver"));
	FSocketPtr Sender = MakeBoundSocket(NAME_DGram, TEXT("Sender"));
	int32 BytesSent = -1;
	ASSERT_TRUE(Sender->SendTo(nullptr, 0, BytesSent, *LoopbackAddr(*Receiver)));

	ASSERT_TRUE(Receiver->Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromSeconds(5)));
	// HasPendingData must answer true and still write 0 here, so the return value, not the byte
	// count, tells whether there is something to receive.
	uint32 Pending = 99;
	ASSERT_TRUE(Receiver->HasPendingData(Pending)) << "a readable socket with nothing to read would make a receive loop spin";
	EXPECT_EQ(Pending, 0u);

	uint8 Buffer[4];
	int32 BytesRead = -1;
	TSharedRef<FInternetAddr> Source = ISocketSubsystem::Get()->CreateInternetAddr();
	ASSERT_TRUE(Receiver->SetNonBlocking());
	// A receive of zero bytes still takes the empty datagram off the queue; the two checks after
	// it find nothing left.
	EXPECT_TRUE(Receiver->RecvFrom(Buffer, 0, BytesRead, *Source));
	EXPECT_EQ(BytesRead, 0);
	EXPECT_FALSE(Receiver->HasPendingData(Pending));
	// A zero timeout only looks at the present state and returns without sleeping.
	EXPECT_FALSE(Receiver->Wait(ESocketWaitConditions::WaitForRead, FTimespan::Zero()));
}

TEST(Socket, StreamEndShowsOnlyAsAFailedReceiveWhileTheStateStaysConnected)
{
	// The peer ends the stream by closing its socket, or by destroying it.
	const bool bDestroyPeer[] = {false, true};
	for (const bool bDestroy : bDestroyPeer)
	{
		SCOPED_TRACE(bDestroy ? "destroyed" : "closed");
		FStreamPair Pair;
		ASSERT_NE(Pair.Server, nullptr);
		EXPECT_EQ(Pair.Client->GetSocketType(), SOCKTYPE_Streaming);
		ASSERT_TRUE(OstrelTest::WaitForCondition([&] { return Pair.Client->GetConnectionState() == SCS_Connected; }));
		EXPECT_EQ(Pair.Server->GetConnectionState(), SCS_Connected);

		uint8 Buffer[16];
		int32 BytesRead = -1;
		EXPECT_TRUE(Pair.Client->Recv(Buffer, sizeof(Buffer), BytesRead)) << "nothing to read yet is not an error";
		EXPECT_EQ(BytesRead, 0);

		const uint8 Payload[4] = {'p', 'i', 'n', 'g'};
		int32 BytesSent = 0;
		ASSERT_TRUE(Pair.Server->Send(Payload, sizeof(Payload), BytesSent));
		// Waits for the four bytes to reach the client before the peer goes away, so the next Recv
		// has data and does not depend on timing.
		ASSERT_TRUE(Pair.Client->Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromSeconds(5)));
		if (bDestroy)
		{
			Pair.Server.reset();
		}
		else
		{
			Pair.Server->Close();
		}

		ASSERT_TRUE(Pair.Client->Recv(Buffer, sizeof(Buffer), BytesRead)) << "bytes sent before the end still arrive";
		EXPECT_EQ(BytesRead, 4);
		// The end itself: readable, nothing pending, and a receive that fails with nothing read.
		ASSERT_TRUE(Pair.Client->Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromSeconds(5)));
		uint32 Pending = 7;
		EXPECT_FALSE(Pair.Client->HasPendingData(Pending));
		// This is how a reader tells the end from a quiet stream: both read 0 bytes, but an idle
		// non-blocking Recv returns true, as above, and the end returns false.
		EXPECT_FALSE(Pair.Client->Recv(Buffer, sizeof(Buffer), BytesRead));
		EXPECT_EQ(BytesRead, 0);
		EXPECT_EQ(Pair.Client->GetConnectionState(), SCS_Connected) << "the state probe does not notice the end";
	}
}

TEST(Socket, RefusedConnectFailsOrReportsConnectionError)
{
	// A bound stream socket that does not listen holds a port on which every connection is refused.
	FSocketPtr Holder = MakeBoundSocket(NAME_Stream, TEXT("Port holder"));

	FSocketPtr Blocking = MakeSocket(NAME_Stream, TEXT("Blocking client"));
	EXPECT_FALSE(Blocking->Connect(*LoopbackAddr(*Holder)));
	EXPECT_EQ(ISocketSubsystem::Get()->GetLastErrorCode(), ECONNREFUSED);
	EXPECT_NE(Blocking->GetConnectionState(), SCS_Connected);

	FSocketPtr NonBlocking = MakeSocket(NAME_Stream, TEXT("Non-blocking client"));
	ASSERT_TRUE(NonBlocking->SetNonBlocking());
	// A non-blocking connect may be refused at once or only after it has returned true. Both are
	// accepted; in the second case the error shows up later in the state.
	if (NonBlocking->Connect(*LoopbackAddr(*Holder)))
	{
		EXPECT_TRUE(OstrelTest::WaitForCondition([&] { return NonBlocking->GetConnectionState() == SCS_ConnectionError; }));
	}
	EXPECT_NE(NonBlocking->GetConnectionState(), SCS_Connected);
}

namespace
{
	struct FWaitCase
	{
		const TCHAR* Name;
		// Only the connected case uses the pair, and it moves the client out of it. The pair must
		// outlive the socket's use, because destroying its Server would end the stream and make
		// the client readable.
		std::function<FSocketPtr(FStreamPair&)> Make;
	};

	/** A bound datagram socket, a listening stream socket and a connected stream socket, each with nothing to read. */
	const FWaitCase WaitCases[] = {
		{TEXT("bound datagram"), [](FStreamPair&) { return MakeBoundSocket(NAME_DGram, TEXT("Datagram")); }},
		{TEXT("listening stream"),
			[](FStreamPair&) {
				FSocketPtr Listener = MakeBoundSocket(NAME_Stream, TEXT("Listener"));
				EXPECT_TRUE(Listener->Listen(1));
				return Listener;
			}},
		{TEXT("connected stream"), [](FStreamPair& Pair) { return MoveTemp(Pair.Client); }},
	};

	/**
	 * Starts a Wait for read of WaitTime on another thread, runs Interrupt once that thread sleeps in the kernel, and
	 * returns how long the wait took from then on; bOutResult is the wait's result.
	 */
	FClock::duration InterruptWait(FSocket& Socket, FTimespan WaitTime, const std::function<void()>& Interrupt, bool& bOutResult)
	{
		// Zero means that the thread has not yet stored its id.
		std::atomic<long> WaiterId{0};
		std::atomic<bool> bResult{false};
		std::thread Waiter([&] {
			// The kernel's thread id, which names the directory under /proc; std::thread's own id
			// would not serve. It is stored before Wait because this thread cannot report anything
			// while it is blocked.
			WaiterId = syscall(SYS_gettid);
			bResult = Socket.Wait(ESocketWaitConditions::WaitForRead, WaitTime);
		});
		EXPECT_TRUE(OstrelTest::WaitForCondition([&] { return WaiterId != 0 && IsThreadSleeping(WaiterId); }));
		// Taken after the waiter has fallen asleep but before Interrupt, so the result includes
		// the time of Interrupt itself and leaves out the start of the thread.
		const FClock::time_point Start = FClock::now();
		Interrupt();
		Waiter.join();
		bOutResult = bResult;
		return FClock::now() - Start;
	}
}

TEST(Socket, ShutdownFromAnotherThreadEndsWaitAtOnce)
{
	for (const FWaitCase& Case : WaitCases)
	{
		FStreamPair Pair;
		FSocketPtr Socket = Case.Make(Pair);
		ASSERT_NE(Socket, nullptr) << Case.Name;
		bool bResult = false;
		// The limits are far apart on purpose of the check: a wait that was not woken would last
		// about 30 seconds, a woken one must end within 2.
		const FClock::duration Took = InterruptWait(*Socket, FTimespan::FromSeconds(30),
			[&] { Socket->Shutdown(ESocketShutdownMode::ReadWrite); }, bResult);
		EXPECT_LT(Took, std::chrono::seconds(2)) << Case.Name;

		uint32 Pending = 7;
		EXPECT_FALSE(Socket->HasPendingData(Pending)) << Case.Name;
		EXPECT_EQ(Pending, 0u) << Case.Name;
		EXPECT_TRUE(Socket->Close()) << Case.Name;
		EXPECT_FALSE(Socket->Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromSeconds(30))) << Case.Name;
	}
}

TEST(Socket, CloseDoesNotWakeAWaitInProgress)
{
	const FTimespan WaitTime = FTimespan::FromMilliseconds(300);
	for (const FWaitCase& Case : WaitCases)
	{
		FStreamPair Pair;
		FSocketPtr Socket = Case.Make(Pair);
		ASSERT_NE(Socket, nullptr) << Case.Name;
		bool bResult = true;
		// On Linux a poll under way holds its own reference to the open file, so closing the
		// descriptor does not end it. The wait runs to its 300 ms timeout; the check allows 50 ms
		// less because timing starts only once the waiter sleeps.
		const FClock::duration Took = InterruptWait(*Socket, WaitTime, [&] { EXPECT_TRUE(Socket->Close()); }, bResult);
		// A woken wait would end long before its timeout; the wait began before Close, so it cannot end sooner.
		EXPECT_GE(Took, std::chrono::milliseconds(250)) << Case.Name;
		EXPECT_FALSE(bResult) << Case.Name;
		uint32 Pending = 0;
		EXPECT_FALSE(Socket->HasPendingData(Pending)) << Case.Name;
	}
}

TEST(Socket, ShutdownWakesABlockingReceive)
{
	// A datagram receive reports nothing received; a stream receive reports the end of the stream.
	struct FCase
	{
		const TCHAR* Name;
		bool bStream;
		bool bExpectedResult;
	};
	const FCase Cases[] = {
		{TEXT("datagram"), false, true},
		{TEXT("stream"), true, false},
	};
	for (const FCase& Case : Cases)
	{
		FStreamPair Pair;
		// The accepted end of the pair is a blocking socket.
		FSocketPtr Socket = Case.bStream ? MoveTemp(Pair.Server) : MakeBoundSocket(NAME_DGram, TEXT("Datagram"));
		ASSERT_NE(Socket, nullptr) << Case.Name;
		std::atomic<long> ReceiverId{0};
		// Starts as the opposite of the expected result, so a result that was not stored cannot
		// pass.
		std::atomic<bool> bResult{!Case.bExpectedResult};
		// A plain integer is enough, because it is read only after join, which orders the other
		// thread's write before it.
		int32 BytesRead = -1;
		std::thread Receiver([&] {
			uint8 Buffer[64];
			TSharedRef<FInternetAddr> From = ISocketSubsystem::Get()->CreateInternetAddr();
			ReceiverId = syscall(SYS_gettid);
			bResult = Socket->RecvFrom(Buffer, sizeof(Buffer), BytesRead, *From);
		});
		ASSERT_TRUE(OstrelTest::WaitForCondition([&] { return ReceiverId != 0 && IsThreadSleeping(ReceiverId); })) << Case.Name;
		Socket->Shutdown(ESocketShutdownMode::Read);
		Receiver.join();
		EXPECT_EQ(bResult.load(), Case.bExpectedResult) << Case.Name;
		EXPECT_EQ(BytesRead, 0) << Case.Name;
	}
}

TEST(Socket, ClosedSocketHidesQueuedDataAndRefusesTraffic)
{
	FSocketPtr Receiver = MakeBoundSocket(NAME_DGram, TEXT("Receiver"));
	FSocketPtr Sender = MakeBoundSocket(NAME_DGram, TEXT("Sender"));
	const uint8 Byte = 42;
	int32 Count = 0;
	ASSERT_TRUE(Sender->SendTo(&Byte, 1, Count, *LoopbackAddr(*Receiver)));
	// Makes sure the byte is queued before Close, so the checks below concern data that was really
	// there.
	ASSERT_TRUE(Receiver->Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromSeconds(5)));

	Receiver->Close();
	uint32 Pending = 7;
	EXPECT_FALSE(Receiver->HasPendingData(Pending));
	EXPECT_EQ(Pending, 0u);
	uint8 Buffer[4];
	// On an open non-blocking socket an empty queue gives true with 0 bytes; after Close the same
	// call gives false.
	EXPECT_FALSE(Receiver->Recv(Buffer, sizeof(Buffer), Count));
	EXPECT_EQ(Count, 0);
	EXPECT_FALSE(Receiver->SendTo(&Byte, 1, Count, *LoopbackAddr(*Sender)));
}

TEST(Socket, LiveSocketCountFollowsCreationAndDestruction)
{
	// Counts are compared with this starting value, so sockets alive before the test do not
	// matter.
	const int32 Before = FSocket::GetNumLiveSockets();
	{
		FStreamPair Pair;
		EXPECT_EQ(FSocket::GetNumLiveSockets(), Before + 2) << "client and accepted socket; the listener is gone";
		// Only the destruction of the pair at the end of the block brings the count back down.
		Pair.Client->Close();
		EXPECT_EQ(FSocket::GetNumLiveSockets(), Before + 2) << "Close does not destroy the object";
	}
	EXPECT_EQ(FSocket::GetNumLiveSockets(), Before);
}
