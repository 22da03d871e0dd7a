// Stands for the engine's SocketSubsystem.h: ISocketSubsystem, the factory of sockets and addresses.
#pragma once

#include "CoreMinimal.h"
#include "IPAddress.h"
#include "SocketTypes.h"

class FSocket;

/** The name of the platform's socket subsystem; a build may define its own. */
#ifndef PLATFORM_SOCKETSUBSYSTEM
#define PLATFORM_SOCKETSUBSYSTEM FName(TEXT("LINUX"))
#endif

DECLARE_LOG_CATEGORY_EXTERN(LogSockets, Log, All)

/** Makes sockets and addresses for one platform. There is one subsystem, on BSD sockets; it lives for the process. */
class SOCKETS_API ISocketSubsystem
{
public:
	/**
	 * The subsystem of that name: NAME_None and PLATFORM_SOCKETSUBSYSTEM both give the platform's one; any other
	 * name gives null. Safe from any thread.
	 */
	static ISocketSubsystem* Get(const FName& SubsystemName = NAME_None);

	virtual ~ISocketSubsystem();

	/**
	 * A new socket owned by the caller (release it with DestroySocket), or null. SocketType is NAME_DGram (UDP) or
	 * NAME_Stream (TCP); bForceUDP is accepted for the engine's signature and changes nothing here.
	 */
	virtual FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, bool bForceUDP = false) = 0;

	/** Deletes a socket made by CreateSocket or Accept; null is ignored. */
	virtual void DestroySocket(FSocket* Socket) = 0;

	/** A new address, 0.0.0.0 port 0; set it with SetIp and SetPort. */
	virtual TSharedRef<FInternetAddr> CreateInternetAddr() = 0;

	/** Deprecated form of CreateInternetAddr() followed by SetIp(Address) and SetPort(Port); Address in host order. */
	virtual TSharedRef<FInternetAddr> CreateInternetAddr(uint32 Address, uint32 Port = 0);

	/** The OS error number (errno) of the last socket call that failed on the calling thread, 0 if none did. */
	virtual int32 GetLastErrorCode() = 0;
};
