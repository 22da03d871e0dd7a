// Stands for the engine's Delegates/DelegateInstancesImpl.h: the typed bindings behind a delegate.
#pragma once

#include "CoreTypes.h"
#include "Delegates/IDelegateInstance.h"
#include "Misc/AssertionMacros.h"
#include "Templates/SharedPointer.h"
#include "Templates/UnrealTemplate.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

/** The member function pointer type of Class with signature FuncType, const-qualified when bConst. */
template <bool bConst, typename Class, typename FuncType>
struct TMemFunPtrType;

template <typename Class, typename RetType, typename... ArgTypes>
struct TMemFunPtrType<false, Class, RetType(ArgTypes...)>
{
	typedef RetType (std::remove_const_t<Class>::*Type)(ArgTypes...);
};

template <typename Class, typename RetType, typename... ArgTypes>
struct TMemFunPtrType<true, Class, RetType(ArgTypes...)>
{
	typedef RetType (std::remove_const_t<Class>::*Type)(ArgTypes...) const;
};

/** A binding of signature FuncType, callable through a delegate. */
template <typename FuncType>
class IBaseDelegateInstance;

template <typename RetType, typename... ParamTypes>
class IBaseDelegateInstance<RetType(ParamTypes...)> : public IDelegateInstance
{
public:
	/** Calls the binding; its object must still live (IsSafeToExecute). */
	virtual RetType Execute(ParamTypes... Params) const = 0;

	/** Calls the binding if its object still lives, checking and calling as one step; returns whether it ran. */
	virtual bool ExecuteIfSafe(ParamTypes... Params) const = 0;

	/** A copy with the same target, payload and handle. */
	virtual std::unique_ptr<IBaseDelegateInstance> Clone() const = 0;
};

namespace DelegateImpl
{
	/** Keeps a parameter out of template argument deduction. */
	template <typename T>
	struct TIdentity
	{
		typedef T Type;
	};

	/** Calls Callable with the leading arguments, then the payload, which the binding keeps read-only. */
	template <typename CallableType, typename PayloadType, std::size_t... Indices, typename... ArgTypes>
	FORCEINLINE decltype(auto) InvokeWithPayload(CallableType&& Callable, const PayloadType& Payload,
	                                             std::index_sequence<Indices...>, ArgTypes&&... Args)
	{
		return std::invoke(Forward<CallableType>(Callable), Forward<ArgTypes>(Args)..., std::get<Indices>(Payload)...);
	}
} // namespace DelegateImpl

/** Handle and payload that every binding kind keeps. */
template <typename FuncType, typename... VarTypes>
class TCommonDelegateInstanceState : public IBaseDelegateInstance<FuncType>
{
public:
	template <typename... InVarTypes>
	explicit TCommonDelegateInstanceState(InVarTypes&&... Vars)
	    : Payload(Forward<InVarTypes>(Vars)...), Handle(FDelegateHandle::GenerateNewHandle)
	{
	}

	FDelegateHandle GetHandle() const override { return Handle; }

protected:
	using FPayloadIndices = std::index_sequence_for<VarTypes...>;

	std::tuple<VarTypes...> Payload;
	FDelegateHandle Handle;
};

/** A binding to a free or static function. */
template <typename FuncType, typename... VarTypes>
class TBaseStaticDelegateInstance;

template <typename RetType, typename... ParamTypes, typename... VarTypes>
class TBaseStaticDelegateInstance<RetType(ParamTypes...), VarTypes...>
    : public TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>
{
	using Super = TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>;
	using Super::Payload;

public:
	typedef RetType (*FFuncPtr)(ParamTypes..., VarTypes...);

	template <typename... InVarTypes>
	explicit TBaseStaticDelegateInstance(FFuncPtr InStaticFuncPtr, InVarTypes&&... Vars)
	    : Super(Forward<InVarTypes>(Vars)...), StaticFuncPtr(InStaticFuncPtr)
	{
		check(StaticFuncPtr != nullptr);
	}

	bool HasSameObject(const void* Object) const override { return false; }
	bool IsSafeToExecute() const override { return true; }

	RetType Execute(ParamTypes... Params) const override
	{
		return DelegateImpl::InvokeWithPayload(StaticFuncPtr, Payload, typename Super::FPayloadIndices(),
		                                       Forward<ParamTypes>(Params)...);
	}
	bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		Execute(Forward<ParamTypes>(Params)...);
		return true;
	}
	std::unique_ptr<IBaseDelegateInstance<RetType(ParamTypes...)>> Clone() const override
	{
		return std::make_unique<TBaseStaticDelegateInstance>(*this);
	}

private:
	FFuncPtr StaticFuncPtr;
};

/** A binding to a callable object such as a lambda; the binding owns a copy of it. */
template <typename FuncType, typename FunctorType, typename... VarTypes>
class TBaseFunctorDelegateInstance;

template <typename RetType, typename... ParamTypes, typename FunctorType, typename... VarTypes>
class TBaseFunctorDelegateInstance<RetType(ParamTypes...), FunctorType, VarTypes...>
    : public TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>
{
	using Super = TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>;
	using Super::Payload;

public:
	template <typename InFunctorType, typename... InVarTypes>
	explicit TBaseFunctorDelegateInstance(InFunctorType&& InFunctor, InVarTypes&&... Vars)
	    : Super(Forward<InVarTypes>(Vars)...), Functor(Forward<InFunctorType>(InFunctor))
	{
	}

	bool HasSameObject(const void* Object) const override { return false; }
	bool IsSafeToExecute() const override { return true; }

	RetType Execute(ParamTypes... Params) const override
	{
		return DelegateImpl::InvokeWithPayload(Functor, Payload, typename Super::FPayloadIndices(),
		                                       Forward<ParamTypes>(Params)...);
	}
	bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		Execute(Forward<ParamTypes>(Params)...);
		return true;
	}
	std::unique_ptr<IBaseDelegateInstance<RetType(ParamTypes...)>> Clone() const override
	{
		return std::make_unique<TBaseFunctorDelegateInstance>(*this);
	}

private:
	// Mutable so that lambdas declared mutable can keep state between calls.
	mutable FunctorType Functor;
};

/** A binding to a member function of an object that the caller keeps alive for as long as the binding. */
template <bool bConst, typename UserClass, typename FuncType, typename... VarTypes>
class TBaseRawMethodDelegateInstance;

template <bool bConst, typename UserClass, typename RetType, typename... ParamTypes, typename... VarTypes>
class TBaseRawMethodDelegateInstance<bConst, UserClass, RetType(ParamTypes...), VarTypes...>
    : public TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>
{
	using Super = TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>;
	using Super::Payload;
	static_assert(bConst || !std::is_const<UserClass>::value, "A non-const member function needs a non-const object");

public:
	typedef typename TMemFunPtrType<bConst, UserClass, RetType(ParamTypes..., VarTypes...)>::Type FMethodPtr;

	template <typename... InVarTypes>
	TBaseRawMethodDelegateInstance(UserClass* InUserObject, FMethodPtr InMethodPtr, InVarTypes&&... Vars)
	    : Super(Forward<InVarTypes>(Vars)...), UserObject(InUserObject), MethodPtr(InMethodPtr)
	{
		check(UserObject != nullptr && MethodPtr != nullptr);
	}

	bool HasSameObject(const void* Object) const override { return UserObject == Object; }
	bool IsSafeToExecute() const override { return true; }

	RetType Execute(ParamTypes... Params) const override
	{
		return DelegateImpl::InvokeWithPayload(MethodPtr, Payload, typename Super::FPayloadIndices(), UserObject,
		                                       Forward<ParamTypes>(Params)...);
	}
	bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		Execute(Forward<ParamTypes>(Params)...);
		return true;
	}
	std::unique_ptr<IBaseDelegateInstance<RetType(ParamTypes...)>> Clone() const override
	{
		return std::make_unique<TBaseRawMethodDelegateInstance>(*this);
	}

private:
	UserClass* UserObject;
	FMethodPtr MethodPtr;
};

/**
 * A binding to a member function of an object owned by shared pointers. The binding holds the object weakly: once
 * the last shared reference is gone the binding is no longer safe to execute, and each call keeps the object alive
 * until it returns.
 */
template <bool bConst, typename UserClass, ESPMode Mode, typename FuncType, typename... VarTypes>
class TBaseSPMethodDelegateInstance;

template <bool bConst, typename UserClass, ESPMode Mode, typename RetType, typename... ParamTypes, typename... VarTypes>
class TBaseSPMethodDelegateInstance<bConst, UserClass, Mode, RetType(ParamTypes...), VarTypes...>
    : public TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>
{
	using Super = TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>;
	using Super::Payload;
	static_assert(bConst || !std::is_const<UserClass>::value, "A non-const member function needs a non-const object");

public:
	typedef typename TMemFunPtrType<bConst, UserClass, RetType(ParamTypes..., VarTypes...)>::Type FMethodPtr;

	template <typename... InVarTypes>
	TBaseSPMethodDelegateInstance(const TSharedPtr<UserClass, Mode>& InUserObject, FMethodPtr InMethodPtr,
	                              InVarTypes&&... Vars)
	    : Super(Forward<InVarTypes>(Vars)...), UserObject(InUserObject), RawObject(InUserObject.Get()),
	      MethodPtr(InMethodPtr)
	{
		check(RawObject != nullptr && MethodPtr != nullptr);
	}

	bool HasSameObject(const void* Object) const override { return RawObject == Object; }
	bool IsSafeToExecute() const override { return UserObject.IsValid(); }

	RetType Execute(ParamTypes... Params) const override
	{
		const TSharedPtr<UserClass, Mode> Pinned = UserObject.Pin();
		checkf(Pinned.IsValid(), TEXT("Executed a delegate whose shared object is gone"));
		return DelegateImpl::InvokeWithPayload(MethodPtr, Payload, typename Super::FPayloadIndices(), Pinned.Get(),
		                                       Forward<ParamTypes>(Params)...);
	}
	bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		const TSharedPtr<UserClass, Mode> Pinned = UserObject.Pin();
		if (!Pinned.IsValid())
		{
			return false;
		}
		DelegateImpl::InvokeWithPayload(MethodPtr, Payload, typename Super::FPayloadIndices(), Pinned.Get(),
		                                Forward<ParamTypes>(Params)...);
		return true;
	}
	std::unique_ptr<IBaseDelegateInstance<RetType(ParamTypes...)>> Clone() const override
	{
		return std::make_unique<TBaseSPMethodDelegateInstance>(*this);
	}

private:
	TWeakPtr<UserClass, Mode> UserObject;
	// Kept only to answer HasSameObject after the object is gone; never dereferenced.
	const void* RawObject;
	FMethodPtr MethodPtr;
};

/**
 * A binding to a member function of an engine object, held through a TWeakObjectPtr: the binding is safe to execute
 * only while the object has not been destroyed. FWeakObjectPtr must be complete where this is instantiated.
 */
template <bool bConst, typename UserClass, typename FuncType, typename... VarTypes>
class TBaseUObjectMethodDelegateInstance;

template <bool bConst, typename UserClass, typename RetType, typename... ParamTypes, typename... VarTypes>
class TBaseUObjectMethodDelegateInstance<bConst, UserClass, RetType(ParamTypes...), VarTypes...>
    : public TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>
{
	using Super = TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>;
	using Super::Payload;
	static_assert(bConst || !std::is_const<UserClass>::value, "A non-const member function needs a non-const object");

public:
	typedef typename TMemFunPtrType<bConst, UserClass, RetType(ParamTypes..., VarTypes...)>::Type FMethodPtr;

	template <typename... InVarTypes>
	TBaseUObjectMethodDelegateInstance(UserClass* InUserObject, FMethodPtr InMethodPtr, InVarTypes&&... Vars)
	    : Super(Forward<InVarTypes>(Vars)...), UserObject(InUserObject), RawObject(InUserObject), MethodPtr(InMethodPtr)
	{
		check(InUserObject != nullptr && MethodPtr != nullptr);
	}

	bool HasSameObject(const void* Object) const override { return RawObject == Object; }
	bool IsSafeToExecute() const override { return UserObject.IsValid(); }

	RetType Execute(ParamTypes... Params) const override
	{
		UserClass* Object = UserObject.Get();
		checkf(Object != nullptr, TEXT("Executed a delegate whose engine object is gone"));
		return DelegateImpl::InvokeWithPayload(MethodPtr, Payload, typename Super::FPayloadIndices(), Object,
		                                       Forward<ParamTypes>(Params)...);
	}
	bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		UserClass* Object = UserObject.Get();
		if (Object == nullptr)
		{
			return false;
		}
		DelegateImpl::InvokeWithPayload(MethodPtr, Payload, typename Super::FPayloadIndices(), Object,
		                                Forward<ParamTypes>(Params)...);
		return true;
	}
	std::unique_ptr<IBaseDelegateInstance<RetType(ParamTypes...)>> Clone() const override
	{
		return std::make_unique<TBaseUObjectMethodDelegateInstance>(*this);
	}

private:
	TWeakObjectPtr<UserClass> UserObject;
	// Kept only to answer HasSameObject after the object is gone; never dereferenced.
	const void* RawObject;
	FMethodPtr MethodPtr;
};
