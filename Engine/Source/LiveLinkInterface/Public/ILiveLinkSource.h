// Stands for the engine's ILiveLinkSource.h: the interface of a Live Link source, and the handle Blueprints keep.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class ILiveLinkClient;
class ULiveLinkSourceSettings;
struct FPropertyChangedEvent;

/**
 * A provider of subjects. A client adopts it through AddSource, owns it through shared pointers and drives it on
 * the game thread: ReceiveClient once, Update every tick, the queries whenever it shows or checks the source, and
 * RequestSourceShutdown, as often as needed until it answers true, before it lets the source go. The source pushes
 * its subjects' data to the client from any thread.
 */
class ILiveLinkSource
{
public:
	virtual ~ILiveLinkSource()
	{
	}

	/** The client adopted this source under InSourceGuid. Game thread. */
	virtual void ReceiveClient(ILiveLinkClient* InClient, FGuid InSourceGuid) = 0;
	/** Hands the source its settings object, after ReceiveClient. The default ignores it. */
	virtual void InitializeSettings(ULiveLinkSourceSettings* Settings)
	{
	}
	/** Called every tick on the game thread; must return quickly. The default does nothing. */
	virtual void Update()
	{
	}
	/** Whether user interfaces list this source. */
	virtual bool CanBeDisplayedInUI() const { return true; }
	/** Whether the source still works (for example, its connection is up). */
	virtual bool IsSourceStillValid() const = 0;
	/**
	 * Asks the source to stop. Answers true once it may be destroyed; until then the client asks again later.
	 * A source with threads of its own sets their stop flag and answers at once.
	 */
	virtual bool RequestSourceShutdown() = 0;
	/** The kind of source, as user interfaces name it. */
	virtual FText GetSourceType() const = 0;
	/** The machine or endpoint the source talks to. */
	virtual FText GetSourceMachineName() const = 0;
	/** A short state text such as "Active" or "Connecting". */
	virtual FText GetSourceStatus() const = 0;
	/** The class of settings object this source wants, or null for the default settings. */
	virtual UClass* GetCustomSettingsClass() const { return nullptr; }
	/** A property of the source's settings changed in an editor. The default ignores it. */
	virtual void OnSettingsChanged(ULiveLinkSourceSettings* Settings, const FPropertyChangedEvent& PropertyChangedEvent)
	{
	}
};

/** A reflected holder of a source, so that Blueprint code can keep one. Shares ownership of the source. */
struct LIVELINKINTERFACE_API FLiveLinkSourceHandle
{
	DECLARE_STANDIN_STRUCT(FLiveLinkSourceHandle)

public:
	FLiveLinkSourceHandle() = default;
	virtual ~FLiveLinkSourceHandle() = default;

	/** Replaces the held source. */
	void SetSourcePointer(TSharedPtr<ILiveLinkSource> InSourcePointer) { SourcePointer = InSourcePointer; }

	TSharedPtr<ILiveLinkSource> SourcePointer;
};
