// Stands for the engine's Misc/Attribute.h: TAttribute, a value that is either fixed or read from a getter.
#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Templates/UnrealTemplate.h"

/**
 * A widget property that holds either a fixed value or a getter delegate that is asked each time the value is read.
 * An attribute made with the default constructor is unset and reads as a default-constructed value.
 */
template <typename ObjectType>
class TAttribute
{
public:
	/** Produces the current value when the attribute is bound. */
	typedef TDelegate<ObjectType()> FGetter;

	/** Unset. */
	TAttribute() = default;

	/** A fixed value, from anything ObjectType can be made from (so `.WidthOverride(250)` works). */
	template <typename OtherType>
	TAttribute(const OtherType& InInitialValue) : Value(InInitialValue), bIsSet(true)
	{
	}

	TAttribute(const TAttribute&) = default;
	TAttribute(TAttribute&&) = default;
	TAttribute& operator=(const TAttribute&) = default;
	TAttribute& operator=(TAttribute&&) = default;

	/** An attribute bound to InGetter. */
	static TAttribute Create(const FGetter& InGetter)
	{
		TAttribute Attribute;
		Attribute.Bind(InGetter);
		return Attribute;
	}

	/** An attribute bound to a lambda or other callable returning ObjectType. */
	template <typename FunctorType>
	static TAttribute CreateLambda(FunctorType&& InFunctor)
	{
		return Create(FGetter::CreateLambda(Forward<FunctorType>(InFunctor)));
	}

	/** Replaces the attribute by the fixed value InNewValue, dropping any getter. */
	void Set(const ObjectType& InNewValue)
	{
		Getter.Unbind();
		Value = InNewValue;
		bIsSet = true;
	}

	/** Makes the attribute read from InGetter from now on. */
	void Bind(const FGetter& InGetter)
	{
		Getter = InGetter;
		bIsSet = true;
	}

	/** True for a fixed value or a getter; false for an attribute made with the default constructor. */
	bool IsSet() const { return bIsSet; }

	/** True when the value comes from a getter. */
	bool IsBound() const { return Getter.IsBound(); }

	/**
	 * The current value: the getter's answer when bound, otherwise the fixed value. The reference stays valid until
	 * the next Get or Set.
	 */
	const ObjectType& Get() const
	{
		if (Getter.IsBound())
		{
			Value = Getter.Execute();
		}
		return Value;
	}

	/** The current value, or DefaultValue when the attribute is unset. */
	const ObjectType& Get(const ObjectType& DefaultValue) const { return bIsSet ? Get() : DefaultValue; }

	const FGetter& GetBinding() const { return Getter; }

private:
	/** The fixed value, or the getter's last answer. */
	mutable ObjectType Value = ObjectType();
	FGetter Getter;
	bool bIsSet = false;
};
