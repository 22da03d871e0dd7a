// Stands for the engine's Kismet2/KismetEditorUtilities.h: making, editing and compiling Blueprints.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

class UBlueprint;

/**
 * The parameter block of one call of a reflected event, read and written by parameter name through the function's
 * reflected parameter properties, so that an override needs no knowledge of the block's layout. Valid for the
 * duration of the call only.
 */
class ENGINE_API FBlueprintEventParms
{
public:
	FBlueprintEventParms(const UFunction* InFunction, void* InParms) : Function(InFunction), Parms(InParms)
	{
	}

	/**
	 * The parameter of that name, as T. A name that is not a parameter of the event, or a T whose size differs from
	 * the parameter's, is a programming error and asserts.
	 */
	template <typename T>
	T& Get(const FName& ParamName) const
	{
		return *static_cast<T*>(FindValue(FindParam(ParamName), sizeof(T)));
	}

	/** The return value, as T; asserts when the event returns nothing or T has the wrong size. */
	template <typename T>
	T& GetReturnValue() const
	{
		return *static_cast<T*>(FindValue(FindReturnParam(), sizeof(T)));
	}

	/** Writes the return value. */
	template <typename T>
	void SetReturnValue(const T& Value) const
	{
		GetReturnValue<T>() = Value;
	}

	const UFunction* GetFunction() const { return Function; }
	/** The raw block, laid out as the event's parameter structure. */
	void* GetParms() const { return Parms; }

private:
	const UProperty* FindParam(const FName& ParamName) const;
	const UProperty* FindReturnParam() const;
	void* FindValue(const UProperty* Param, SIZE_T ExpectedSize) const;

	const UFunction* Function;
	void* Parms;
};

/** A Blueprint graph's implementation of an event: the object the event runs on and the call's parameters. */
typedef TFunction<void(UObject* Self, FBlueprintEventParms& Parms)> FBlueprintEventGraph;

/**
 * Blueprint authoring without an editor: a Blueprint is a generated class deriving from a native (or Blueprint)
 * class, its event graphs are C++ callables registered under the event's name, and compiling broadcasts the
 * Blueprint's OnCompiled. Game thread only.
 */
class ENGINE_API FKismetEditorUtilities
{
public:
	/**
	 * Makes a Blueprint named NewBPName in Outer (the transient package when null) deriving from ParentClass, with its
	 * generated class "<NewBPName>_C": a UBlueprintGeneratedClass that constructs objects with ParentClass's
	 * constructor, carries CLASS_CompiledFromBlueprint and points back at the Blueprint through ClassGeneratedBy.
	 * The generated class is never abstract, even when ParentClass is. Both objects are kept alive for the rest of
	 * the process, as loaded Blueprint assets are.
	 */
	static UBlueprint* CreateBlueprint(UClass* ParentClass, UObject* Outer, FName NewBPName);

	/**
	 * Makes the Blueprint's graph implement the event EventName of its parent class (a reflected function marked as
	 * a Blueprint event), replacing any earlier graph for it. The graph runs, instead of the native implementation,
	 * whenever ProcessEvent calls the event on an object of the generated class or its subclasses. Takes effect at
	 * once, as the stand-in has nothing to compile. Asserts when the parent class has no such event.
	 */
	static void AddEventGraph(UBlueprint* Blueprint, FName EventName, FBlueprintEventGraph Graph);

	/** Removes the Blueprint's graph for the event, so the native implementation runs again. */
	static void RemoveEventGraph(UBlueprint* Blueprint, FName EventName);

	/** Compiles the Blueprint: its class keeps its current graphs, and OnCompiled is broadcast. */
	static void CompileBlueprint(UBlueprint* Blueprint);
};
