/*
 * Loads the plug-in module, looks up its classes by registered name and calls one of its functions
 * through reflection, so nothing here depends on a plug-in type at compile time. The module has to
 * be loaded first, because its classes can be found only once they are registered. A call checks
 * the function's parameters against the expected types, fills a raw parameter block, runs
 * ProcessEvent and reads the result back from the same block. Each failure leaves its reason in
 * OutError.
 */
#include "OstrelPluginAccess.h"

#include "Modules/ModuleManager.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

const TCHAR* const FOstrelPluginAccess::ModuleName = TEXT("OstrelLiveLinkRuntime");

namespace
{
	/**
	 * The parameter block of one call of a reflected function: storage of the function's parameter size and
	 * alignment, every parameter constructed through its property on creation and destroyed on destruction.
	 */
	class FReflectedParameterBlock
	{
	public:
		explicit FReflectedParameterBlock(const UFunction& InFunction) : Function(InFunction)
		{
			// The block is aligned at least as strictly as any ordinary type, even when the
			// function asks for less.
			const size_t Alignment = size_t(FMath::Max(Function.GetMinAlignment(), int32(alignof(std::max_align_t))));
			// aligned_alloc wants a size that is a multiple of the alignment, so the size is
			// rounded up: with alignment 16, 20 bytes of parameters give (20 + 15) / 16 * 16 = 32.
			// A function without parameters counts as 1 byte and gets 16.
			const size_t Size = (size_t(FMath::Max<int32>(Function.ParmsSize, 1)) + Alignment - 1) / Alignment * Alignment;
			Memory = std::aligned_alloc(Alignment, Size);
			for (UProperty* Property : Function.GetOwnProperties())
			{
				Property->InitializeValue_InContainer(Memory);
			}
		}

		~FReflectedParameterBlock()
		{
			for (UProperty* Property : Function.GetOwnProperties())
			{
				Property->DestroyValue_InContainer(Memory);
			}
			std::free(Memory);
		}

		// A copy would share Memory, and the parameters would be destroyed and freed twice.
		FReflectedParameterBlock(const FReflectedParameterBlock&) = delete;
		FReflectedParameterBlock& operator=(const FReflectedParameterBlock&) = delete;

		void* GetData() const { return Memory; }

	private:
		const UFunction& Function;
		void* Memory = nullptr;
	};

	/** The function's parameter of that name and property class, or null. */
	UProperty* FindParameter(const UFunction& Function, const TCHAR* Name, UClass* PropertyClass)
	{
		for (UProperty* Property : Function.GetOwnProperties())
		{
			if (Property->GetFName() == FName(Name) && Property->IsA(PropertyClass) && Property->HasAnyPropertyFlags(CPF_Parm))
			{
				return Property;
			}
		}
		return nullptr;
	}
}

bool FOstrelPluginAccess::LoadPlugin(const FString& BinariesDirectory, FString& OutError)
{
	FModuleManager& Manager = FModuleManager::Get();
	Manager.AddBinariesDirectory(BinariesDirectory);
	EModuleLoadResult::Type Result = EModuleLoadResult::Success;
	if (Manager.LoadModuleWithFailureReason(FName(ModuleName), Result) != nullptr)
	{
		return true;
	}
	// Result is consulted only after a failed load; any value not named here is reported as a
	// failed initialisation.
	const TCHAR* Reason = Result == EModuleLoadResult::FileNotFound ? TEXT("its library was not found")
		: Result == EModuleLoadResult::CouldNotBeLoadedByOS        ? TEXT("its library could not be opened")
		: Result == EModuleLoadResult::FileIncompatible            ? TEXT("its library has no InitializeModule")
		                                                           : TEXT("it failed to initialise");
	OutError = FString::Printf(TEXT("cannot load the plug-in module %s from %s: %s"), ModuleName, *BinariesDirectory, Reason);
	return false;
}

UClass* FOstrelPluginAccess::FindPluginClass(const TCHAR* ClassName, UClass* RequiredBase, FString& OutError)
{
	UClass* Class = FindObject<UClass>(ANY_PACKAGE, ClassName);
	if (Class == nullptr)
	{
		OutError = FString::Printf(TEXT("the plug-in registers no class %s"), ClassName);
		return nullptr;
	}
	// A null RequiredBase accepts any class, as CallCreateSource does for the function library.
	if (RequiredBase != nullptr && !Class->IsChildOf(RequiredBase))
	{
		OutError = FString::Printf(TEXT("the plug-in's class %s does not derive from %s"), ClassName, *RequiredBase->GetName());
		return nullptr;
	}
	return Class;
}

bool FOstrelPluginAccess::CallCreateSource(const FString& ConnectionString, FLiveLinkSourceHandle& OutHandle, FString& OutError)
{
	UClass* Library = FindPluginClass(TEXT("OstrelLiveLinkBPLibrary"), nullptr, OutError);
	if (Library == nullptr)
	{
		return false;
	}
	UFunction* Function = Library->FindFunctionByName(FName(TEXT("CreateSource")));
	if (Function == nullptr)
	{
		OutError = TEXT("the class OstrelLiveLinkBPLibrary has no function CreateSource");
		return false;
	}
	UProperty* ConnectionStringParameter = FindParameter(*Function, TEXT("ConnectionString"), UStrProperty::StaticClass());
	UProperty* HandleParameter = FindParameter(*Function, TEXT("Handle"), UStructProperty::StaticClass());
	// The pointers into the block are typed by the caller alone, so a parameter of another type
	// would be read and written as the wrong one. The struct check matters because UStructProperty
	// covers every struct, not just the handle.
	if (ConnectionStringParameter == nullptr || HandleParameter == nullptr
		|| static_cast<UStructProperty*>(HandleParameter)->Struct != FLiveLinkSourceHandle::StaticStruct())
	{
		OutError = TEXT("CreateSource does not take (FString ConnectionString, FLiveLinkSourceHandle& Handle)");
		return false;
	}

	FReflectedParameterBlock Parameters(*Function);
	*ConnectionStringParameter->ContainerPtrToValuePtr<FString>(Parameters.GetData()) = ConnectionString;
	Library->GetDefaultObject()->ProcessEvent(Function, Parameters.GetData());
	// The handle is copied out here because the block destroys its own on return.
	OutHandle = *HandleParameter->ContainerPtrToValuePtr<FLiveLinkSourceHandle>(Parameters.GetData());
	return true;
}
