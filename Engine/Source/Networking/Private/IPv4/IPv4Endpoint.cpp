#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "IPv4/IPv4Text.h"
#include "SocketSubsystem.h"

const FIPv4Endpoint FIPv4Endpoint::Any(FIPv4Address(0, 0, 0, 0), 0);

FIPv4Endpoint::FIPv4Endpoint(const TSharedPtr<FInternetAddr>& InternetAddr) : Port(0)
{
	if (InternetAddr.IsValid())
	{
		uint32 Ip = 0;
		InternetAddr->GetIp(Ip);
		Address = FIPv4Address(Ip);
		Port = uint16(InternetAddr->GetPort());
	}
}

FString FIPv4Endpoint::ToString() const
{
	return FString::Printf(TEXT("%s:%i"), *Address.ToString(), int32(Port));
}

TSharedRef<FInternetAddr> FIPv4Endpoint::ToInternetAddr() const
{
	ISocketSubsystem* SocketSubsystem = ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	// Asserted because the returned TSharedRef cannot be null, which leaves no way to report a
	// failure.
	check(SocketSubsystem != nullptr);
	TSharedRef<FInternetAddr> Result = SocketSubsystem->CreateInternetAddr();
	Result->SetIp(Address.Value);
	Result->SetPort(int32(Port));
	return Result;
}

bool FIPv4Endpoint::Parse(const FString& EndpointString, FIPv4Endpoint& OutEndpoint)
{
	TArray<FString> Parts;
	if (EndpointString.TrimStartAndEnd().ParseIntoArray(Parts, TEXT(":"), false) != 2)
	{
		return false;
	}
	uint32 ParsedAddress = 0;
	uint32 ParsedPort = 0;
	if (!IPv4Text::ParseAddress(Parts[0], ParsedAddress) || !IPv4Text::ParseDecimal(Parts[1], 65535, ParsedPort))
	{
		return false;
	}
	OutEndpoint = FIPv4Endpoint(FIPv4Address(ParsedAddress), uint16(ParsedPort));
	return true;
}
