#pragma once

#include "IPAddress.h"

#include <netinet/in.h>

/** An IPv4 address and port held as the sockaddr_in that the BSD calls take. */
class FInternetAddrBSD : public FInternetAddr
{
public:
	/** Address in host byte order. */
	FInternetAddrBSD(uint32 InAddr = 0, int32 InPort = 0);

	void SetIp(uint32 InAddr) override;
	void SetIp(const TCHAR* InAddr, bool& bIsValid) override;
	void GetIp(uint32& OutAddr) const override;
	void SetPort(int32 InPort) override;
	int32 GetPort() const override;
	using FInternetAddr::GetPort;
	void SetAnyAddress() override;
	void SetBroadcastAddress() override;
	void SetLoopbackAddress() override;
	FString ToString(bool bAppendPort) const override;
	bool operator==(const FInternetAddr& Other) const override;
	bool IsValid() const override;
	TSharedRef<FInternetAddr> Clone() const override;

	const sockaddr_in& GetSockAddr() const { return Addr; }
	void SetSockAddr(const sockaddr_in& InAddr) { Addr = InAddr; }

private:
	sockaddr_in Addr;
};
