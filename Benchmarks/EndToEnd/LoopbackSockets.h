// Plain loopback sockets for the end-to-end measurements: the sending side, and the baseline receiver's socket.
#pragma once

#include "CoreMinimal.h"

namespace OstrelEndToEnd
{
	/** A POSIX socket descriptor, closed with its owner. */
	class FSocketHandle
	{
	public:
		explicit FSocketHandle(int InFd = -1) : Fd(InFd) {}
		FSocketHandle(FSocketHandle&& Other) noexcept : Fd(Other.Fd) { Other.Fd = -1; }
		FSocketHandle& operator=(FSocketHandle&& Other) noexcept;
		FSocketHandle(const FSocketHandle&) = delete;
		FSocketHandle& operator=(const FSocketHandle&) = delete;
		~FSocketHandle() { Reset(); }

		void Reset();
		/** Ends both directions now, waking a thread blocked on the socket; the descriptor stays open. */
		void Shutdown() const;
		int Get() const { return Fd; }
		bool IsValid() const { return Fd >= 0; }
		/** The local port the socket is bound to. */
		uint16 LocalPort() const;

	private:
		int Fd;
	};

	/** A UDP socket bound to a port of 127.0.0.1 that the system picks. */
	FSocketHandle BindUdp();
	/** A UDP socket connected to 127.0.0.1:Port. */
	FSocketHandle ConnectUdp(uint16 Port);
	/** A TCP socket listening on a port of 127.0.0.1 that the system picks. */
	FSocketHandle ListenTcp();
	/** The next connection on Listener, or an invalid handle after TimeoutMs. Sends without delay (no Nagle). */
	FSocketHandle AcceptTcp(const FSocketHandle& Listener, int TimeoutMs);
	/** A TCP socket connected to 127.0.0.1:Port. */
	FSocketHandle ConnectTcp(uint16 Port);
} // namespace OstrelEndToEnd
