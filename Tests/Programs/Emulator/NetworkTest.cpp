/*
 * Sends packets over real loopback sockets and compares the bytes that arrive with the bytes
 * handed in, for the UDP sender and the TCP broadcaster. The tests play both ends of each
 * connection in one thread: ServiceUntil alternates between polling and servicing the broadcaster,
 * and the conditions passed to it often drain the client sockets as they are evaluated. That is
 * why no step may block on a client while the broadcaster still has work to do.
 */
#include "FaultInjector.h"
#include "PacketWriter.h"
#include "TcpBroadcaster.h"
#include "UdpSender.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace VelcastEmulator;

namespace
{
	using FClock = std::chrono::steady_clock;

	// An upper limit for each wait, not a delay: a wait ends as soon as its condition holds.
	constexpr std::chrono::seconds Patience{10};

	/** A socket closed when the test ends. */
	struct FSocket
	{
		// Negative means there is nothing to close, which is also what socket() returns when it
		// fails.
		int Descriptor = -1;
		explicit FSocket(int InDescriptor)
			: Descriptor(InDescriptor)
		{
		}
		~FSocket()
		{
			if (Descriptor >= 0)
			{
				close(Descriptor);
			}
		}
		void Close()
		{
			close(Descriptor);
			// Keeps the destructor from closing the same number again, which may by then belong to
			// another descriptor.
			Descriptor = -1;
		}
	};

	sockaddr_in Loopback(uint16_t Port)
	{
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		Address.sin_port = htons(Port);
		return Address;
	}

	std::vector<uint8_t> MakePacket(bool bDisplacement, bool bReference, uint32_t Sequence)
	{
		FPacketHeader Header;
		Header.bWithDisplacement = bDisplacement;
		Header.bWithReference = bReference;
		Header.AvatarName = "Actor";
		Header.Sequence = Sequence;
		FStreamPose Pose;
		// Puts the sequence into the body too, so that packets differ in more than their header.
		Pose.Rotations[5] = {static_cast<double>(Sequence), 1.0, 2.0};
		return FPacketWriter::Write(Header, Pose);
	}

	int ConnectTo(const FEndpoint& Endpoint, int ReceiveBuffer = 0)
	{
		const int Socket = socket(AF_INET, SOCK_STREAM, 0);
		if (ReceiveBuffer > 0)
		{
			// Set before connecting, because TCP settles its window scaling during the handshake.
			// A ReceiveBuffer of 0 keeps the system default.
			setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &ReceiveBuffer, sizeof(ReceiveBuffer));
		}
		const sockaddr_in Address = Loopback(Endpoint.GetPort());
		// The kernel completes the handshake for a listening socket by itself, so this returns
		// before the broadcaster has accepted the client. Callers therefore wait for
		// GetClientCount to rise before they broadcast.
		EXPECT_EQ(connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)), 0);
		return Socket;
	}

	/** Services Broadcaster until Condition holds or the deadline passes; collects its events. */
	template <typename FCondition>
	bool ServiceUntil(FTcpBroadcaster& Broadcaster, std::vector<std::string>& Events, FCondition Condition)
	{
		const FClock::time_point Deadline = FClock::now() + Patience;
		// The condition is evaluated once per pass, before any servicing, so it may have side
		// effects such as reading sockets or broadcasting another packet.
		while (!Condition())
		{
			if (FClock::now() > Deadline)
			{
				return false;
			}
			// Collected anew on each pass, because clients come and go while servicing.
			std::vector<pollfd> Descriptors;
			Broadcaster.AppendPollDescriptors(Descriptors);
			// The short timeout lets the condition be tried again even when none of the
			// broadcaster's descriptors becomes ready, for instance when only a client's socket
			// has received data.
			poll(Descriptors.data(), Descriptors.size(), 10);
			Broadcaster.Service(Events);
		}
		return true;
	}

	/** Appends whatever Socket has to Received without waiting. */
	void ReadAvailable(int Socket, std::vector<uint8_t>& Received)
	{
		uint8_t Buffer[65536];
		for (;;)
		{
			const ssize_t Count = recv(Socket, Buffer, sizeof(Buffer), MSG_DONTWAIT);
			// Nothing to read, a closed connection and an error all end the loop alike; callers
			// judge by the bytes collected.
			if (Count <= 0)
			{
				return;
			}
			Received.insert(Received.end(), Buffer, Buffer + Count);
		}
	}

	bool Contains(const std::vector<std::string>& Events, const std::string& Text)
	{
		return std::any_of(Events.begin(), Events.end(), [&Text](const std::string& Event) { return Event.find(Text) != std::string::npos; });
	}
}

TEST(UdpSender, DeliversOneDatagramPerPacket)
{
	FSocket Receiver(socket(AF_INET, SOCK_DGRAM, 0));
	sockaddr_in Address = Loopback(0);
	ASSERT_EQ(bind(Receiver.Descriptor, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)), 0);
	socklen_t Length = sizeof(Address);
	// The bind asked for port 0, so the port the system picked has to be read back before the
	// sender can be aimed at it.
	getsockname(Receiver.Descriptor, reinterpret_cast<sockaddr*>(&Address), &Length);

	FEndpoint Target;
	std::string Error;
	ASSERT_TRUE(FEndpoint::Parse("127.0.0.1:" + std::to_string(ntohs(Address.sin_port)), false, Target, Error)) << Error;
	FUdpSender Sender;
	ASSERT_TRUE(Sender.Open(Target, Error)) << Error;

	// Every layout, and a truncated packet that must still arrive as one datagram of its own size.
	std::vector<std::vector<uint8_t>> Sent;
	for (uint32_t Sequence = 0; Sequence < 8; ++Sequence)
	{
		// The low two bits of the sequence pick the layout: 0 plain, 1 displacement, 2 reference,
		// 3 both. Eight packets cover each layout twice.
		Sent.push_back(MakePacket(Sequence % 2 == 1, Sequence % 4 >= 2, Sequence));
	}
	FFaultRates Truncate{};
	Truncate[static_cast<int32_t>(EFaultKind::Truncate)] = 1.0;
	FFaultInjector Injector(Truncate, 5);
	std::vector<std::vector<uint8_t>> Damaged;
	Injector.Apply(MakePacket(true, true, 99), Damaged);
	Sent.push_back(Damaged[0]);
	for (const std::vector<uint8_t>& Packet : Sent)
	{
		ASSERT_TRUE(Sender.Send(Packet)) << Sender.GetLastError();
	}
	EXPECT_EQ(Sender.GetDatagramsSent(), Sent.size());

	for (const std::vector<uint8_t>& Expected : Sent)
	{
		pollfd Descriptor = {Receiver.Descriptor, POLLIN, 0};
		ASSERT_EQ(poll(&Descriptor, 1, static_cast<int>(std::chrono::milliseconds(Patience).count())), 1);
		// Larger than any UDP payload, so recv cannot cut a datagram short. Each recv returns
		// exactly one datagram, which makes the size comparison meaningful.
		std::vector<uint8_t> Datagram(65536);
		const ssize_t Count = recv(Receiver.Descriptor, Datagram.data(), Datagram.size(), 0);
		ASSERT_GT(Count, 0);
		Datagram.resize(static_cast<size_t>(Count));
		EXPECT_EQ(Datagram, Expected);
	}
}

TEST(TcpBroadcaster, SplitWritesDeliverTheSameByteStreamToEveryClient)
{
	FTcpBroadcaster Broadcaster;
	FEndpoint Endpoint;
	std::string Error;
	ASSERT_TRUE(FEndpoint::Parse("127.0.0.1:0", true, Endpoint, Error));
	ASSERT_TRUE(Broadcaster.Listen(Endpoint, Error)) << Error;
	Broadcaster.SetSplitWrites(true, 9);
	// Port 0 was requested; the local endpoint must report the real port, since the clients
	// connect to it.
	ASSERT_NE(Broadcaster.GetLocalEndpoint().GetPort(), 0);

	FSocket First(ConnectTo(Broadcaster.GetLocalEndpoint()));
	FSocket Second(ConnectTo(Broadcaster.GetLocalEndpoint()));
	std::vector<std::string> Events;
	ASSERT_TRUE(ServiceUntil(Broadcaster, Events, [&] { return Broadcaster.GetClientCount() == 2; }));
	EXPECT_TRUE(Contains(Events, "connected"));

	std::vector<uint8_t> Expected;
	std::vector<uint8_t> FirstReceived;
	std::vector<uint8_t> SecondReceived;
	for (uint32_t Sequence = 0; Sequence < 300; ++Sequence)
	{
		// Mixes packet sizes within one stream: sequence 0 has both options, 3 displacement only,
		// 5 reference only and 1 neither.
		const std::vector<uint8_t> Packet = MakePacket(Sequence % 3 == 0, Sequence % 5 == 0, Sequence);
		Expected.insert(Expected.end(), Packet.begin(), Packet.end());
		// Both clients read, but on a busy machine the kernel may not have moved the last packet along yet: each
		// packet waits until nobody owes bytes, so that none is skipped.
		ASSERT_TRUE(ServiceUntil(Broadcaster, Events, [&] {
			ReadAvailable(First.Descriptor, FirstReceived);
			ReadAvailable(Second.Descriptor, SecondReceived);
			return Broadcaster.GetOwingClientCount() == 0;
		}));
		Broadcaster.Broadcast(Packet, Events);
	}
	ASSERT_TRUE(ServiceUntil(Broadcaster, Events, [&] {
		ReadAvailable(First.Descriptor, FirstReceived);
		ReadAvailable(Second.Descriptor, SecondReceived);
		// With >= instead of ==, surplus bytes end the wait and fail the comparison below rather
		// than running into the deadline.
		return FirstReceived.size() >= Expected.size() && SecondReceived.size() >= Expected.size();
	}));
	EXPECT_EQ(Broadcaster.GetSkippedPackets(), 0u);
	EXPECT_TRUE(FirstReceived == Expected);
	EXPECT_TRUE(SecondReceived == Expected);

	First.Close();
	ASSERT_TRUE(ServiceUntil(Broadcaster, Events, [&] { return Broadcaster.GetClientCount() == 1; }));
	EXPECT_TRUE(Contains(Events, "disconnected"));
}

TEST(TcpBroadcaster, ClientThatStopsReadingSkipsPacketsWithoutHoldingUpOthersAndIsDropped)
{
	FTcpBroadcaster Broadcaster;
	FEndpoint Endpoint;
	std::string Error;
	ASSERT_TRUE(FEndpoint::Parse("127.0.0.1:0", true, Endpoint, Error));
	ASSERT_TRUE(Broadcaster.Listen(Endpoint, Error)) << Error;
	std::vector<std::string> Events;

	// Small buffers on the idle client's connection, so that they fill after a few packets.
	Broadcaster.SetClientSendBufferSize(4096);
	FSocket Idle(ConnectTo(Broadcaster.GetLocalEndpoint(), 4096));
	// Waits until the idle client has been accepted while the small buffer size is still in force;
	// only then is the size set back for the reader.
	ASSERT_TRUE(ServiceUntil(Broadcaster, Events, [&] { return Broadcaster.GetClientCount() == 1; }));
	Broadcaster.SetClientSendBufferSize(0);
	FSocket Reader(ConnectTo(Broadcaster.GetLocalEndpoint()));
	ASSERT_TRUE(ServiceUntil(Broadcaster, Events, [&] { return Broadcaster.GetClientCount() == 2; }));

	std::vector<uint8_t> Expected;
	std::vector<uint8_t> Received;
	// 400 packets of 1504 bytes are about 600 kB, far more than the idle connection's small
	// buffers take.
	for (uint32_t Sequence = 0; Sequence < 400; ++Sequence)
	{
		const std::vector<uint8_t> Packet = MakePacket(true, true, Sequence);
		Expected.insert(Expected.end(), Packet.begin(), Packet.end());
		Broadcaster.Broadcast(Packet, Events);
		// Serviced without polling first, so the loop never waits for the idle client.
		Broadcaster.Service(Events);
		ReadAvailable(Reader.Descriptor, Received);
	}
	ASSERT_TRUE(ServiceUntil(Broadcaster, Events, [&] {
		ReadAvailable(Reader.Descriptor, Received);
		return Received.size() >= Expected.size();
	}));
	EXPECT_TRUE(Received == Expected) << "the reading client got every packet whole";
	EXPECT_GT(Broadcaster.GetSkippedPackets(), 0u);
	EXPECT_TRUE(Contains(Events, "skipping packets"));

	// A client that owes bytes and takes none for the stall timeout is dropped. Whether the idle client owes bytes
	// at a given moment depends on how far the kernel has moved its data along, so packets keep coming until it is
	// dropped: it never reads, so it ends up owing bytes for good. The reader keeps reading and is never dropped.
	Broadcaster.SetStallTimeout(std::chrono::milliseconds(100));
	// Continues the numbering of the loop above, which the check for rising sequences at the end
	// relies on.
	uint32_t Sequence = 400;
	ASSERT_TRUE(ServiceUntil(Broadcaster, Events, [&] {
		// Runs on every pass of ServiceUntil, so each pass sends one more packet.
		Broadcaster.Broadcast(MakePacket(true, true, Sequence++), Events);
		ReadAvailable(Reader.Descriptor, Received);
		return Broadcaster.GetStalledCount() > 0;
	})) << "the idle client was never dropped";
	EXPECT_EQ(Broadcaster.GetClientCount(), 1);
	EXPECT_EQ(Broadcaster.GetStalledCount(), 1u);
	EXPECT_TRUE(Contains(Events, "dropped"));

	// What the idle client got is whole packets one after another (skips fall between packets), up to a last
	// one that the drop may have cut short.
	std::vector<uint8_t> IdleReceived;
	// Data the kernel had already queued can still be read after the drop; the loop ends when recv
	// reports the end of the stream or an error.
	for (;;)
	{
		pollfd Descriptor = {Idle.Descriptor, POLLIN, 0};
		ASSERT_EQ(poll(&Descriptor, 1, static_cast<int>(std::chrono::milliseconds(Patience).count())), 1);
		const size_t Before = IdleReceived.size();
		IdleReceived.resize(Before + 65536);
		const ssize_t Count = recv(Idle.Descriptor, IdleReceived.data() + Before, 65536, 0);
		// A recv result of -1 counts as 0 here; cast directly to size_t it would ask for an
		// enormous vector.
		IdleReceived.resize(Before + static_cast<size_t>(std::max<ssize_t>(Count, 0)));
		if (Count <= 0)
		{
			break;
		}
	}
	ASSERT_GE(IdleReceived.size(), 1504u);
	uint32_t PreviousSequence = 0;
	// Steps by whole packets of the largest layout, 1504 bytes, and leaves a shorter remainder at
	// the end unchecked.
	for (size_t Offset = 0; Offset + 1504 <= IdleReceived.size(); Offset += 1504)
	{
		ASSERT_EQ(IdleReceived[Offset], 0xFF) << "packet at " << Offset;
		ASSERT_EQ(IdleReceived[Offset + 1], 0xDD) << "packet at " << Offset;
		// Reads only the low two of the four sequence bytes, which is enough for numbers below
		// 65536.
		const uint32_t Sequence = IdleReceived[Offset + 46] | (IdleReceived[Offset + 47] << 8);
		// Skipped packets leave gaps, so the sequence must rise but need not rise by one. The
		// first packet has no predecessor to compare with.
		EXPECT_TRUE(Offset == 0 || Sequence > PreviousSequence);
		PreviousSequence = Sequence;
	}

	Reader.Close();
	ASSERT_TRUE(ServiceUntil(Broadcaster, Events, [&] { return Broadcaster.GetClientCount() == 0; }));
	EXPECT_TRUE(Contains(Events, "disconnected"));
}
