/*
 * Keeps one process-wide client pointer in an atomic that the methods here read, replace or clear;
 * none of them owns the client.
 */
#include "LiveLinkClientReference.h"

#include <atomic>

namespace
{
	std::atomic<ILiveLinkClient*> GRegisteredClient{nullptr};
}

ILiveLinkClient* FLiveLinkClientReference::GetClient() const
{
	return GRegisteredClient.load();
}

void FLiveLinkClientReference::SetClient(ILiveLinkClient* InClient)
{
	GRegisteredClient.store(InClient);
}

void FLiveLinkClientReference::ClearClient(ILiveLinkClient* InClient)
{
	ILiveLinkClient* Expected = InClient;
	// If A is cleared while B is registered, the comparison fails and B stays.
	GRegisteredClient.compare_exchange_strong(Expected, nullptr);
}

FLiveLinkClientReference::FScopedRegistration::FScopedRegistration(ILiveLinkClient* InClient)
	: Previous(GRegisteredClient.exchange(InClient))
{
}

FLiveLinkClientReference::FScopedRegistration::~FScopedRegistration()
{
	// Stores without comparing, so nested scopes must end in reverse order.
	GRegisteredClient.store(Previous);
}
