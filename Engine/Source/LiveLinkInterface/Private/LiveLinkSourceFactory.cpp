/*
 * Supplies inert defaults, so that a concrete factory overrides just the creation route it
 * supports. The methods are independent: none calls another or keeps state.
 */
#include "LiveLinkSourceFactory.h"

#include "UObject/GeneratedCppIncludes.h"

IMPLEMENT_STANDIN_CLASS(ULiveLinkSourceFactory, UObject, "/Script/LiveLinkInterface", CLASS_Abstract)

FText ULiveLinkSourceFactory::GetSourceDisplayName() const
{
	return FText::GetEmpty();
}

FText ULiveLinkSourceFactory::GetSourceTooltip() const
{
	return FText::GetEmpty();
}

TSharedPtr<SWidget> ULiveLinkSourceFactory::CreateSourceCreationPanel()
{
	return nullptr;
}

TSharedPtr<ILiveLinkSource> ULiveLinkSourceFactory::OnSourceCreationPanelClosed(bool bMakeSource)
{
	return nullptr;
}

ULiveLinkSourceFactory::EMenuType ULiveLinkSourceFactory::GetMenuType() const
{
	// A subclass that overrides only the creation methods still reports itself as not offered; it
	// must override this too.
	return EMenuType::Disabled;
}

TSharedPtr<SWidget> ULiveLinkSourceFactory::BuildCreationPanel(FOnLiveLinkSourceCreated OnLiveLinkSourceCreated) const
{
	// The callback is dropped without being called, so no source will follow a null panel.
	return nullptr;
}

TSharedPtr<ILiveLinkSource> ULiveLinkSourceFactory::CreateSource(const FString& ConnectionString) const
{
	return nullptr;
}
