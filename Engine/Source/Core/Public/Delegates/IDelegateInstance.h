// Stands for the engine's Delegates/IDelegateInstance.h: delegate handles and the untyped binding interface.
#pragma once

#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

/**
 * Names one binding of a delegate, so that it can be removed from a multicast delegate later. Every new binding gets
 * a fresh process-wide ID; a copy of a delegate keeps its binding's handle. A default-constructed handle is invalid.
 */
class FDelegateHandle
{
public:
	enum EGenerateNewHandleType
	{
		GenerateNewHandle
	};

	FDelegateHandle() : ID(0) {}
	explicit FDelegateHandle(EGenerateNewHandleType) : ID(GenerateNewID()) {}

	bool IsValid() const { return ID != 0; }
	void Reset() { ID = 0; }

	bool operator==(const FDelegateHandle& Other) const { return ID == Other.ID; }
	bool operator!=(const FDelegateHandle& Other) const { return ID != Other.ID; }
	friend uint32 GetTypeHash(const FDelegateHandle& Handle) { return GetTypeHash(Handle.ID); }

private:
	/** A new non-zero ID; safe to call from any thread. */
	static CORE_API uint64 GenerateNewID();

	uint64 ID;
};

/** What every binding answers regardless of its signature. */
class IDelegateInstance
{
public:
	virtual ~IDelegateInstance() = default;

	/** The handle given to this binding when it was made. */
	virtual FDelegateHandle GetHandle() const = 0;

	/** True when the binding calls into Object (the raw, shared or engine object it was bound to). */
	virtual bool HasSameObject(const void* Object) const = 0;

	/**
	 * True while the binding can be called: always for functions, lambdas and raw objects; for shared and engine
	 * objects only while the object still lives.
	 */
	virtual bool IsSafeToExecute() const = 0;
};
