// Stands for the engine's Templates/SharedPointer.h: reference-counted shared, non-null and weak pointers.
#pragma once

#include "CoreTypes.h"
#include "Misc/AssertionMacros.h"
#include "Templates/UnrealTemplate.h"

#include <memory>

/**
 * Reference-counting mode. Fast equals NotThreadSafe, as in the engine's default build, so pointers of those two
 * modes are one type. The stand-in counts atomically in every mode; the mode only keeps the types apart.
 */
enum class ESPMode
{
	NotThreadSafe = 0,
	Fast = 0,
	ThreadSafe = 1
};

template <typename ObjectType, ESPMode Mode = ESPMode::Fast>
class TSharedRef;
template <typename ObjectType, ESPMode Mode = ESPMode::Fast>
class TSharedPtr;
template <typename ObjectType, ESPMode Mode = ESPMode::Fast>
class TWeakPtr;

/** What MakeShareable returns: a raw pointer (and optional deleter) waiting to be owned by a shared pointer. */
template <typename ObjectType>
struct TRawPtrProxy
{
	ObjectType* Object;
	std::shared_ptr<ObjectType> Owner;

	explicit TRawPtrProxy(ObjectType* InObject) : Object(InObject), Owner(InObject)
	{
	}
	template <typename Deleter>
	TRawPtrProxy(ObjectType* InObject, Deleter&& InDeleter) : Object(InObject), Owner(InObject, Forward<Deleter>(InDeleter))
	{
	}
};

/** Wraps a new object for a shared pointer, which then owns it and deletes it (or runs Deleter) at the last release. */
template <typename ObjectType>
TRawPtrProxy<ObjectType> MakeShareable(ObjectType* Object)
{
	return TRawPtrProxy<ObjectType>(Object);
}
template <typename ObjectType, typename Deleter>
TRawPtrProxy<ObjectType> MakeShareable(ObjectType* Object, Deleter&& InDeleter)
{
	return TRawPtrProxy<ObjectType>(Object, Forward<Deleter>(InDeleter));
}

/** A shared pointer that is never null. */
template <typename ObjectType, ESPMode Mode>
class TSharedRef
{
public:
	template <typename OtherType>
	TSharedRef(const TSharedRef<OtherType, Mode>& Other) : Impl(Other.Impl)
	{
	}
	template <typename OtherType>
	TSharedRef(TRawPtrProxy<OtherType>&& Proxy) : Impl(MoveTemp(Proxy.Owner))
	{
		check(Impl != nullptr);
	}
	TSharedRef(const TSharedRef&) = default;
	TSharedRef& operator=(const TSharedRef&) = default;

	/** Wraps an existing standard shared pointer; used by the stand-in's own helpers. */
	explicit TSharedRef(std::shared_ptr<ObjectType> InImpl) : Impl(MoveTemp(InImpl))
	{
		check(Impl != nullptr);
	}

	FORCEINLINE ObjectType& Get() const { return *Impl; }
	FORCEINLINE ObjectType* operator->() const { return Impl.get(); }
	FORCEINLINE ObjectType& operator*() const { return *Impl; }
	FORCEINLINE bool IsValid() const { return true; }
	FORCEINLINE int32 GetSharedReferenceCount() const { return int32(Impl.use_count()); }
	FORCEINLINE bool IsUnique() const { return Impl.use_count() == 1; }

	std::shared_ptr<ObjectType> Impl;
};

/** A shared pointer that may be null. */
template <typename ObjectType, ESPMode Mode>
class TSharedPtr
{
public:
	TSharedPtr() = default;
	TSharedPtr(std::nullptr_t)
	{
	}
	template <typename OtherType>
	TSharedPtr(const TSharedPtr<OtherType, Mode>& Other) : Impl(Other.Impl)
	{
	}
	template <typename OtherType>
	TSharedPtr(TSharedPtr<OtherType, Mode>&& Other) : Impl(MoveTemp(Other.Impl))
	{
	}
	template <typename OtherType>
	TSharedPtr(const TSharedRef<OtherType, Mode>& Other) : Impl(Other.Impl)
	{
	}
	template <typename OtherType>
	TSharedPtr(TRawPtrProxy<OtherType>&& Proxy) : Impl(MoveTemp(Proxy.Owner))
	{
	}
	TSharedPtr(const TSharedPtr&) = default;
	TSharedPtr(TSharedPtr&&) = default;
	TSharedPtr& operator=(const TSharedPtr&) = default;
	TSharedPtr& operator=(TSharedPtr&&) = default;
	TSharedPtr& operator=(std::nullptr_t)
	{
		Impl.reset();
		return *this;
	}

	/** Wraps an existing standard shared pointer; used by the stand-in's own helpers. */
	explicit TSharedPtr(std::shared_ptr<ObjectType> InImpl) : Impl(MoveTemp(InImpl))
	{
	}

	FORCEINLINE ObjectType* Get() const { return Impl.get(); }
	FORCEINLINE bool IsValid() const { return Impl != nullptr; }
	FORCEINLINE explicit operator bool() const { return IsValid(); }
	FORCEINLINE ObjectType* operator->() const
	{
		check(IsValid());
		return Impl.get();
	}
	FORCEINLINE ObjectType& operator*() const
	{
		check(IsValid());
		return *Impl;
	}
	FORCEINLINE void Reset() { Impl.reset(); }
	FORCEINLINE TSharedRef<ObjectType, Mode> ToSharedRef() const
	{
		check(IsValid());
		return TSharedRef<ObjectType, Mode>(Impl);
	}
	FORCEINLINE int32 GetSharedReferenceCount() const { return int32(Impl.use_count()); }
	FORCEINLINE bool IsUnique() const { return Impl.use_count() == 1; }

	std::shared_ptr<ObjectType> Impl;
};

/** A weak pointer: does not keep the object alive; Pin gives a shared pointer while it lives. */
template <typename ObjectType, ESPMode Mode>
class TWeakPtr
{
public:
	TWeakPtr() = default;
	TWeakPtr(std::nullptr_t)
	{
	}
	template <typename OtherType>
	TWeakPtr(const TSharedPtr<OtherType, Mode>& Other) : Impl(Other.Impl)
	{
	}
	template <typename OtherType>
	TWeakPtr(const TSharedRef<OtherType, Mode>& Other) : Impl(Other.Impl)
	{
	}
	template <typename OtherType>
	TWeakPtr(const TWeakPtr<OtherType, Mode>& Other) : Impl(Other.Impl)
	{
	}

	FORCEINLINE TSharedPtr<ObjectType, Mode> Pin() const { return TSharedPtr<ObjectType, Mode>(Impl.lock()); }
	FORCEINLINE bool IsValid() const { return !Impl.expired(); }
	FORCEINLINE void Reset() { Impl.reset(); }
	FORCEINLINE bool HasSameObject(const void* Other) const { return Impl.lock().get() == Other; }

	std::weak_ptr<ObjectType> Impl;
};

/** Lets an object that a shared pointer owns hand out further shared references to itself. */
template <typename ObjectType, ESPMode Mode = ESPMode::Fast>
class TSharedFromThis : public std::enable_shared_from_this<ObjectType>
{
public:
	TSharedRef<ObjectType, Mode> AsShared() { return TSharedRef<ObjectType, Mode>(this->shared_from_this()); }
	TSharedRef<const ObjectType, Mode> AsShared() const
	{
		return TSharedRef<const ObjectType, Mode>(this->shared_from_this());
	}
};

template <typename ObjectType, ESPMode Mode = ESPMode::Fast, typename... ArgTypes>
TSharedRef<ObjectType, Mode> MakeShared(ArgTypes&&... Args)
{
	return TSharedRef<ObjectType, Mode>(std::make_shared<ObjectType>(Forward<ArgTypes>(Args)...));
}

template <typename To, typename From, ESPMode Mode>
TSharedRef<To, Mode> StaticCastSharedRef(const TSharedRef<From, Mode>& Ref)
{
	return TSharedRef<To, Mode>(std::static_pointer_cast<To>(Ref.Impl));
}
template <typename To, typename From, ESPMode Mode>
TSharedPtr<To, Mode> StaticCastSharedPtr(const TSharedPtr<From, Mode>& Ptr)
{
	return TSharedPtr<To, Mode>(std::static_pointer_cast<To>(Ptr.Impl));
}
template <typename To, typename From, ESPMode Mode>
TSharedRef<To, Mode> ConstCastSharedRef(const TSharedRef<From, Mode>& Ref)
{
	return TSharedRef<To, Mode>(std::const_pointer_cast<To>(Ref.Impl));
}
template <typename To, typename From, ESPMode Mode>
TSharedPtr<To, Mode> ConstCastSharedPtr(const TSharedPtr<From, Mode>& Ptr)
{
	return TSharedPtr<To, Mode>(std::const_pointer_cast<To>(Ptr.Impl));
}

template <typename A, typename B, ESPMode Mode>
bool operator==(const TSharedPtr<A, Mode>& Left, const TSharedPtr<B, Mode>& Right)
{
	return Left.Get() == Right.Get();
}
template <typename A, typename B, ESPMode Mode>
bool operator!=(const TSharedPtr<A, Mode>& Left, const TSharedPtr<B, Mode>& Right)
{
	return Left.Get() != Right.Get();
}
template <typename A, ESPMode Mode>
bool operator==(const TSharedPtr<A, Mode>& Left, std::nullptr_t)
{
	return !Left.IsValid();
}
template <typename A, ESPMode Mode>
bool operator!=(const TSharedPtr<A, Mode>& Left, std::nullptr_t)
{
	return Left.IsValid();
}
template <typename A, typename B, ESPMode Mode>
bool operator==(const TSharedRef<A, Mode>& Left, const TSharedRef<B, Mode>& Right)
{
	return &Left.Get() == &Right.Get();
}
template <typename A, typename B, ESPMode Mode>
bool operator==(const TSharedPtr<A, Mode>& Left, const TSharedRef<B, Mode>& Right)
{
	return Left.Get() == &Right.Get();
}

template <typename ObjectType, ESPMode Mode>
uint32 GetTypeHash(const TSharedPtr<ObjectType, Mode>& Ptr)
{
	return GetTypeHash(static_cast<const void*>(Ptr.Get()));
}
template <typename ObjectType, ESPMode Mode>
uint32 GetTypeHash(const TSharedRef<ObjectType, Mode>& Ref)
{
	return GetTypeHash(static_cast<const void*>(&Ref.Get()));
}
