/*
 * Finds and creates packages by name and outer. Creation looks up first and constructs only on a
 * miss, so repeated requests share one rooted object.
 */
#include "UObject/Package.h"

#include "Misc/ScopeLock.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"

UPackage* FindPackage(UObject* InOuter, const TCHAR* PackageName)
{
	if (!PackageName || !*PackageName)
	{
		return nullptr;
	}
	// FNAME_Find does not add to the name table; a name that was never made comes back as none, so
	// no object can carry it.
	const FName Name(PackageName, FNAME_Find);
	if (Name.IsNone())
	{
		return nullptr;
	}
	UClass* PackageClass = UPackage::StaticClass();
	UPackage* Found = nullptr;
	FUObjectArray::Get().ForEachObjectWithName(Name,
		[&](UObject* Object)
		{
			if (Object->GetOuter() == InOuter &&
			Object->GetClass() == PackageClass)
			{
				Found = static_cast<UPackage*>(Object);
				return false;
			}
			return true;
		});
	return Found;
}

UPackage* CreatePackage(UObject* InOuter, const TCHAR* PackageName)
{
	checkf(PackageName && *PackageName, TEXT("A package needs a name"));
	UClass* PackageClass = UPackage::StaticClass();
	// One lock around look-up and creation, so two threads asking for the same package get the same one.
	FScopeLock Guard(&FUObjectArray::Get().GetLock());
	if (UPackage* Existing = FindPackage(InOuter, PackageName))
	{
		return Existing;
	}
	UPackage* Package =
		static_cast<UPackage*>(UObjectInternal::ConstructObject(PackageClass, InOuter, FName(PackageName), RF_Public));
	Package->AddToRoot();
	return Package;
}

UPackage* GetTransientPackage()
{
	static UPackage* TransientPackage = CreatePackage(nullptr, TEXT("/Engine/Transient"));
	return TransientPackage;
}

UPackage* UObjectInternal::FindOrCreatePackage(const TCHAR* PackageName)
{
	return CreatePackage(nullptr, PackageName);
}
