// Stands for the engine's Delegates/Delegate.h: delegate types and the macros that declare them.
//
// Single-cast delegates (TDelegate) and multicast delegates (TMulticastDelegate) live in the headers included below.
// Bindings to engine objects (CreateUObject, BindUObject, AddUObject) hold a TWeakObjectPtr whose base,
// FWeakObjectPtr, belongs to CoreUObject: FWeakObjectPtr must be complete wherever such a binding is made, so
// include "UObject/WeakObjectPtr.h" in those files.
#pragma once

#include "CoreTypes.h"
#include "Delegates/IDelegateInstance.h"
#include "Delegates/DelegateInstancesImpl.h"
#include "Delegates/DelegateSignatureImpl.h"
#include "Delegates/MulticastDelegateBase.h"
#include "UObject/WeakObjectPtrTemplates.h"

// Each macro declares a type named DelegateName; the use site supplies the closing semicolon.

#define DECLARE_DELEGATE(DelegateName) typedef TDelegate<void()> DelegateName
#define DECLARE_DELEGATE_OneParam(DelegateName, Param1Type) typedef TDelegate<void(Param1Type)> DelegateName
#define DECLARE_DELEGATE_TwoParams(DelegateName, Param1Type, Param2Type)                                               \
	typedef TDelegate<void(Param1Type, Param2Type)> DelegateName
#define DECLARE_DELEGATE_ThreeParams(DelegateName, Param1Type, Param2Type, Param3Type)                                 \
	typedef TDelegate<void(Param1Type, Param2Type, Param3Type)> DelegateName
#define DECLARE_DELEGATE_FourParams(DelegateName, Param1Type, Param2Type, Param3Type, Param4Type)                      \
	typedef TDelegate<void(Param1Type, Param2Type, Param3Type, Param4Type)> DelegateName
#define DECLARE_DELEGATE_FiveParams(DelegateName, Param1Type, Param2Type, Param3Type, Param4Type, Param5Type)          \
	typedef TDelegate<void(Param1Type, Param2Type, Param3Type, Param4Type, Param5Type)> DelegateName

#define DECLARE_DELEGATE_RetVal(ReturnValueType, DelegateName) typedef TDelegate<ReturnValueType()> DelegateName
#define DECLARE_DELEGATE_RetVal_OneParam(ReturnValueType, DelegateName, Param1Type)                                    \
	typedef TDelegate<ReturnValueType(Param1Type)> DelegateName
#define DECLARE_DELEGATE_RetVal_TwoParams(ReturnValueType, DelegateName, Param1Type, Param2Type)                       \
	typedef TDelegate<ReturnValueType(Param1Type, Param2Type)> DelegateName
#define DECLARE_DELEGATE_RetVal_ThreeParams(ReturnValueType, DelegateName, Param1Type, Param2Type, Param3Type)         \
	typedef TDelegate<ReturnValueType(Param1Type, Param2Type, Param3Type)> DelegateName

#define DECLARE_MULTICAST_DELEGATE(DelegateName) typedef TMulticastDelegate<void()> DelegateName
#define DECLARE_MULTICAST_DELEGATE_OneParam(DelegateName, Param1Type)                                                  \
	typedef TMulticastDelegate<void(Param1Type)> DelegateName
#define DECLARE_MULTICAST_DELEGATE_TwoParams(DelegateName, Param1Type, Param2Type)                                     \
	typedef TMulticastDelegate<void(Param1Type, Param2Type)> DelegateName
#define DECLARE_MULTICAST_DELEGATE_ThreeParams(DelegateName, Param1Type, Param2Type, Param3Type)                       \
	typedef TMulticastDelegate<void(Param1Type, Param2Type, Param3Type)> DelegateName

/**
 * An event: a multicast delegate meant to be broadcast only by OwningType. The stand-in leaves Broadcast public,
 * so OwningType only documents the intent.
 */
#define DECLARE_EVENT_OneParam(OwningType, EventName, Param1Type)                                                      \
	class EventName : public TMulticastDelegate<void(Param1Type)>                                                      \
	{                                                                                                                  \
	}
