// Stands for the engine's Interfaces/IPv4/IPv4Address.h: FIPv4Address, an IPv4 address as four bytes or one value.
#pragma once

#include "CoreMinimal.h"

/** An IPv4 address. Value is in host byte order: for a.b.c.d, A is the most significant byte. */
struct NETWORKING_API FIPv4Address
{
	union
	{
		struct
		{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
			uint8 D;
			uint8 C;
			uint8 B;
			uint8 A;
#else
			uint8 A;
			uint8 B;
			uint8 C;
			uint8 D;
#endif
		};
		uint32 Value;
	};

	/** 0.0.0.0. */
	FIPv4Address() : Value(0)
	{
	}
	explicit FIPv4Address(uint32 InValue) : Value(InValue)
	{
	}
	FIPv4Address(uint8 InA, uint8 InB, uint8 InC, uint8 InD)
		: Value((uint32(InA) << 24) | (uint32(InB) << 16) | (uint32(InC) << 8) | uint32(InD))
	{
	}

	bool operator==(const FIPv4Address& Other) const { return Value == Other.Value; }
	bool operator!=(const FIPv4Address& Other) const { return Value != Other.Value; }

	/** 127.0.0.0/8. */
	bool IsLoopbackAddress() const { return A == 127; }
	/** 224.0.0.0/4. */
	bool IsMulticastAddress() const { return A >= 224 && A <= 239; }

	/** "a.b.c.d" in decimal. */
	FString ToString() const;

	/**
	 * Reads "a.b.c.d": exactly four parts separated by dots, each a non-empty run of decimal digits worth 0-255
	 * (leading zeros are read as decimal). Whitespace around the whole text is ignored; anything else, including
	 * signs and inner spaces, is refused. On failure Out is left unchanged and the result is false.
	 */
	static bool Parse(const FString& AddressString, FIPv4Address& OutAddress);

	friend uint32 GetTypeHash(const FIPv4Address& Address) { return Address.Value; }

	/** 0.0.0.0. */
	static const FIPv4Address Any;
	/** 127.0.0.1. */
	static const FIPv4Address InternalLoopback;
	/** 255.255.255.255. */
	static const FIPv4Address LanBroadcast;
};
