/*
 * Binds small recorders to delegates, fires them and compares what they logged, then does the same
 * for multicast delegates, an event and the typed weak pointer. Handlers write to GCalls, to a
 * listener's own Calls or to captured locals, so the tests judge a binding by its effects. GCalls
 * outlives a single test and has to be cleared by the test that reads it. Raw bindings rely on the
 * listener outliving the last call, while bindings through shared pointers are expected to lapse
 * with their object, and the tests drop objects on purpose to see that.
 */
#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	DECLARE_DELEGATE_TwoParams(FOnTwoInts, int32, int32);
	DECLARE_DELEGATE_RetVal_OneParam(FString, FFormatValue, int32);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnValue, int32);

	std::vector<std::string> GCalls;

	// Tag is not part of FOnTwoInts: it is the payload stored when the delegate is bound, and it
	// arrives after the two call arguments. The call (1, 2) with payload "tag" records "static 1 2
	// tag".
	void RecordStatic(int32 A, int32 B, FString Tag)
	{
		GCalls.push_back("static " + std::to_string(A) + " " + std::to_string(B) + " " + *Tag);
	}

	// The TSharedFromThis base lets BindSP accept a plain pointer and still find the shared
	// ownership behind it.
	class FListener : public TSharedFromThis<FListener>
	{
	public:
		explicit FListener(std::string InName) : Name(MoveTemp(InName)) {}

		void Record(int32 A, int32 B, int32 Extra)
		{
			Calls.push_back(Name + " " + std::to_string(A) + " " + std::to_string(B) + " " + std::to_string(Extra));
		}
		void RecordConst(int32 A, int32 B) const { ++ConstCalls; }
		void OnValue(int32 Value) { Calls.push_back(Name + " " + std::to_string(Value)); }
		// Prefix is a payload, so it comes second as a parameter although it is printed first: 42
		// with "v=" gives "v=42".
		FString Format(int32 Value, FString Prefix) const { return FString::Printf(TEXT("%s%i"), *Prefix, Value); }

		std::string Name;
		std::vector<std::string> Calls;
		// Mutable because RecordConst has to be a const member, which is the kind of binding it
		// exists to exercise.
		mutable int32 ConstCalls = 0;
	};
} // namespace

TEST(Delegate, PassesPayloadAfterCallArguments)
{
	// An entry left by an earlier run in the same process would break the comparison with a
	// one-element vector below.
	GCalls.clear();
	FListener Raw("raw");
	const TSharedRef<FListener> Shared = MakeShared<FListener>("sp");
	int32 LambdaA = 0, LambdaB = 0;
	FString LambdaTag;

	// Four kinds of binding with different payloads end up behind one signature, so a single loop
	// can call them all alike.
	const FOnTwoInts Cases[] = {
	    FOnTwoInts::CreateStatic(&RecordStatic, FString(TEXT("tag"))),
	    FOnTwoInts::CreateLambda(
	        [&](int32 A, int32 B, FString Tag)
	        {
		        LambdaA = A;
		        LambdaB = B;
		        LambdaTag = Tag;
	        },
	        FString(TEXT("lambda"))),
	    FOnTwoInts::CreateRaw(&Raw, &FListener::Record, 7),
	    FOnTwoInts::CreateSP(Shared, &FListener::Record, 8),
	};
	for (const FOnTwoInts& Delegate : Cases)
	{
		ASSERT_TRUE(Delegate.IsBound());
		EXPECT_TRUE(Delegate.ExecuteIfBound(1, 2));
	}

	EXPECT_EQ(GCalls, std::vector<std::string>{"static 1 2 tag"});
	EXPECT_EQ(LambdaA, 1);
	EXPECT_EQ(LambdaB, 2);
	EXPECT_STREQ(*LambdaTag, "lambda");
	EXPECT_EQ(Raw.Calls, std::vector<std::string>{"raw 1 2 7"});
	EXPECT_EQ(Shared->Calls, std::vector<std::string>{"sp 1 2 8"});
}

TEST(Delegate, BindsConstMembersAndReturnsValues)
{
	const TSharedRef<FListener> Shared = MakeShared<FListener>("sp");
	FFormatValue Format;
	EXPECT_FALSE(Format.IsBound());
	Format.BindSP(Shared, &FListener::Format, FString(TEXT("v=")));
	EXPECT_STREQ(*Format.Execute(42), "v=42");

	FOnTwoInts Const;
	// A raw binding takes only the address and no share of the object; Shared stays in scope until
	// the last call.
	Const.BindRaw(&Shared.Get(), &FListener::RecordConst);
	Const.Execute(1, 2);
	EXPECT_EQ(Shared->ConstCalls, 1);

	Const.Unbind();
	EXPECT_FALSE(Const.IsBound());
	EXPECT_FALSE(Const.ExecuteIfBound(1, 2));
	// Still 1, so the refused call did not reach the listener.
	EXPECT_EQ(Shared->ConstCalls, 1);
}

TEST(Delegate, CopyKeepsItsOwnLambdaState)
{
	// The count lives in the lambda's own capture, which makes it part of the state that a copied
	// delegate takes along.
	TDelegate<int32()> Counter = TDelegate<int32()>::CreateLambda([Count = 0]() mutable { return ++Count; });
	EXPECT_EQ(Counter.Execute(), 1);
	TDelegate<int32()> Copy = Counter;
	// The copy keeps the handle of the binding it came from, even though the two counters part
	// ways from here on.
	EXPECT_EQ(Copy.GetHandle(), Counter.GetHandle());
	EXPECT_EQ(Copy.Execute(), 2);
	EXPECT_EQ(Copy.Execute(), 3);
	// The copy was made when the count was 1 and went on to 2 and 3. Counter continues from its
	// own 1 to 2; shared state would have given 4.
	EXPECT_EQ(Counter.Execute(), 2);
}

TEST(Delegate, SharedPointerBindingEndsWithItsObject)
{
	TSharedPtr<FListener> Shared = MakeShared<FListener>("sp");
	FListener* Raw = Shared.Get();
	FOnTwoInts ViaRef = FOnTwoInts::CreateSP(Shared.ToSharedRef(), &FListener::Record, 0);
	FOnTwoInts ViaThis;
	// Needs an object that a shared pointer already owns, which MakeShared has seen to.
	ViaThis.BindSP(Raw, &FListener::Record, 1);
	EXPECT_TRUE(ViaRef.IsBound());
	EXPECT_TRUE(ViaThis.IsBound());
	EXPECT_TRUE(ViaThis.IsBoundToObject(Raw));
	EXPECT_EQ(Shared.GetSharedReferenceCount(), 1) << "a binding must not keep its object alive";

	// Drops the only strong reference and destroys the listener. Raw dangles from here on and must
	// not be used.
	Shared.Reset();

	EXPECT_FALSE(ViaRef.IsBound());
	EXPECT_FALSE(ViaThis.IsBound());
	EXPECT_FALSE(ViaRef.ExecuteIfBound(1, 2));
	EXPECT_FALSE(ViaThis.ExecuteIfBound(1, 2));
}

TEST(DelegateDeathTest, ExecuteUnboundAsserts)
{
	// The threadsafe style runs the test binary anew for the dying child instead of carrying on
	// from a bare fork, so it has to be set before EXPECT_DEATH.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	FFormatValue Unbound;
	EXPECT_DEATH(Unbound.Execute(1), "unbound delegate");
}

TEST(MulticastDelegate, RemovesByHandleAndByObject)
{
	FOnValue OnValue;
	FListener First("first");
	FListener Second("second");
	EXPECT_FALSE(OnValue.IsBound());

	const FDelegateHandle FirstHandle = OnValue.AddRaw(&First, &FListener::OnValue);
	const FDelegateHandle SecondHandle = OnValue.AddRaw(&Second, &FListener::OnValue);
	std::vector<int32> LambdaValues;
	const FDelegateHandle LambdaHandle = OnValue.AddLambda([&](int32 Value) { LambdaValues.push_back(Value); });
	ASSERT_TRUE(FirstHandle.IsValid() && SecondHandle.IsValid() && LambdaHandle.IsValid());
	EXPECT_NE(FirstHandle, SecondHandle);
	EXPECT_NE(SecondHandle, LambdaHandle);

	OnValue.Broadcast(1);
	EXPECT_TRUE(OnValue.Remove(SecondHandle));
	EXPECT_FALSE(OnValue.Remove(SecondHandle));
	OnValue.Broadcast(2);
	// The result is the number of bindings removed; First has a single one.
	EXPECT_EQ(OnValue.RemoveAll(&First), 1);
	OnValue.Broadcast(3);

	EXPECT_EQ(First.Calls, (std::vector<std::string>{"first 1", "first 2"}));
	EXPECT_EQ(Second.Calls, (std::vector<std::string>{"second 1"}));
	EXPECT_EQ(LambdaValues, (std::vector<int32>{1, 2, 3}));

	// The lambda belongs to neither listener, so it is still bound after both removals.
	EXPECT_TRUE(OnValue.IsBound());
	OnValue.Clear();
	EXPECT_FALSE(OnValue.IsBound());

	FDelegateHandle Handle = FirstHandle;
	Handle.Reset();
	EXPECT_FALSE(Handle.IsValid());
}

TEST(MulticastDelegate, ChangesDuringBroadcastAreSafe)
{
	FOnValue OnValue;
	std::vector<std::string> Calls;
	FDelegateHandle Later;
	FDelegateHandle Self;
	// Self gets its value only after AddLambda returns. The capture by reference lets the lambda
	// see the final handle when the broadcast runs, and the same goes for Later.
	Self = OnValue.AddLambda(
	    [&](int32 Value)
	    {
		    Calls.push_back("self " + std::to_string(Value));
		    // Removes itself while running (its captures must survive) and a handler not yet called.
		    OnValue.Remove(Self);
		    OnValue.Remove(Later);
		    // Added in the middle of the first broadcast, so its first call is due in the second
		    // one.
		    OnValue.AddLambda([&](int32 V) { Calls.push_back("added " + std::to_string(V)); });
	    });
	Later = OnValue.AddLambda([&](int32 Value) { Calls.push_back("later " + std::to_string(Value)); });
	OnValue.AddLambda([&](int32 Value) { Calls.push_back("kept " + std::to_string(Value)); });

	OnValue.Broadcast(1);
	OnValue.Broadcast(2);

	// The first broadcast calls self, skips the removed later and goes on to kept. The second
	// finds kept and the one handler that self added.
	EXPECT_EQ(Calls, (std::vector<std::string>{"self 1", "kept 1", "kept 2", "added 2"}));
}

TEST(MulticastDelegate, ClearDuringBroadcastStopsTheRest)
{
	FOnValue OnValue;
	int32 Calls = 0;
	OnValue.AddLambda(
	    [&](int32)
	    {
		    ++Calls;
		    OnValue.Clear();
	    });
	OnValue.AddLambda([&](int32) { ++Calls; });
	OnValue.Broadcast(0);
	// A broadcast that carried on after Clear would also reach the second lambda and give 2.
	EXPECT_EQ(Calls, 1);
	EXPECT_FALSE(OnValue.IsBound());
}

TEST(MulticastDelegate, SkipsSharedObjectsThatAreGone)
{
	FOnValue OnValue;
	TSharedPtr<FListener> Gone = MakeShared<FListener>("gone");
	const TSharedRef<FListener> Alive = MakeShared<FListener>("alive");
	OnValue.AddSP(Gone.ToSharedRef(), &FListener::OnValue);
	OnValue.AddSP(Alive, &FListener::OnValue);
	// ToSharedRef made only a temporary reference, so this ends the object while its binding is
	// still in the list.
	Gone.Reset();

	OnValue.Broadcast(5);
	EXPECT_EQ(Alive->Calls, std::vector<std::string>{"alive 5"});

	OnValue.RemoveAll(&Alive.Get());
	EXPECT_FALSE(OnValue.IsBound()) << "a binding whose object is gone does not count";
}

namespace
{
	// Outsiders reach the event through OnChanged to add handlers; the owner fires it from Change.
	class FEventOwner
	{
	public:
		DECLARE_EVENT_OneParam(FEventOwner, FOnChanged, int32);
		FOnChanged& OnChanged() { return ChangedEvent; }
		void Change(int32 Value) { ChangedEvent.Broadcast(Value); }

	private:
		FOnChanged ChangedEvent;
	};

	/** Stands in for CoreUObject's untyped weak pointer, which Core cannot see. */
	struct FFakeWeakBase
	{
		FFakeWeakBase(std::nullptr_t) : Object(nullptr) {}
		FFakeWeakBase(const void* InObject) : Object(InObject) {}
		// The address is stored const so that const and plain objects both fit, hence the cast on
		// the way out.
		void* Get() const { return const_cast<void*>(Object); }
		bool IsValid() const { return Object != nullptr; }
		void Reset() { Object = nullptr; }
		bool operator==(const FFakeWeakBase& Other) const { return Object == Other.Object; }

		const void* Object;
	};
} // namespace

TEST(MulticastDelegate, EventBroadcastsToHandlers)
{
	FEventOwner Owner;
	int32 Seen = 0;
	Owner.OnChanged().AddLambda([&](int32 Value) { Seen = Value; });
	Owner.Change(9);
	EXPECT_EQ(Seen, 9);
}

TEST(WeakObjectPtr, ForwardsToItsBase)
{
	FListener Object("object");
	TWeakObjectPtr<FListener, FFakeWeakBase> Weak(&Object);
	EXPECT_TRUE(Weak.IsValid());
	EXPECT_EQ(Weak.Get(), &Object);
	// The outer parentheses keep the comma between the template arguments from splitting the
	// macro's argument.
	EXPECT_TRUE(Weak == (TWeakObjectPtr<FListener, FFakeWeakBase>(&Object)));
	Weak.Reset();
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_EQ(Weak.Get(), nullptr);
}
