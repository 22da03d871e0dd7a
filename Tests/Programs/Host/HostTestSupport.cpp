/*
 * Names temporary files for the running test and opens IPv4 loopback sockets. The socket's
 * constructor binds first and then reads its port back, so the port is known before anything is
 * sent to it.
 */
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::string MakeTempPath(const std::string& Name)
{
	const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
	std::string Test = Info != nullptr ? std::string(Info->test_suite_name()) + "." + Info->name() : std::string("test");
	// A slash in a test's name would otherwise split the file name into directories.
	for (char& Char : Test)
	{
		if (Char == '/')
		{
			Char = '_';
		}
	}
	return testing::TempDir() + "LiveLinkHost_" + std::to_string(getpid()) + "_" + Test + "_" + Name;
}

FBoundSocket::FBoundSocket(bool bStream)
{
	Socket = socket(AF_INET, (bStream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
	EXPECT_GE(Socket, 0);
	// Zeroing leaves the port at 0, which makes bind pick a free one.
	sockaddr_in Address{};
	Address.sin_family = AF_INET;
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t Length = sizeof(Address);
	EXPECT_EQ(bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)), 0);
	if (bStream)
	{
		EXPECT_EQ(listen(Socket, 8), 0);
	}
	EXPECT_EQ(getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length), 0);
	Port = ntohs(Address.sin_port);
}

FBoundSocket::~FBoundSocket()
{
	close(Socket);
}

bool FBoundSocket::SendTo(int ToPort, const void* Data, size_t Size) const
{
	sockaddr_in Address{};
	Address.sin_family = AF_INET;
	Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	Address.sin_port = htons(uint16_t(ToPort));
	// A failed send returns -1, so it too compares unequal and gives false.
	return sendto(Socket, Data, Size, 0, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == ssize_t(Size);
}
