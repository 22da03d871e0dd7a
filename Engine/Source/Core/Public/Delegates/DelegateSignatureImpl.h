// Stands for the engine's Delegates/DelegateSignatureImpl.inl: the single-cast delegate TDelegate.
#pragma once

#include "CoreTypes.h"
#include "Delegates/DelegateInstancesImpl.h"
#include "Misc/AssertionMacros.h"
#include "Templates/SharedPointer.h"
#include "Templates/UnrealTemplate.h"

#include <cstddef>
#include <memory>
#include <type_traits>

template <typename FuncType>
class TDelegate;

/**
 * A single-cast delegate: holds at most one binding of signature RetType(ParamTypes...) and calls it on Execute.
 *
 * Bindings: a static function, a lambda or other callable, a member function of a raw object (kept alive by the
 * caller), of a shared-pointer object (held weakly) or of an engine object (held through a TWeakObjectPtr). Extra
 * payload arguments given when binding are stored by value and passed after the call arguments, read-only.
 *
 * Copying a delegate copies its binding, payload and handle. A delegate is not safe to bind or unbind on one thread
 * while another executes it; executing a bound delegate from several threads at once is as safe as its target.
 */
template <typename RetType, typename... ParamTypes>
class TDelegate<RetType(ParamTypes...)>
{
public:
	typedef RetType FuncType(ParamTypes...);
	typedef IBaseDelegateInstance<FuncType> FDelegateInstance;

	TDelegate() = default;
	TDelegate(std::nullptr_t) {}
	TDelegate(const TDelegate& Other) : Instance(Other.Instance ? Other.Instance->Clone() : nullptr) {}
	TDelegate(TDelegate&& Other) noexcept = default;
	TDelegate& operator=(const TDelegate& Other)
	{
		if (this != &Other)
		{
			Instance = Other.Instance ? Other.Instance->Clone() : nullptr;
		}
		return *this;
	}
	TDelegate& operator=(TDelegate&& Other) noexcept = default;

	/**
	 * Binds a free or static function. As with every Create form, the payload types are taken from the payload
	 * arguments and the function's trailing parameters must be exactly those types.
	 */
	template <typename... VarTypes>
	static TDelegate CreateStatic(
	    typename DelegateImpl::TIdentity<RetType (*)(ParamTypes..., VarTypes...)>::Type InFunc, VarTypes... Vars)
	{
		return TDelegate(
		    std::make_unique<TBaseStaticDelegateInstance<FuncType, VarTypes...>>(InFunc, MoveTemp(Vars)...));
	}

	/** Binds a copy of a callable object such as a lambda. */
	template <typename FunctorType, typename... VarTypes>
	static TDelegate CreateLambda(FunctorType&& InFunctor, VarTypes... Vars)
	{
		return TDelegate(
		    std::make_unique<TBaseFunctorDelegateInstance<FuncType, std::decay_t<FunctorType>, VarTypes...>>(
		        Forward<FunctorType>(InFunctor), MoveTemp(Vars)...));
	}

	/** Binds a member function of an object that must outlive the binding. */
	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateRaw(
	    UserClass* InUserObject,
	    typename TMemFunPtrType<false, UserClass, RetType(ParamTypes..., VarTypes...)>::Type InFunc, VarTypes... Vars)
	{
		return TDelegate(std::make_unique<TBaseRawMethodDelegateInstance<false, UserClass, FuncType, VarTypes...>>(
		    InUserObject, InFunc, MoveTemp(Vars)...));
	}
	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateRaw(
	    UserClass* InUserObject,
	    typename TMemFunPtrType<true, UserClass, RetType(ParamTypes..., VarTypes...)>::Type InFunc, VarTypes... Vars)
	{
		return TDelegate(std::make_unique<TBaseRawMethodDelegateInstance<true, UserClass, FuncType, VarTypes...>>(
		    InUserObject, InFunc, MoveTemp(Vars)...));
	}

	/** Binds a member function of a shared-pointer object, held weakly. */
	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	static TDelegate CreateSP(
	    const TSharedPtr<UserClass, Mode>& InUserObject,
	    typename TMemFunPtrType<false, UserClass, RetType(ParamTypes..., VarTypes...)>::Type InFunc, VarTypes... Vars)
	{
		return TDelegate(std::make_unique<TBaseSPMethodDelegateInstance<false, UserClass, Mode, FuncType, VarTypes...>>(
		    InUserObject, InFunc, MoveTemp(Vars)...));
	}
	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	static TDelegate CreateSP(
	    const TSharedPtr<UserClass, Mode>& InUserObject,
	    typename TMemFunPtrType<true, UserClass, RetType(ParamTypes..., VarTypes...)>::Type InFunc, VarTypes... Vars)
	{
		return TDelegate(std::make_unique<TBaseSPMethodDelegateInstance<true, UserClass, Mode, FuncType, VarTypes...>>(
		    InUserObject, InFunc, MoveTemp(Vars)...));
	}
	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	static TDelegate CreateSP(
	    const TSharedRef<UserClass, Mode>& InUserObject,
	    typename TMemFunPtrType<false, UserClass, RetType(ParamTypes..., VarTypes...)>::Type InFunc, VarTypes... Vars)
	{
		return CreateSP(TSharedPtr<UserClass, Mode>(InUserObject), InFunc, MoveTemp(Vars)...);
	}
	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	static TDelegate CreateSP(
	    const TSharedRef<UserClass, Mode>& InUserObject,
	    typename TMemFunPtrType<true, UserClass, RetType(ParamTypes..., VarTypes...)>::Type InFunc, VarTypes... Vars)
	{
		return CreateSP(TSharedPtr<UserClass, Mode>(InUserObject), InFunc, MoveTemp(Vars)...);
	}
	/** Binds a member function of an object deriving from TSharedFromThis, usually called with `this`. */
	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateSP(
	    UserClass* InUserObject,
	    typename TMemFunPtrType<false, UserClass, RetType(ParamTypes..., VarTypes...)>::Type InFunc, VarTypes... Vars)
	{
		return CreateSP(StaticCastSharedRef<UserClass>(InUserObject->AsShared()), InFunc, MoveTemp(Vars)...);
	}
	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateSP(
	    UserClass* InUserObject,
	    typename TMemFunPtrType<true, UserClass, RetType(ParamTypes..., VarTypes...)>::Type InFunc, VarTypes... Vars)
	{
		return CreateSP(StaticCastSharedRef<UserClass>(InUserObject->AsShared()), InFunc, MoveTemp(Vars)...);
	}

	/**
	 * Binds a member function of an engine object, held weakly: the binding counts as bound only while the object
	 * has not been destroyed. Needs "UObject/WeakObjectPtr.h" included where it is called.
	 */
	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateUObject(
	    UserClass* InUserObject,
	    typename TMemFunPtrType<false, UserClass, RetType(ParamTypes..., VarTypes...)>::Type InFunc, VarTypes... Vars)
	{
		return TDelegate(std::make_unique<TBaseUObjectMethodDelegateInstance<false, UserClass, FuncType, VarTypes...>>(
		    InUserObject, InFunc, MoveTemp(Vars)...));
	}
	template <typename UserClass, typename... VarTypes>
	static TDelegate CreateUObject(
	    UserClass* InUserObject,
	    typename TMemFunPtrType<true, UserClass, RetType(ParamTypes..., VarTypes...)>::Type InFunc, VarTypes... Vars)
	{
		return TDelegate(std::make_unique<TBaseUObjectMethodDelegateInstance<true, UserClass, FuncType, VarTypes...>>(
		    InUserObject, InFunc, MoveTemp(Vars)...));
	}

	/** The Bind forms replace the current binding with the one the matching Create form makes. */
	template <typename... ArgTypes>
	void BindStatic(ArgTypes&&... Args)
	{
		*this = CreateStatic(Forward<ArgTypes>(Args)...);
	}
	template <typename... ArgTypes>
	void BindLambda(ArgTypes&&... Args)
	{
		*this = CreateLambda(Forward<ArgTypes>(Args)...);
	}
	template <typename... ArgTypes>
	void BindRaw(ArgTypes&&... Args)
	{
		*this = CreateRaw(Forward<ArgTypes>(Args)...);
	}
	template <typename... ArgTypes>
	void BindSP(ArgTypes&&... Args)
	{
		*this = CreateSP(Forward<ArgTypes>(Args)...);
	}
	template <typename... ArgTypes>
	void BindUObject(ArgTypes&&... Args)
	{
		*this = CreateUObject(Forward<ArgTypes>(Args)...);
	}

	/** True when a binding is held and its object, if it is held weakly, still lives. */
	bool IsBound() const { return Instance != nullptr && Instance->IsSafeToExecute(); }

	/** True when the binding calls into Object. */
	bool IsBoundToObject(const void* Object) const { return Instance != nullptr && Instance->HasSameObject(Object); }

	/** Drops the binding. */
	void Unbind() { Instance.reset(); }

	/** The handle of the current binding, or an invalid handle when unbound. */
	FDelegateHandle GetHandle() const { return Instance ? Instance->GetHandle() : FDelegateHandle(); }

	/** Calls the binding; asserts that the delegate is bound. */
	RetType Execute(ParamTypes... Params) const
	{
		checkf(IsBound(), TEXT("Executed an unbound delegate"));
		return Instance->Execute(Forward<ParamTypes>(Params)...);
	}

	/** Calls the binding if there is one whose object still lives; returns whether it ran. */
	template <typename R = RetType, typename = std::enable_if_t<std::is_void<R>::value>>
	bool ExecuteIfBound(ParamTypes... Params) const
	{
		return Instance != nullptr && Instance->ExecuteIfSafe(Forward<ParamTypes>(Params)...);
	}

	/** The binding itself, for the multicast delegate; null when unbound. */
	const FDelegateInstance* GetDelegateInstance() const { return Instance.get(); }

private:
	explicit TDelegate(std::unique_ptr<FDelegateInstance> InInstance) : Instance(MoveTemp(InInstance)) {}

	std::unique_ptr<FDelegateInstance> Instance;
};
