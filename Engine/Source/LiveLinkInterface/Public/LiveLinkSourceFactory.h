// Stands for the engine's LiveLinkSourceFactory.h: the base class through which a Live Link panel offers and
// creates one kind of source.
#pragma once

#include "CoreMinimal.h"
#include "ILiveLinkSource.h"
#include "UObject/Object.h"
#include "Widgets/SWidget.h"

/**
 * One kind of source the Live Link panel offers. Subclasses are found as reflected subclasses of this class;
 * nothing registers them. A factory creates sources either through a creation panel, whose callback receives the
 * new source with its connection string, or directly from a connection string. Game thread.
 */
class LIVELINKINTERFACE_API ULiveLinkSourceFactory : public UObject
{
	DECLARE_STANDIN_CLASS(ULiveLinkSourceFactory, UObject)

public:
	/** How the panel offers the factory. */
	enum class EMenuType
	{
		/** A sub-menu holding the panel that BuildCreationPanel makes. */
		SubPanel,
		/** A plain entry that creates a source when chosen. */
		MenuEntry,
		/** Not offered. */
		Disabled,
	};

	/** Called with the source that a creation panel made and the connection string that makes it again. */
	DECLARE_DELEGATE_TwoParams(FOnLiveLinkSourceCreated, TSharedPtr<ILiveLinkSource>, FString);

	/** The name of the kind of source, as the panel lists it. Subclasses override it; the default is empty. */
	virtual FText GetSourceDisplayName() const;
	/** The tooltip of that entry. Subclasses override it; the default is empty. */
	virtual FText GetSourceTooltip() const;
	/** Superseded by BuildCreationPanel; the default makes no panel. */
	virtual TSharedPtr<SWidget> CreateSourceCreationPanel();
	/** Superseded by the creation callback; the default creates nothing. */
	virtual TSharedPtr<ILiveLinkSource> OnSourceCreationPanelClosed(bool bMakeSource);
	/** How the panel offers this factory; the default is Disabled. */
	virtual EMenuType GetMenuType() const;
	/**
	 * Makes the creation panel. When the user confirms it, the panel calls OnLiveLinkSourceCreated with the new source
	 * and its connection string; adding the source to a client is up to the caller. The default makes none.
	 */
	virtual TSharedPtr<SWidget> BuildCreationPanel(FOnLiveLinkSourceCreated OnLiveLinkSourceCreated) const;
	/** A new source from a connection string, or null when the string does not describe one. The default is null. */
	virtual TSharedPtr<ILiveLinkSource> CreateSource(const FString& ConnectionString) const;
};
