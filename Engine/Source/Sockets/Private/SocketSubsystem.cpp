/*
 * Looks up the process's one BSD socket subsystem by name and fills new addresses through the
 * virtual factory.
 */
#include "SocketSubsystem.h"
#include "BSDSockets/SocketSubsystemBSD.h"

DEFINE_LOG_CATEGORY(LogSockets)

ISocketSubsystem::~ISocketSubsystem() = default;

ISocketSubsystem* ISocketSubsystem::Get(const FName& SubsystemName)
{
	// Constructed on the first call, even for an unknown name; C++ makes that initialisation
	// thread-safe.
	static FSocketSubsystemBSD PlatformSubsystem;
	if (SubsystemName.IsNone() || SubsystemName == PLATFORM_SOCKETSUBSYSTEM)
	{
		return &PlatformSubsystem;
	}
	return nullptr;
}

TSharedRef<FInternetAddr> ISocketSubsystem::CreateInternetAddr(uint32 Address, uint32 Port)
{
	TSharedRef<FInternetAddr> Result = CreateInternetAddr();
	Result->SetIp(Address);
	Result->SetPort(int32(Port));
	return Result;
}
