#pragma once

#include "FreeUdpPort.h"

#include <string>

/** A file name in the test's temporary directory, unique to this process and test. */
std::string MakeTempPath(const std::string& Name);

/** A socket bound to 127.0.0.1 on a port the system chooses, kept until destruction. */
class FBoundSocket
{
public:
	/** bStream: a listening TCP socket; otherwise a UDP socket. */
	explicit FBoundSocket(bool bStream);
	~FBoundSocket();
	FBoundSocket(const FBoundSocket&) = delete;
	FBoundSocket& operator=(const FBoundSocket&) = delete;

	int GetPort() const { return Port; }
	/** Sends one datagram from this (UDP) socket to 127.0.0.1:ToPort. */
	bool SendTo(int ToPort, const void* Data, size_t Size) const;

private:
	int Socket = -1;
	int Port = 0;
};
