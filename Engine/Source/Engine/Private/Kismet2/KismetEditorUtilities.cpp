/*
 * Creates Blueprints from code and lets C++ callables act as their event graphs. CreateBlueprint
 * links a Blueprint and its generated class to each other, and AddEventGraph stores an override on
 * that class. When the override runs, it wraps the raw parameter block in FBlueprintEventParms,
 * whose lookups turn a parameter name into a size-checked address inside the block.
 */
#include "Kismet2/KismetEditorUtilities.h"

#include "Engine/Blueprint.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "UObject/UObjectGlobals.h"

const UProperty* FBlueprintEventParms::FindParam(const FName& ParamName) const
{
	const UProperty* Param = Function->FindPropertyByName(ParamName);
	// The flag test also turns away a property of the function that is not a parameter, such as a
	// local variable.
	checkf(Param != nullptr && Param->HasAnyPropertyFlags(CPF_Parm), TEXT("%s has no parameter %s"),
		*Function->GetName(), *ParamName.ToString());
	return Param;
}

const UProperty* FBlueprintEventParms::FindReturnParam() const
{
	const UProperty* Param = Function->GetReturnProperty();
	checkf(Param != nullptr, TEXT("%s returns nothing"), *Function->GetName());
	return Param;
}

void* FBlueprintEventParms::FindValue(const UProperty* Param, SIZE_T ExpectedSize) const
{
	// Only sizes are compared: a 4-byte float asked for as int32 passes, so the caller must name
	// the right type.
	checkf(SIZE_T(Param->ElementSize) == ExpectedSize, TEXT("Parameter %s of %s holds %d bytes, not %d"),
		*Param->GetName(), *Function->GetName(), Param->ElementSize, int32(ExpectedSize));
	return Param->ContainerPtrToValuePtr<void>(Parms);
}

UBlueprint* FKismetEditorUtilities::CreateBlueprint(UClass* ParentClass, UObject* Outer, FName NewBPName)
{
	check(ParentClass != nullptr);
	if (Outer == nullptr)
	{
		Outer = GetTransientPackage();
	}
	UBlueprint* Blueprint = NewObject<UBlueprint>(Outer, NewBPName);
	Blueprint->AddToRoot();
	Blueprint->ParentClass = ParentClass;

	// Built from the object's actual name, so the two match even when NewBPName is None and the
	// engine picks a name; Door gives Door_C.
	const FName ClassName(*(Blueprint->GetName() + TEXT("_C")));
	UBlueprintGeneratedClass* GeneratedClass = NewObject<UBlueprintGeneratedClass>(Outer, ClassName);
	GeneratedClass->AddToRoot();
	GeneratedClass->InitializeDerivedClass(ParentClass);
	GeneratedClass->ClassGeneratedBy = Blueprint;
	Blueprint->GeneratedClass = GeneratedClass;
	return Blueprint;
}

void FKismetEditorUtilities::AddEventGraph(UBlueprint* Blueprint, FName EventName, FBlueprintEventGraph Graph)
{
	check(Blueprint != nullptr && Blueprint->GeneratedClass != nullptr && Graph);
	const UFunction* Event = Blueprint->ParentClass->FindFunctionByName(EventName);
	checkf(Event != nullptr && Event->HasAnyFunctionFlags(FUNC_BlueprintEvent), TEXT("%s has no Blueprint event %s"),
		*Blueprint->ParentClass->GetName(), *EventName.ToString());
	// Event is captured because its properties describe the parameter block on each later call.
	Blueprint->GeneratedClass->SetScriptOverride(EventName,
		[Event, Graph = MoveTemp(Graph)](UObject* Context, void* Parms)
		{
			FBlueprintEventParms EventParms(Event, Parms);
			Graph(Context, EventParms);
		});
}

void FKismetEditorUtilities::RemoveEventGraph(UBlueprint* Blueprint, FName EventName)
{
	check(Blueprint != nullptr && Blueprint->GeneratedClass != nullptr);
	Blueprint->GeneratedClass->RemoveScriptOverride(EventName);
}

void FKismetEditorUtilities::CompileBlueprint(UBlueprint* Blueprint)
{
	check(Blueprint != nullptr);
	Blueprint->BroadcastCompiled();
}
