/*
 * Tests IPv4 parsing and formatting, the UDP and TCP socket builders, and the threaded UDP
 * receiver, using real sockets on the loopback interface. Sockets bind to port 0, the system picks
 * a free port, and LocalEndpoint turns that port into an address other sockets can reach.
 * FSocketPtr holds the sockets, while the live socket and thread counters show whether a failed
 * build or a deleted receiver left anything behind. Error paths are compared with the exact lines
 * taken from FLogCapture.
 */
#include "Networking.h"

#include "LogCapture.h"

#include "EngineSocketPtr.h"
#include "WaitForCondition.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// GoogleTest finds this overload by argument-dependent look-up, so it must stay in the global
// namespace with FString; inside the anonymous namespace below it would not be found.
void PrintTo(const FString& String, std::ostream* Os)
{
	*Os << '"' << *String << '"';
}

namespace
{
	using FClock = std::chrono::steady_clock;

	using OstrelTest::FSocketPtr;

	// Reads only the port from the socket and always pairs it with loopback, so the socket must
	// already be bound to an address that loopback reaches.
	FIPv4Endpoint LocalEndpoint(FSocket& Socket)
	{
		return FIPv4Endpoint(FIPv4Address::InternalLoopback, uint16(Socket.GetPortNo()));
	}

	// Keeps the messages of one category at Error verbosity, in the order they were logged. Lines
	// of other verbosities are dropped, so a caller that wants no extra output must also check the
	// full capture.
	std::vector<std::string> ErrorLines(const FLogCapture& Capture, const char* Category)
	{
		std::vector<std::string> Result;
		for (const FCapturedLine& Line : Capture.Lines())
		{
			if (Line.Category == Category && Line.Verbosity == ELogVerbosity::Error)
			{
				Result.push_back(Line.Message);
			}
		}
		return Result;
	}
}

TEST(IPv4Endpoint, ParseAcceptsOnlyFourDecimalBytesAndADecimalPort)
{
	struct FCase
	{
		const TCHAR* Text;
		bool bEndpoint;
		// Compared only when bEndpoint is true; rejected rows hold None as a filler.
		FIPv4Endpoint Expected;
		/** The same text read as an address alone. */
		bool bAddress;
	};
	const FIPv4Endpoint None;
	const FCase Cases[] = {
		{TEXT("192.168.1.20:54321"), true, FIPv4Endpoint(FIPv4Address(192, 168, 1, 20), 54321), false},
		{TEXT("0.0.0.0:0"), true, FIPv4Endpoint(FIPv4Address(0, 0, 0, 0), 0), false},
		{TEXT("255.255.255.255:65535"), true, FIPv4Endpoint(FIPv4Address(255, 255, 255, 255), 65535), false},
		{TEXT(" \t10.0.0.1:7000\r\n"), true, FIPv4Endpoint(FIPv4Address(10, 0, 0, 1), 7000), false},
		{TEXT("010.001.000.001:0080"), true, FIPv4Endpoint(FIPv4Address(10, 1, 0, 1), 80), false},
		{TEXT("1.2.3.4"), false, None, true},
		{TEXT("  1.2.3.4  "), false, None, true},
		{TEXT("256.1.2.3:80"), false, None, false},
		{TEXT("1.2.3.256"), false, None, false},
		{TEXT("99999999999.1.2.3:80"), false, None, false},
		{TEXT("-1.2.3.4:80"), false, None, false},
		{TEXT("+1.2.3.4:80"), false, None, false},
		{TEXT("a.b.c.d:80"), false, None, false},
		{TEXT("1.2.3.4x:80"), false, None, false},
		{TEXT("localhost:80"), false, None, false},
		{TEXT("1..3.4:80"), false, None, false},
		{TEXT(".1.2.3:80"), false, None, false},
		{TEXT("1.2.3.:80"), false, None, false},
		{TEXT("1.2.3.4.5:80"), false, None, false},
		{TEXT("1.2.3:80"), false, None, false},
		{TEXT("1.2.3.4:"), false, None, false},
		{TEXT(":80"), false, None, false},
		{TEXT(""), false, None, false},
		{TEXT("   "), false, None, false},
		{TEXT("1.2.3.4:65536"), false, None, false},
		{TEXT("1.2.3.4:-1"), false, None, false},
		{TEXT("1.2.3.4:+80"), false, None, false},
		{TEXT("1.2.3.4:8o"), false, None, false},
		{TEXT("1.2.3.4:80:90"), false, None, false},
		{TEXT("1.2.3.4 :80"), false, None, false},
		{TEXT("1.2.3.4: 80"), false, None, false},
		{TEXT("1. 2.3.4:80"), false, None, false},
	};

	const FIPv4Endpoint Sentinel(FIPv4Address(9, 9, 9, 9), 9);
	for (const FCase& Case : Cases)
	{
		FIPv4Endpoint Endpoint = Sentinel;
		EXPECT_EQ(FIPv4Endpoint::Parse(Case.Text, Endpoint), Case.bEndpoint) << '"' << Case.Text << '"';
		EXPECT_TRUE(Endpoint == (Case.bEndpoint ? Case.Expected : Sentinel)) << '"' << Case.Text << "\" gave " << *Endpoint.ToString();

		FIPv4Address Address = Sentinel.Address;
		EXPECT_EQ(FIPv4Address::Parse(Case.Text, Address), Case.bAddress) << '"' << Case.Text << '"';
		EXPECT_TRUE(Address == (Case.bAddress ? FIPv4Address(1, 2, 3, 4) : Sentinel.Address)) << '"' << Case.Text << '"';
	}
}

TEST(IPv4Address, BytesValueAndTextAgree)
{
	const FIPv4Address Address(192, 168, 1, 20);
	// A is the highest byte: 192, 168, 1 and 20 are 0xC0, 0xA8, 0x01 and 0x14.
	EXPECT_EQ(Address.Value, 0xC0A80114u);
	EXPECT_EQ(Address.A, 192);
	EXPECT_EQ(Address.D, 20);
	EXPECT_EQ(Address.ToString(), FString(TEXT("192.168.1.20")));
	EXPECT_EQ(FIPv4Address::Any.ToString(), FString(TEXT("0.0.0.0")));
	EXPECT_EQ(FIPv4Address::InternalLoopback.ToString(), FString(TEXT("127.0.0.1")));
	EXPECT_EQ(FIPv4Address::LanBroadcast.ToString(), FString(TEXT("255.255.255.255")));
	EXPECT_EQ(FIPv4Endpoint::Any.ToString(), FString(TEXT("0.0.0.0:0")));
	EXPECT_EQ(FIPv4Endpoint(Address, 65535).ToString(), FString(TEXT("192.168.1.20:65535")));
}

TEST(IPv4Endpoint, RoundTripsThroughInternetAddr)
{
	const FIPv4Endpoint Endpoint(FIPv4Address(10, 20, 30, 40), 50000);
	TSharedRef<FInternetAddr> Addr = Endpoint.ToInternetAddr();
	EXPECT_EQ(Addr->ToString(true), FString(TEXT("10.20.30.40:50000")));

	const FIPv4Endpoint Back{TSharedPtr<FInternetAddr>(Addr)};
	EXPECT_TRUE(Back == Endpoint);
	// Equal endpoints must hash alike to work as keys in a hashed container.
	EXPECT_EQ(GetTypeHash(Back), GetTypeHash(Endpoint));
	EXPECT_TRUE(FIPv4Endpoint(TSharedPtr<FInternetAddr>()) == FIPv4Endpoint::Any);
}

TEST(UdpSocketBuilder, BindsAndReportsABusyPortWithTheEngineLines)
{
	FLogCapture Capture;
	// Port 0 lets the system choose, so parallel test runs do not collide.
	FSocketPtr First(FUdpSocketBuilder(TEXT("First")).BoundToEndpoint(FIPv4Endpoint(FIPv4Address::InternalLoopback, 0)).Build());
	ASSERT_NE(First, nullptr);
	EXPECT_EQ(First->GetSocketType(), SOCKTYPE_Datagram);
	EXPECT_EQ(First->GetDescription(), FString(TEXT("First")));
	EXPECT_NE(First->GetPortNo(), 0);
	// A bound datagram socket reports connected although it has no peer.
	EXPECT_EQ(First->GetConnectionState(), SCS_Connected);

	uint8 Buffer[8];
	// Starts at -1 so the 0 expected below proves that Recv wrote it. Having no data counts as
	// success with zero bytes, not as an error.
	int32 BytesRead = -1;
	EXPECT_TRUE(First->Recv(Buffer, sizeof(Buffer), BytesRead)) << "non-blocking by default: returns at once";
	EXPECT_EQ(BytesRead, 0);

	// Taken while First is alive, so a socket left over from the failed build would raise the
	// count by one.
	const int32 LiveSockets = FSocket::GetNumLiveSockets();
	const FIPv4Endpoint Busy = LocalEndpoint(*First);
	// No Build() call here: the builder converts to FSocket* by itself, and the caller owns the
	// result.
	FSocket* Second = FUdpSocketBuilder(TEXT("Second")).BoundToAddress(FIPv4Address::InternalLoopback).BoundToPort(Busy.Port);
	EXPECT_EQ(Second, nullptr);
	EXPECT_EQ(FSocket::GetNumLiveSockets(), LiveSockets) << "the half-built socket is destroyed";

	// The failed bind is logged first, then the failed build with the system error.
	const std::vector<std::string> Expected = {
		std::string("FUdpSocketBuilder: Failed to bind Second to ") + *Busy.ToString(),
		"FUdpSocketBuilder: Failed to create and initialize socket Second (last error: Address already in use (" +
			std::to_string(EADDRINUSE) + "))",
	};
	EXPECT_EQ(ErrorLines(Capture, "LogSockets"), Expected);
	// Proves that nothing else was logged, in any category or verbosity.
	EXPECT_EQ(Capture.Lines().size(), Expected.size());
}

TEST(TcpSocketBuilder, BuildsServerAndClientAndReportsABusyPort)
{
	FLogCapture Capture;
	FSocketPtr Server(FTcpSocketBuilder(TEXT("Server")).BoundToEndpoint(FIPv4Endpoint(FIPv4Address::InternalLoopback, 0)).Listening(4));
	ASSERT_NE(Server, nullptr);
	EXPECT_EQ(Server->GetSocketType(), SOCKTYPE_Streaming);

	FSocketPtr Client(FTcpSocketBuilder(TEXT("Client")).BoundToAddress(FIPv4Address::Any).BoundToPort(0).Build());
	ASSERT_NE(Client, nullptr);
	EXPECT_TRUE(Client->Connect(*LocalEndpoint(*Server).ToInternetAddr()));
	bool bPending = false;
	// The return value says whether the wait itself worked; bPending says whether a client has
	// arrived. Both are needed before Accept.
	ASSERT_TRUE(Server->WaitForPendingConnection(bPending, FTimespan::FromSeconds(5)));
	ASSERT_TRUE(bPending);
	TSharedRef<FInternetAddr> Peer = ISocketSubsystem::Get()->CreateInternetAddr();
	FSocketPtr Accepted(Server->Accept(*Peer, TEXT("Accepted")));
	ASSERT_NE(Accepted, nullptr);
	// Accept filled Peer with the address of the connecting side, so its port is the client's.
	EXPECT_EQ(Peer->GetPort(), Client->GetPortNo());
	// Polled rather than read once, since a connect may finish after the call has returned.
	EXPECT_TRUE(OstrelTest::WaitForCondition([&] { return Client->GetConnectionState() == SCS_Connected; }));
	EXPECT_TRUE(Capture.Lines().empty());

	const int32 LiveSockets = FSocket::GetNumLiveSockets();
	FSocket* Clash = FTcpSocketBuilder(TEXT("Clash")).BoundToEndpoint(LocalEndpoint(*Server)).Build();
	EXPECT_EQ(Clash, nullptr);
	EXPECT_EQ(FSocket::GetNumLiveSockets(), LiveSockets);
	EXPECT_EQ(ErrorLines(Capture, "LogSockets"),
		(std::vector<std::string>{"FTcpSocketBuilder: Failed to create the socket Clash as configured",
			"FTcpSocketBuilder: Last error for Clash: Address already in use (" + std::to_string(EADDRINUSE) + ")"}));
}

TEST(UdpSocketReceiver, DeliversEachDatagramWholeWithItsSenderAndStopsPromptly)
{
	FSocketPtr Socket(FUdpSocketBuilder(TEXT("Receiver")).BoundToEndpoint(FIPv4Endpoint(FIPv4Address::InternalLoopback, 0)));
	FSocketPtr Sender(FUdpSocketBuilder(TEXT("Sender")).BoundToEndpoint(FIPv4Endpoint(FIPv4Address::InternalLoopback, 0)));
	ASSERT_NE(Socket, nullptr);
	ASSERT_NE(Sender, nullptr);

	struct FDelivery
	{
		std::vector<uint8> Bytes;
		FIPv4Endpoint From;
		std::thread::id Thread;
	};
	// The handler runs on the receiver's thread while the test thread polls, so every access to
	// Deliveries takes this lock.
	std::mutex Mutex;
	std::vector<FDelivery> Deliveries;
	const int32 ThreadsBefore = FRunnableThread::GetNumLiveThreads();

	// A long wait time: only shutting the socket down can end the wait quickly.
	FUdpSocketReceiver* Receiver = new FUdpSocketReceiver(Socket.get(), FTimespan::FromSeconds(30), TEXT("Test UDP receiver"));
	Receiver->OnDataReceived().BindLambda([&](const FArrayReaderPtr& Data, const FIPv4Endpoint& From) {
		// A failing ASSERT returns from the lambda only, not from the test.
		ASSERT_TRUE(Data.IsValid());
		std::lock_guard<std::mutex> Lock(Mutex);
		Deliveries.push_back({std::vector<uint8>(Data->GetData(), Data->GetData() + Data->Num()), From, std::this_thread::get_id()});
	});
	Receiver->Start();
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), ThreadsBefore + 1);

	// An empty datagram must still arrive as a delivery of zero bytes, and 60000 bytes must arrive
	// uncut, close to the 65507 that UDP over IPv4 can carry.
	std::vector<std::vector<uint8>> Sent = {{1, 2, 3}, {}, std::vector<uint8>(60000)};
	for (size_t Index = 0; Index < Sent[2].size(); ++Index)
	{
		// The uint8 cast wraps, giving a pattern that repeats every 256 bytes, so shifted or
		// missing data changes the comparison.
		Sent[2][Index] = uint8(Index * 7);
	}
	const TSharedRef<FInternetAddr> Destination = LocalEndpoint(*Socket).ToInternetAddr();
	for (const std::vector<uint8>& Datagram : Sent)
	{
		int32 BytesSent = 0;
		ASSERT_TRUE(Sender->SendTo(Datagram.data(), int32(Datagram.size()), BytesSent, *Destination));
		ASSERT_EQ(BytesSent, int32(Datagram.size()));
	}

	// Waits for at least the expected number; the exact check after the thread has ended catches
	// extra deliveries.
	ASSERT_TRUE(OstrelTest::WaitForCondition([&] {
		std::lock_guard<std::mutex> Lock(Mutex);
		return Deliveries.size() >= Sent.size();
	}));

	const FClock::time_point StopTime = FClock::now();
	// The order matters: Stop asks the thread to finish, Shutdown wakes it from its 30-second
	// wait, and delete ends the thread. The socket has to outlive the receiver, which was given a
	// raw pointer to it.
	Receiver->Stop();
	// Shutting down a datagram socket without a peer may report ENOTCONN, which is accepted here.
	EXPECT_TRUE(Socket->Shutdown(ESocketShutdownMode::ReadWrite) || ISocketSubsystem::Get()->GetLastErrorCode() == ENOTCONN);
	Socket->Close();
	delete Receiver;
	EXPECT_LT(FClock::now() - StopTime, std::chrono::seconds(2));
	EXPECT_EQ(FRunnableThread::GetNumLiveThreads(), ThreadsBefore);

	std::lock_guard<std::mutex> Lock(Mutex);
	ASSERT_EQ(Deliveries.size(), Sent.size());
	for (size_t Index = 0; Index < Sent.size(); ++Index)
	{
		EXPECT_EQ(Deliveries[Index].Bytes, Sent[Index]) << "datagram " << Index;
		EXPECT_TRUE(Deliveries[Index].From == LocalEndpoint(*Sender)) << *Deliveries[Index].From.ToString();
		EXPECT_NE(Deliveries[Index].Thread, std::this_thread::get_id());
	}
}

TEST(UdpSocketReceiver, StopAloneEndsTheThreadWithinOneWaitTime)
{
	FSocketPtr Socket(FUdpSocketBuilder(TEXT("Receiver")).BoundToEndpoint(FIPv4Endpoint(FIPv4Address::InternalLoopback, 0)));
	ASSERT_NE(Socket, nullptr);
	// The socket is not shut down in this test, so the 100 ms wait time limits how long the thread
	// takes to notice the stop.
	FUdpSocketReceiver* Receiver = new FUdpSocketReceiver(Socket.get(), FTimespan::FromMilliseconds(100), TEXT("Test UDP receiver"));
	Receiver->Start();

	const FClock::time_point StopTime = FClock::now();
	// Deleting without an explicit Stop must also end the thread.
	delete Receiver;
	EXPECT_LT(FClock::now() - StopTime, std::chrono::seconds(2));
	EXPECT_EQ(Socket->GetConnectionState(), SCS_Connected) << "the receiver does not own the socket";
}
