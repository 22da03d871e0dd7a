// Stands for the engine's Interfaces/IPv4/IPv4Endpoint.h: FIPv4Endpoint, an IPv4 address and a port.
#pragma once

#include "CoreMinimal.h"
#include "IPAddress.h"
#include "Interfaces/IPv4/IPv4Address.h"

/** An IPv4 address and a port. */
struct NETWORKING_API FIPv4Endpoint
{
	FIPv4Address Address;
	uint16 Port;

	/** 0.0.0.0:0. */
	FIPv4Endpoint() : Port(0)
	{
	}
	FIPv4Endpoint(const FIPv4Address& InAddress, uint16 InPort) : Address(InAddress), Port(InPort)
	{
	}
	/** The address and port of InternetAddr; 0.0.0.0:0 when it is null. */
	explicit FIPv4Endpoint(const TSharedPtr<FInternetAddr>& InternetAddr);

	bool operator==(const FIPv4Endpoint& Other) const { return Address == Other.Address && Port == Other.Port; }
	bool operator!=(const FIPv4Endpoint& Other) const { return !(*this == Other); }

	/** "a.b.c.d:port". */
	FString ToString() const;

	/** A new socket address holding this endpoint, made by the platform's socket subsystem. */
	TSharedRef<FInternetAddr> ToInternetAddr() const;

	/**
	 * Reads "a.b.c.d:port": an address as FIPv4Address::Parse reads it, one colon, and a non-empty run of decimal
	 * digits worth 0-65535. Whitespace around the whole text is ignored; anything else is refused, including a
	 * missing address or port and names to resolve. On failure Out is left unchanged and the result is false.
	 */
	static bool Parse(const FString& EndpointString, FIPv4Endpoint& OutEndpoint);

	friend uint32 GetTypeHash(const FIPv4Endpoint& Endpoint)
	{
		return (Endpoint.Address.Value * 31u) ^ uint32(Endpoint.Port);
	}

	/** 0.0.0.0:0. */
	static const FIPv4Endpoint Any;
};
