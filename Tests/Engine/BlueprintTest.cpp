// Blueprints deriving from a native class: generated class, event graphs through ProcessEvent, OnCompiled.

#include "CoreUObject.h"
#include "Engine/Blueprint.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "UObject/GeneratedCppIncludes.h"

#include <gtest/gtest.h>

#include <cstddef>

// Reflected members of classes with virtual functions are located with offsetof, as registration code does.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

using namespace UECodeGen_Private;

// The parameter frame of Greet. Greet fills it, execGreet casts a raw pointer back to it, and
// StaticClass describes it by offset, size and alignment, so a field added or retyped here also
// needs its entry there.
struct BlueprintTestGreeter_eventGreet_Parms
{
	FName Name;
	int32 Count;
	FName ReturnValue;
};

/**
 * A native class with one Blueprint native event, registered by hand as the header tool would. Like an asset that
 * caches event results, its instances listen to their Blueprint's OnCompiled.
 */
class UBlueprintTestGreeter : public UObject
{
	DECLARE_STANDIN_CLASS(UBlueprintTestGreeter, UObject)

public:
	UBlueprintTestGreeter()
	{
		// ClassGeneratedBy leads to a Blueprint only for instances of a generated class. For a
		// plain native instance the cast gives null, nothing is bound and CompiledHandle stays
		// invalid.
		if (UBlueprint* Blueprint = Cast<UBlueprint>(GetClass()->ClassGeneratedBy))
		{
			CompiledHandle = Blueprint->OnCompiled().AddUObject(this, &UBlueprintTestGreeter::OnBlueprintCompiled);
		}
	}

	// Callers use this rather than Greet_Implementation: going through ProcessEvent is what lets
	// an event graph take the place of the native body. The result travels back in the frame,
	// which starts with NAME_None.
	FName Greet(FName Name, int32 Count)
	{
		BlueprintTestGreeter_eventGreet_Parms Parms{Name, Count, NAME_None};
		ProcessEvent(FindFunctionChecked(FName(TEXT("Greet"))), &Parms);
		return Parms.ReturnValue;
	}
	// The default answer when no event graph is attached. It ignores Count, so Hey with a count of
	// 2 gives HelloHey, which the tests can tell from a graph's answer.
	virtual FName Greet_Implementation(FName Name, int32 Count) { return FName(*(TEXT("Hello") + Name.ToString())); }

	// The native entry point registered for Greet. Both casts are unchecked: Context must be a
	// UBlueprintTestGreeter and Parms must point to the frame that Greet builds.
	static void execGreet(UObject* Context, void* Parms)
	{
		BlueprintTestGreeter_eventGreet_Parms& EventParms = *static_cast<BlueprintTestGreeter_eventGreet_Parms*>(Parms);
		UBlueprintTestGreeter* Self = static_cast<UBlueprintTestGreeter*>(Context);
		EventParms.ReturnValue = Self->Greet_Implementation(EventParms.Name, EventParms.Count);
	}

	void OnBlueprintCompiled(UBlueprint* Blueprint)
	{
		++NumCompiles;
		LastCompiled = Blueprint;
	}

	FDelegateHandle CompiledHandle;
	int32 NumCompiles = 0;
	UBlueprint* LastCompiled = nullptr;
};

UClass* UBlueprintTestGreeter::StaticClass()
{
	// Fills in the fields that are the same for all three parameters, so that each entry below
	// states only what differs.
	auto MakeParam = [](const char* Name, EPropertyGenFlags Flags, EPropertyFlags PropertyFlags, int32 Offset,
						 const FPropertyValueOps* ValueOps, const char* CppType)
	{
		return FPropertyParams{Name, Flags, PropertyFlags, Offset, 1, ValueOps, CppType, nullptr, nullptr, nullptr,
			nullptr, nullptr, nullptr, 0};
	};
	static const FPropertyParams Name = MakeParam("Name", EPropertyGenFlags::Name, CPF_Parm,
		int32(offsetof(BlueprintTestGreeter_eventGreet_Parms, Name)), GetPropertyValueOps<FName>(), "FName");
	static const FPropertyParams Count = MakeParam("Count", EPropertyGenFlags::Int, CPF_Parm,
		int32(offsetof(BlueprintTestGreeter_eventGreet_Parms, Count)), GetPropertyValueOps<int32>(), "int32");
	// The return value is a parameter like the others, marked by its flags as the one that carries
	// the result.
	static const FPropertyParams ReturnValue = MakeParam("ReturnValue", EPropertyGenFlags::Name,
		CPF_Parm | CPF_OutParm | CPF_ReturnParm, int32(offsetof(BlueprintTestGreeter_eventGreet_Parms, ReturnValue)),
		GetPropertyValueOps<FName>(), "FName");
	static const FPropertyParams* const GreetParams[] = {&Name, &Count, &ReturnValue};
	// The descriptions are static because they point to one another and to the arrays. The 3 after
	// GreetParams and the 1 after Functions are the lengths of those arrays and must change with
	// them.
	static const FFunctionParams Greet = {"Greet", FUNC_Native | FUNC_Event | FUNC_Public | FUNC_BlueprintEvent,
		&UBlueprintTestGreeter::execGreet, int32(sizeof(BlueprintTestGreeter_eventGreet_Parms)),
		int32(alignof(BlueprintTestGreeter_eventGreet_Parms)), GreetParams, 3, nullptr, 0};
	static const FFunctionParams* const Functions[] = {&Greet};
	static const FClassParams Params = {"BlueprintTestGreeter", "/Script/EngineBlueprintTest", &UObject::StaticClass,
		CLASS_None, int32(sizeof(UBlueprintTestGreeter)), int32(alignof(UBlueprintTestGreeter)),
		&UBlueprintTestGreeter::__ConstructObject, nullptr, nullptr, 0, Functions, 1, nullptr, 0};
	// Class is static, so repeated calls hand the same variable to ConstructUClass; the tests rely
	// on getting the same class pointer each time.
	static UClass* Class = nullptr;
	ConstructUClass(Class, Params);
	return Class;
}

namespace
{
	// Blueprints stay loaded after a test ends, so each test passes a name of its own.
	UBlueprint* CreateGreeterBlueprint(const TCHAR* Name)
	{
		return FKismetEditorUtilities::CreateBlueprint(UBlueprintTestGreeter::StaticClass(), nullptr, FName(Name));
	}
}

TEST(Blueprint, CreateMakesAGeneratedClassOfTheParent)
{
	UBlueprint* Blueprint = CreateGreeterBlueprint(TEXT("BP_Greeter"));
	ASSERT_NE(Blueprint, nullptr);
	UClass* Generated = Blueprint->GeneratedClass;
	ASSERT_NE(Generated, nullptr);
	EXPECT_TRUE(Generated->IsA<UBlueprintGeneratedClass>());
	EXPECT_EQ(Generated->GetName(), TEXT("BP_Greeter_C"));
	EXPECT_EQ(Generated->GetSuperClass(), UBlueprintTestGreeter::StaticClass());
	EXPECT_EQ(Generated->ClassGeneratedBy, Blueprint);
	EXPECT_TRUE(Generated->HasAnyClassFlags(CLASS_CompiledFromBlueprint));
	EXPECT_EQ(Blueprint->ParentClass, UBlueprintTestGreeter::StaticClass());

	// Blueprint assets stay loaded: collecting garbage keeps both, and an instance is a greeter of the new class.
	CollectGarbage();
	UBlueprintTestGreeter* Instance = NewObject<UBlueprintTestGreeter>(GetTransientPackage(), Generated);
	EXPECT_EQ(Instance->GetClass(), Generated);
	// With no event graph attached, an instance of the generated class still runs the native
	// implementation.
	EXPECT_EQ(Instance->Greet(FName(TEXT("World")), 1), FName(TEXT("HelloWorld")));

	EXPECT_TRUE(UBlueprintFunctionLibrary::StaticClass()->HasAnyClassFlags(CLASS_Abstract));
	EXPECT_EQ(UBlueprintFunctionLibrary::StaticClass()->GetOutermost()->GetName(), TEXT("/Script/Engine"));
}

TEST(Blueprint, EventGraphReplacesTheNativeEventThroughProcessEvent)
{
	UBlueprint* Blueprint = CreateGreeterBlueprint(TEXT("BP_Shouter"));
	UBlueprintTestGreeter* Native = NewObject<UBlueprintTestGreeter>();
	UBlueprintTestGreeter* Scripted =
		NewObject<UBlueprintTestGreeter>(GetTransientPackage(), Blueprint->GeneratedClass);

	// The graph below writes to this local through a reference, so it must not run after the test
	// returns; RemoveEventGraph detaches it before then.
	UObject* GraphSelf = nullptr;
	FKismetEditorUtilities::AddEventGraph(Blueprint, FName(TEXT("Greet")),
		[&GraphSelf](UObject* Self, FBlueprintEventParms& Parms)
		{
			GraphSelf = Self;
			FString Text;
			for (int32 Index = 0; Index < Parms.Get<int32>(FName(TEXT("Count"))); ++Index)
			{
				Text += Parms.Get<FName>(FName(TEXT("Name"))).ToString() + TEXT("!");
			}
			Parms.SetReturnValue(FName(*Text));
		});

	// Two repetitions prove that Count reached the graph and that the graph's return value came
	// back through the frame.
	EXPECT_EQ(Scripted->Greet(FName(TEXT("Hey")), 2), FName(TEXT("Hey!Hey!")));
	EXPECT_EQ(GraphSelf, Scripted);
	// The graph belongs to the Blueprint's class, so an instance of the native parent class is not
	// affected.
	EXPECT_EQ(Native->Greet(FName(TEXT("Hey")), 2), FName(TEXT("HelloHey")));

	FKismetEditorUtilities::RemoveEventGraph(Blueprint, FName(TEXT("Greet")));
	EXPECT_EQ(Scripted->Greet(FName(TEXT("Hey")), 2), FName(TEXT("HelloHey")));

	// A graph can be attached only to an event that the class has, and this is checked when it is
	// added.
	EXPECT_DEATH(
		FKismetEditorUtilities::AddEventGraph(Blueprint, FName(TEXT("Wave")), [](UObject*, FBlueprintEventParms&) {}),
		"has no Blueprint event Wave");
	// Parameter access is checked only when the graph runs, so adding this one succeeds and the
	// call dies: Name holds an FName, not an int32.
	FKismetEditorUtilities::AddEventGraph(Blueprint, FName(TEXT("Greet")),
		[](UObject*, FBlueprintEventParms& Parms) { Parms.Get<int32>(FName(TEXT("Name"))); });
	EXPECT_DEATH(Scripted->Greet(FName(TEXT("Hey")), 1), "Parameter Name of Greet holds");
	// This replaces the graph added just before; otherwise the call would die on the type of Name
	// instead of on the unknown parameter Times.
	FKismetEditorUtilities::AddEventGraph(Blueprint, FName(TEXT("Greet")),
		[](UObject*, FBlueprintEventParms& Parms) { Parms.Get<int32>(FName(TEXT("Times"))); });
	EXPECT_DEATH(Scripted->Greet(FName(TEXT("Hey")), 1), "Greet has no parameter Times");
}

TEST(Blueprint, CompilingBroadcastsOnCompiledToBoundInstances)
{
	UBlueprint* Blueprint = CreateGreeterBlueprint(TEXT("BP_Listener"));
	UBlueprintTestGreeter* Native = NewObject<UBlueprintTestGreeter>();
	// Both instances exist before the compile, so the checks below show that a recompile reaches
	// objects already made.
	UBlueprintTestGreeter* First = NewObject<UBlueprintTestGreeter>(GetTransientPackage(), Blueprint->GeneratedClass);
	UBlueprintTestGreeter* Second = NewObject<UBlueprintTestGreeter>(GetTransientPackage(), Blueprint->GeneratedClass);
	EXPECT_FALSE(Native->CompiledHandle.IsValid());
	ASSERT_TRUE(First->CompiledHandle.IsValid());

	FKismetEditorUtilities::CompileBlueprint(Blueprint);
	EXPECT_EQ(First->NumCompiles, 1);
	EXPECT_EQ(First->LastCompiled, Blueprint);
	EXPECT_EQ(Second->NumCompiles, 1);

	// Removing one handle unbinds one instance: after the second compile First stays at 1 while
	// Second reaches 2. Native never bound itself and stays at 0.
	EXPECT_TRUE(Blueprint->OnCompiled().Remove(First->CompiledHandle));
	FKismetEditorUtilities::CompileBlueprint(Blueprint);
	EXPECT_EQ(First->NumCompiles, 1);
	EXPECT_EQ(Second->NumCompiles, 2);
	EXPECT_EQ(Native->NumCompiles, 0);
}
