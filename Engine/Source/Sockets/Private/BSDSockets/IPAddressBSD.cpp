/*
 * Holds an IPv4 address and port in network byte order and converts at the numeric accessors, so
 * their callers deal in host-order numbers. Parsing checks the whole text before it stores
 * anything. The named addresses, printing and comparison are built on those same accessors.
 */
#include "BSDSockets/IPAddressBSD.h"

#include <arpa/inet.h>
#include <cstring>

FInternetAddrBSD::FInternetAddrBSD(uint32 InAddr, int32 InPort)
{
	std::memset(&Addr, 0, sizeof(Addr));
	Addr.sin_family = AF_INET;
	SetIp(InAddr);
	SetPort(InPort);
}

void FInternetAddrBSD::SetIp(uint32 InAddr)
{
	Addr.sin_addr.s_addr = htonl(InAddr);
}

void FInternetAddrBSD::SetIp(const TCHAR* InAddr, bool& bIsValid)
{
	bIsValid = false;
	if (InAddr == nullptr)
	{
		return;
	}

	const FString Text(InAddr);
	// Preset to the whole text, which is what gets parsed when there is no colon to split at.
	FString AddressText = Text;
	FString PortText;
	const bool bHasPort = Text.Split(TEXT(":"), &AddressText, &PortText);

	in_addr Parsed;
	if (inet_pton(AF_INET, *AddressText, &Parsed) != 1)
	{
		return;
	}

	int32 Port = 0;
	if (bHasPort)
	{
		// At most five digits keeps the value within 99999, so Port cannot overflow before the
		// range check below.
		if (PortText.IsEmpty() || PortText.Len() > 5)
		{
			return;
		}
		for (int32 Index = 0; Index < PortText.Len(); ++Index)
		{
			if (!FChar::IsDigit(PortText[Index]))
			{
				return;
			}
			Port = Port * 10 + (PortText[Index] - '0');
		}
		if (Port > 65535)
		{
			return;
		}
	}

	// Reached only when both parts have passed, so a rejected text leaves the old address and port
	// in place. A text without a port keeps the current port.
	Addr.sin_addr = Parsed;
	if (bHasPort)
	{
		SetPort(Port);
	}
	bIsValid = true;
}

void FInternetAddrBSD::GetIp(uint32& OutAddr) const
{
	OutAddr = ntohl(Addr.sin_addr.s_addr);
}

void FInternetAddrBSD::SetPort(int32 InPort)
{
	Addr.sin_port = htons(uint16(InPort));
}

int32 FInternetAddrBSD::GetPort() const
{
	return int32(ntohs(Addr.sin_port));
}

void FInternetAddrBSD::SetAnyAddress()
{
	SetIp(uint32(INADDR_ANY));
}

void FInternetAddrBSD::SetBroadcastAddress()
{
	SetIp(uint32(INADDR_BROADCAST));
}

void FInternetAddrBSD::SetLoopbackAddress()
{
	SetIp(uint32(INADDR_LOOPBACK));
}

FString FInternetAddrBSD::ToString(bool bAppendPort) const
{
	uint32 Ip = 0;
	GetIp(Ip);
	// The highest byte comes first: 0x7F000001 prints as 127.0.0.1.
	FString Result = FString::Printf(TEXT("%u.%u.%u.%u"), (Ip >> 24) & 0xFF, (Ip >> 16) & 0xFF, (Ip >> 8) & 0xFF, Ip & 0xFF);
	if (bAppendPort)
	{
		Result += FString::Printf(TEXT(":%d"), GetPort());
	}
	return Result;
}

bool FInternetAddrBSD::operator==(const FInternetAddr& Other) const
{
	uint32 OtherIp = 0;
	Other.GetIp(OtherIp);
	uint32 Ip = 0;
	GetIp(Ip);
	return Ip == OtherIp && GetPort() == Other.GetPort();
}

bool FInternetAddrBSD::IsValid() const
{
	return Addr.sin_addr.s_addr != htonl(INADDR_ANY);
}

TSharedRef<FInternetAddr> FInternetAddrBSD::Clone() const
{
	FInternetAddrBSD* Copy = new FInternetAddrBSD();
	Copy->Addr = Addr;
	return MakeShareable(Copy);
}
