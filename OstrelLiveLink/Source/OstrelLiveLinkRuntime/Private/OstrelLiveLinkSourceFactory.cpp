/*
 * Lets the Live Link panel create sources, either from endpoints entered in a widget or from a
 * connection string. The widget's OK press reaches OnPanelOkClicked, which builds the source and
 * hands it to the callback given to BuildCreationPanel.
 */
#include "OstrelLiveLinkSourceFactory.h"
#include "ConnectionString.h"
#include "OstrelLiveLinkSource.h"
#include "SOstrelLiveLinkSourceFactory.h"

#define LOCTEXT_NAMESPACE "FOstrelLiveLinkModule"

FText UOstrelLiveLinkSourceFactory::GetSourceDisplayName() const
{
	return LOCTEXT("SourceDisplayName", "Velcast Live");
}

FText UOstrelLiveLinkSourceFactory::GetSourceTooltip() const
{
	return LOCTEXT("SourceTooltip", "Creates a connection to a Velcast UDP Stream!");
}

ULiveLinkSourceFactory::EMenuType UOstrelLiveLinkSourceFactory::GetMenuType() const
{
	// SubPanel makes the Live Link menu show the widget from BuildCreationPanel.
	return EMenuType::SubPanel;
}

TSharedPtr<SWidget> UOstrelLiveLinkSourceFactory::BuildCreationPanel(FOnLiveLinkSourceCreated OnLiveLinkSourceCreated) const
{
	// The binding holds the factory weakly: a press after the factory is gone does nothing.
	UOstrelLiveLinkSourceFactory* MutableThis = const_cast<UOstrelLiveLinkSourceFactory*>(this);
	// The creation callback is bound as a payload, so it arrives in OnPanelOkClicked after the
	// three values the panel supplies.
	return SNew(SOstrelLiveLinkSourceFactory)
		.OnOkClicked(FOnOkClicked::CreateUObject(MutableThis, &UOstrelLiveLinkSourceFactory::OnPanelOkClicked, OnLiveLinkSourceCreated));
}

TSharedPtr<ILiveLinkSource> UOstrelLiveLinkSourceFactory::CreateSource(const FString& ConnectionString) const
{
	return ParseConnectionString(ConnectionString);
}

void UOstrelLiveLinkSourceFactory::OnPanelOkClicked(FIPv4Endpoint LocalEndpoint, bool bIsUDP, FIPv4Endpoint RemoteEndpoint, FOnLiveLinkSourceCreated OnLiveLinkSourceCreated)
{
	// The middle field is 1 for UDP and 0 for TCP, between the local and the remote endpoint.
	const FString ConnectionString = FString::Format(TEXT("{0}, {1}, {2}"), {LocalEndpoint.ToString(), bIsUDP ? 1 : 0, RemoteEndpoint.ToString()});
	TSharedPtr<ILiveLinkSource> Source = MakeShared<FOstrelLiveLinkSource>(LocalEndpoint, bIsUDP, RemoteEndpoint);
	// The source has no network object yet; that starts once a client calls ReceiveClient.
	OnLiveLinkSourceCreated.ExecuteIfBound(Source, ConnectionString);
}

#undef LOCTEXT_NAMESPACE
