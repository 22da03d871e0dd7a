#include "OstrelLiveLinkBPLibrary.h"
#include "ConnectionString.h"
#include "ILiveLinkClient.h"
#include "LiveLinkClientReference.h"
#include "OstrelLiveLinkSource.h"

void UOstrelLiveLinkBPLibrary::CreateSource(const FString& ConnectionString, FLiveLinkSourceHandle& Handle)
{
	TSharedPtr<FOstrelLiveLinkSource> Source = ParseConnectionString(ConnectionString);
	// A malformed string gives no source: nothing is handed to the client and the handle is left empty.
	if (Source.IsValid())
	{
		FLiveLinkClientReference ClientReference;
		if (ILiveLinkClient* Client = ClientReference.GetClient())
		{
			Client->AddSource(Source);
		}
	}
	Handle.SetSourcePointer(Source);
}
