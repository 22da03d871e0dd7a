// Stands for the engine's Templates/SubclassOf.h: a class pointer restricted to subclasses of one base class.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"

#include <type_traits>

/**
 * Holds a UClass that is meant to be TClass or one of its subclasses. Any class may be stored; reading it back
 * (operator*, ->, the conversion to UClass*) gives null when the stored class is not a child of TClass. A plain
 * value: copying it copies the pointer, and it keeps nothing alive (classes are never collected).
 */
template <typename TClass>
class TSubclassOf
{
	template <typename TClassA>
	friend class TSubclassOf;

public:
	TSubclassOf() : Class(nullptr)
	{
	}
	TSubclassOf(UClass* From) : Class(From)
	{
	}
	/** From a TSubclassOf of a subclass of TClass. */
	template <typename TClassA, typename = typename std::enable_if<std::is_convertible<TClassA*, TClass*>::value>::type>
	TSubclassOf(const TSubclassOf<TClassA>& From) : Class(*From)
	{
	}

	TSubclassOf& operator=(UClass* From)
	{
		Class = From;
		return *this;
	}

	/** The stored class, or null when it is not TClass or a subclass of it. */
	UClass* operator*() const
	{
		if (Class == nullptr || !Class->IsChildOf(TClass::StaticClass()))
		{
			return nullptr;
		}
		return Class;
	}
	UClass* Get() const { return **this; }
	UClass* operator->() const { return **this; }
	operator UClass*() const { return **this; }

	/** The class default object as TClass, or null when there is no valid class. Game thread (may create it). */
	TClass* GetDefaultObject() const
	{
		UClass* Valid = **this;
		return Valid ? Valid->template GetDefaultObject<TClass>() : nullptr;
	}

private:
	UClass* Class;
};
