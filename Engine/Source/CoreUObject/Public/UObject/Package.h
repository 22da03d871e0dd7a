// Stands for the engine's UObject/Package.h: packages, the outermost objects.
#pragma once

#include "UObject/Object.h"

/** A package: the outer of reflected types ("/Script/<Module>") and of transient objects ("/Engine/Transient"). */
class COREUOBJECT_API UPackage : public UObject
{
	DECLARE_STANDIN_CLASS(UPackage, UObject)
};

/** The package of this name, made (and kept alive) on first request. */
COREUOBJECT_API UPackage* CreatePackage(UObject* InOuter, const TCHAR* PackageName);
COREUOBJECT_API UPackage* FindPackage(UObject* InOuter, const TCHAR* PackageName);
COREUOBJECT_API UPackage* GetTransientPackage();
