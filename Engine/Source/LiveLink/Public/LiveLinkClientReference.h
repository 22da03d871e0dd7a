// Stands for the engine's LiveLinkClientReference.h: how code outside the client reaches the running client.
#pragma once

#include "CoreMinimal.h"

class ILiveLinkClient;

/**
 * Reaches the process's running Live Link client. The host (or a test) registers its client with SetClient or an
 * FScopedRegistration; GetClient answers null while none is registered. Safe to call from any thread; registering
 * and unregistering belong on the game thread, while no other thread is still using the old client.
 */
struct LIVELINK_API FLiveLinkClientReference
{
	/** The registered client, or null. */
	ILiveLinkClient* GetClient() const;

	/** Registers InClient as the running client, replacing any other; null unregisters. */
	static void SetClient(ILiveLinkClient* InClient);
	/** Unregisters InClient if it is the registered client; leaves another registration alone. */
	static void ClearClient(ILiveLinkClient* InClient);

	/** Registers a client for the length of a scope, then restores the registration that was there before. */
	class FScopedRegistration
	{
	public:
		explicit FScopedRegistration(ILiveLinkClient* InClient);
		~FScopedRegistration();
		FScopedRegistration(const FScopedRegistration&) = delete;
		FScopedRegistration& operator=(const FScopedRegistration&) = delete;

	private:
		ILiveLinkClient* Previous;
	};
};
