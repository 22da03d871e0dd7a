#pragma once

#include "SocketSubsystem.h"
#include "Sockets.h"

#include <memory>

namespace OstrelTest
{
	/** Destroys an engine socket through the socket subsystem, as its owner must. */
	struct FSocketDeleter
	{
		void operator()(FSocket* Socket) const { ISocketSubsystem::Get()->DestroySocket(Socket); }
	};

	/** An engine socket that a test owns; destroyed with the pointer. */
	using FSocketPtr = std::unique_ptr<FSocket, FSocketDeleter>;
}
