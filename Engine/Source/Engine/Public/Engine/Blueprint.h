// Stands for the engine's Engine/Blueprint.h: UBlueprint, the asset from which a Blueprint class is compiled.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

/**
 * A Blueprint: a class authored outside C++ that derives from ParentClass. Compiling it produces GeneratedClass
 * (whose ClassGeneratedBy points back here) and then broadcasts OnCompiled. Game thread only.
 */
class ENGINE_API UBlueprint : public UObject
{
	DECLARE_STANDIN_CLASS(UBlueprint, UObject)

public:
	/** Raised after every compilation, with the Blueprint that was compiled. */
	DECLARE_EVENT_OneParam(UBlueprint, FCompiledEvent, class UBlueprint*);

	/** The native (or Blueprint) class this Blueprint derives from. */
	UClass* ParentClass = nullptr;
	/** The class compiled from this Blueprint; instances of the Blueprint are objects of this class. */
	UClass* GeneratedClass = nullptr;

	/** The event raised after each compilation of this Blueprint. */
	FCompiledEvent& OnCompiled() { return CompiledEvent; }

	/** Tells the OnCompiled listeners that this Blueprint has just been compiled. */
	void BroadcastCompiled();

private:
	FCompiledEvent CompiledEvent;
};
