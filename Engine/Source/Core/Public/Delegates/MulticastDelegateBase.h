// Stands for the engine's Delegates/MulticastDelegateBase.h: the multicast delegate TMulticastDelegate.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Delegates/DelegateSignatureImpl.h"
#include "Delegates/IDelegateInstance.h"
#include "Templates/UnrealTemplate.h"

template <typename FuncType>
class TMulticastDelegate;

/**
 * A list of void bindings called together by Broadcast, in the order they were added. Each Add returns the handle
 * that Remove takes. Bindings to shared or engine objects that are gone are skipped and dropped.
 *
 * Handlers may add and remove bindings, or clear the list, while a broadcast runs: a binding removed during a
 * broadcast is not called afterwards in it, and bindings added during a broadcast are first called by the next one.
 * The delegate itself must outlive its broadcast. It is not safe to change it on one thread while another uses it.
 */
template <typename... ParamTypes>
class TMulticastDelegate<void(ParamTypes...)>
{
public:
	typedef TDelegate<void(ParamTypes...)> FDelegate;

	TMulticastDelegate() = default;
	TMulticastDelegate(const TMulticastDelegate& Other) { CopyLiveBindings(Other); }
	TMulticastDelegate& operator=(const TMulticastDelegate& Other)
	{
		if (this != &Other)
		{
			Clear();
			CopyLiveBindings(Other);
		}
		return *this;
	}

	/** Adds a binding; returns its handle, or an invalid handle if Delegate is unbound (nothing is added then). */
	FDelegateHandle Add(FDelegate Delegate)
	{
		if (Delegate.GetDelegateInstance() == nullptr)
		{
			return FDelegateHandle();
		}
		if (BroadcastDepth == 0)
		{
			CompactInvocationList(true);
		}
		const FDelegateHandle Handle = Delegate.GetHandle();
		InvocationList.Emplace(MoveTemp(Delegate));
		return Handle;
	}

	template <typename... ArgTypes>
	FDelegateHandle AddStatic(ArgTypes&&... Args)
	{
		return Add(FDelegate::CreateStatic(Forward<ArgTypes>(Args)...));
	}
	template <typename... ArgTypes>
	FDelegateHandle AddLambda(ArgTypes&&... Args)
	{
		return Add(FDelegate::CreateLambda(Forward<ArgTypes>(Args)...));
	}
	template <typename... ArgTypes>
	FDelegateHandle AddRaw(ArgTypes&&... Args)
	{
		return Add(FDelegate::CreateRaw(Forward<ArgTypes>(Args)...));
	}
	template <typename... ArgTypes>
	FDelegateHandle AddSP(ArgTypes&&... Args)
	{
		return Add(FDelegate::CreateSP(Forward<ArgTypes>(Args)...));
	}
	/** Needs "UObject/WeakObjectPtr.h" included where it is called. */
	template <typename... ArgTypes>
	FDelegateHandle AddUObject(ArgTypes&&... Args)
	{
		return Add(FDelegate::CreateUObject(Forward<ArgTypes>(Args)...));
	}

	/** Removes the binding with this handle; returns whether one was found. */
	bool Remove(FDelegateHandle Handle)
	{
		if (!Handle.IsValid())
		{
			return false;
		}
		for (int32 Index = 0; Index < InvocationList.Num(); ++Index)
		{
			FInvocation& Entry = InvocationList[Index];
			if (!Entry.bRemoved && Entry.Delegate.GetHandle() == Handle)
			{
				RemoveAt(Index);
				return true;
			}
		}
		return false;
	}

	/** Removes every binding that calls into Object; returns how many were removed. */
	int32 RemoveAll(const void* Object)
	{
		int32 NumRemoved = 0;
		for (int32 Index = InvocationList.Num() - 1; Index >= 0; --Index)
		{
			FInvocation& Entry = InvocationList[Index];
			if (!Entry.bRemoved && Entry.Delegate.IsBoundToObject(Object))
			{
				RemoveAt(Index);
				++NumRemoved;
			}
		}
		return NumRemoved;
	}

	/** Removes every binding. */
	void Clear()
	{
		if (BroadcastDepth > 0)
		{
			for (FInvocation& Entry : InvocationList)
			{
				Entry.bRemoved = true;
			}
		}
		else
		{
			InvocationList.Empty();
		}
	}

	/** True when at least one binding can be called. */
	bool IsBound() const
	{
		for (const FInvocation& Entry : InvocationList)
		{
			if (!Entry.bRemoved && Entry.Delegate.IsBound())
			{
				return true;
			}
		}
		return false;
	}

	/** True when some binding calls into Object. */
	bool IsBoundToObject(const void* Object) const
	{
		for (const FInvocation& Entry : InvocationList)
		{
			if (!Entry.bRemoved && Entry.Delegate.IsBoundToObject(Object))
			{
				return true;
			}
		}
		return false;
	}

	/** Calls every binding whose object still lives, on the calling thread. */
	void Broadcast(ParamTypes... Params) const
	{
		++BroadcastDepth;
		const int32 NumToCall = InvocationList.Num();
		for (int32 Index = 0; Index < NumToCall; ++Index)
		{
			// Looked up afresh each time: a handler may add bindings and so move the list. The binding object
			// itself stays put until the list is compacted, which waits for the outermost broadcast to end.
			const FInvocation& Entry = InvocationList[Index];
			if (!Entry.bRemoved)
			{
				Entry.Delegate.GetDelegateInstance()->ExecuteIfSafe(Params...);
			}
		}
		if (--BroadcastDepth == 0)
		{
			CompactInvocationList(false);
		}
	}

private:
	struct FInvocation
	{
		explicit FInvocation(FDelegate&& InDelegate) : Delegate(MoveTemp(InDelegate)) {}

		FDelegate Delegate;
		// Set when the binding is removed while a broadcast runs; the entry is erased once no broadcast runs.
		bool bRemoved = false;
	};

	void RemoveAt(int32 Index)
	{
		if (BroadcastDepth > 0)
		{
			InvocationList[Index].bRemoved = true;
		}
		else
		{
			InvocationList.RemoveAt(Index);
		}
	}

	/** Erases removed entries and, when asked, the bindings whose object is gone. */
	void CompactInvocationList(bool bDropStale) const
	{
		InvocationList.RemoveAll([bDropStale](const FInvocation& Entry)
		                         { return Entry.bRemoved || (bDropStale && !Entry.Delegate.IsBound()); });
	}

	void CopyLiveBindings(const TMulticastDelegate& Other)
	{
		for (const FInvocation& Entry : Other.InvocationList)
		{
			if (!Entry.bRemoved)
			{
				InvocationList.Emplace(FDelegate(Entry.Delegate));
			}
		}
	}

	// Mutable so that the const Broadcast can erase entries removed while it ran.
	mutable TArray<FInvocation> InvocationList;
	mutable int32 BroadcastDepth = 0;
};
