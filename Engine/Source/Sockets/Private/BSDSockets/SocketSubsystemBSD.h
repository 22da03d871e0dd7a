#pragma once

#include "SocketSubsystem.h"

/** The socket subsystem on BSD sockets: IPv4 datagram and stream sockets. */
class FSocketSubsystemBSD : public ISocketSubsystem
{
public:
	FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, bool bForceUDP = false) override;
	void DestroySocket(FSocket* Socket) override;
	using ISocketSubsystem::CreateInternetAddr;
	TSharedRef<FInternetAddr> CreateInternetAddr() override;
	int32 GetLastErrorCode() override;

	/** Records ErrorCode (an errno value) as the calling thread's last socket error. */
	static void SetLastError(int32 ErrorCode);
};
