#pragma once

#include "CoreMinimal.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "LiveLinkSourceFactory.h"
#include "OstrelLiveLinkSourceFactory.generated.h"

/** Offers "Velcast Live" in the Live Link panel: its creation panel and creation from a connection string. */
UCLASS()
class OSTRELLIVELINKRUNTIME_API UOstrelLiveLinkSourceFactory : public ULiveLinkSourceFactory
{
	GENERATED_BODY()

public:
	virtual FText GetSourceDisplayName() const override;
	virtual FText GetSourceTooltip() const override;
	virtual EMenuType GetMenuType() const override;
	/** A new creation panel whose "Ok" hands a new source and its connection string to OnLiveLinkSourceCreated. */
	virtual TSharedPtr<SWidget> BuildCreationPanel(FOnLiveLinkSourceCreated OnLiveLinkSourceCreated) const override;
	/** A new, not yet started source, or null for a malformed connection string. */
	virtual TSharedPtr<ILiveLinkSource> CreateSource(const FString& ConnectionString) const override;

	/** The panel's "Ok": makes the source and its "Local, Flag, Remote" string and hands both to the callback. */
	void OnPanelOkClicked(FIPv4Endpoint LocalEndpoint, bool bIsUDP, FIPv4Endpoint RemoteEndpoint, FOnLiveLinkSourceCreated OnLiveLinkSourceCreated);
};
