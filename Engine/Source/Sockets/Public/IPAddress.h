// Stands for the engine's IPAddress.h: FInternetAddr, an address and port that sockets bind, connect and send to.
#pragma once

#include "CoreMinimal.h"

/**
 * An IPv4 address and port, made by ISocketSubsystem::CreateInternetAddr. Addresses are passed and returned in host
 * byte order (127.0.0.1 is 0x7F000001); the conversion to the wire order is the implementation's. An address object
 * is not shared between threads unless the caller synchronises.
 */
class SOCKETS_API FInternetAddr
{
public:
	virtual ~FInternetAddr();

	/** Sets the IPv4 address, in host byte order. */
	virtual void SetIp(uint32 InAddr) = 0;

	/**
	 * Sets the address from dotted text, "a.b.c.d", optionally followed by ":port", which then sets the port too.
	 * bIsValid tells whether the text was accepted; a rejected text leaves the address and port unchanged.
	 */
	virtual void SetIp(const TCHAR* InAddr, bool& bIsValid) = 0;

	/** The IPv4 address, in host byte order. */
	virtual void GetIp(uint32& OutAddr) const = 0;

	/** Sets the port, 0-65535; 0 on Bind lets the system choose. */
	virtual void SetPort(int32 InPort) = 0;

	/** The port, 0-65535. */
	virtual int32 GetPort() const = 0;

	void GetPort(int32& OutPort) const { OutPort = GetPort(); }

	/** 0.0.0.0: every local interface. */
	virtual void SetAnyAddress() = 0;

	/** 255.255.255.255. */
	virtual void SetBroadcastAddress() = 0;

	/** 127.0.0.1. */
	virtual void SetLoopbackAddress() = 0;

	/** "a.b.c.d", or "a.b.c.d:port" when bAppendPort. */
	virtual FString ToString(bool bAppendPort) const = 0;

	/** Same address and same port. */
	virtual bool operator==(const FInternetAddr& Other) const = 0;
	bool operator!=(const FInternetAddr& Other) const { return !(*this == Other); }

	/** True unless the address is 0.0.0.0, which names no particular host. */
	virtual bool IsValid() const = 0;

	/** A new address object holding the same address and port. */
	virtual TSharedRef<FInternetAddr> Clone() const = 0;
};
