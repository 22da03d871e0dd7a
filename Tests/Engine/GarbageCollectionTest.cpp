// Garbage collection: what keeps objects alive, the order of destruction, weak pointers and FGCObject reporters.

#include "CoreUObject.h"
#include "UObject/GeneratedCppIncludes.h"

#include "WaitForCondition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

// Reflected members of classes with virtual functions are located with offsetof, as registration code does.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

using namespace UECodeGen_Private;

namespace
{
	constexpr const char* TestPackageName = "/Script/EngineGarbageCollectionTest";

	/** What the nodes saw happen to them, in order ("Begin <Tag>", "Destroy <Tag>"). */
	TArray<FString> GEvents;

	/** A property table without type links; the caller sets the links its kind needs. */
	FPropertyParams MakeProperty(const char* Name, EPropertyGenFlags Flags, int32 Offset, const FPropertyValueOps* ValueOps,
		const char* CppType)
	{
		return FPropertyParams{Name, Flags, CPF_None, Offset, 1, ValueOps, CppType, nullptr, nullptr, nullptr, nullptr, nullptr,
			nullptr, 0};
	}

	// The class is passed as a function, not as an object, so that a class can refer to itself:
	// UGcNode hands over its own StaticClass while that function is still building the class.
	FPropertyParams MakeObjectProperty(const char* Name, int32 Offset, UClass* (*ClassFunc)())
	{
		FPropertyParams Params = MakeProperty(Name, EPropertyGenFlags::Object, Offset, GetPropertyValueOps<UObject*>(), "UObject*");
		Params.ClassFunc = ClassFunc;
		return Params;
	}
}

struct FGcHolder
{
	DECLARE_STANDIN_STRUCT(FGcHolder)

	UObject* Ref = nullptr;
};

UScriptStruct* FGcHolder::StaticStruct()
{
	// The descriptions are static because the tables point to one another by address.
	static const FPropertyParams Ref = MakeObjectProperty("Ref", int32(offsetof(FGcHolder, Ref)), &UObject::StaticClass);
	static const FPropertyParams* const Properties[] = {&Ref};
	static const FStructParams Params = {"GcHolder", TestPackageName, nullptr,
		[]() -> UScriptStruct::ICppStructOps* { return new UScriptStruct::TCppStructOps<FGcHolder>(); }, Properties, 1, nullptr, 0};
	// Keeps the structure between calls; ConstructUScriptStruct receives it to fill in.
	static UScriptStruct* Struct = nullptr;
	ConstructUScriptStruct(Struct, Params);
	return Struct;
}

/**
 * A node that refers to others in every way the collector follows: an object property, an array of objects, a
 * structure holding an object, and a member that only the class's AddReferencedObjects reports.
 */
class UGcNode : public UObject
{
	DECLARE_STANDIN_CLASS(UGcNode, UObject)

public:
	UGcNode* Next = nullptr;
	TArray<UObject*> Children;
	FGcHolder Holder;
	// Left out of the property table on purpose, so AddReferencedObjects is the only way the
	// collector learns of it.
	UObject* Unreflected = nullptr;
	FString Tag;

	~UGcNode() override { GEvents.Add(FString(TEXT("Destroy ")) + Tag); }
	void BeginDestroy() override
	{
		// Logged before the base class runs, which puts the entry at the very start of the
		// object's destruction.
		GEvents.Add(FString(TEXT("Begin ")) + Tag);
		Super::BeginDestroy();
	}

	// A static function that gets the object as an argument, since it is registered with the class
	// as a plain function pointer. Calling Super keeps the references that the base class reports.
	static void AddReferencedObjects(UObject* InThis, FReferenceCollector& Collector)
	{
		Collector.AddReferencedObject(static_cast<UGcNode*>(InThis)->Unreflected, InThis);
		Super::AddReferencedObjects(InThis, Collector);
	}

	// The new node has nothing referring to it. Unless it is rooted, flagged, reported or linked
	// from a kept object first, the next CollectGarbage destroys it.
	static UGcNode* Make(const TCHAR* InTag)
	{
		UGcNode* Node = NewObject<UGcNode>();
		Node->Tag = InTag;
		return Node;
	}
};

UClass* UGcNode::StaticClass()
{
	static const FPropertyParams Next = MakeObjectProperty("Next", int32(offsetof(UGcNode, Next)), &UGcNode::StaticClass);
	// Describes one element of the array, so its offset is 0 within the element and not within the
	// node.
	static const FPropertyParams ChildrenInner = MakeObjectProperty("Children", 0, &UObject::StaticClass);
	static const FPropertyParams Children = []() {
		FPropertyParams Params = MakeProperty("Children", EPropertyGenFlags::Array, int32(offsetof(UGcNode, Children)),
			GetPropertyValueOps<TArray<UObject*>>(), "TArray<UObject*>");
		Params.Inner = &ChildrenInner;
		return Params;
	}();
	static const FPropertyParams Holder = []() {
		FPropertyParams Params = MakeProperty("Holder", EPropertyGenFlags::Struct, int32(offsetof(UGcNode, Holder)),
			GetPropertyValueOps<FGcHolder>(), "FGcHolder");
		Params.StructFunc = &FGcHolder::StaticStruct;
		return Params;
	}();
	static const FPropertyParams* const Properties[] = {&Next, &Children, &Holder};
	// The property count travels apart from the table, so the 3 must change together with
	// Properties. AddReferencedObjects is handed over here too; without it ViaClassReport would be
	// lost in the first test.
	static const FClassParams Params = {"GcNode", TestPackageName, &UObject::StaticClass, CLASS_None, int32(sizeof(UGcNode)),
		int32(alignof(UGcNode)), &UGcNode::__ConstructObject, &UGcNode::AddReferencedObjects, Properties, 3, nullptr, 0, nullptr,
		0};
	static UClass* Class = nullptr;
	ConstructUClass(Class, Params);
	return Class;
}

namespace
{
	/** Keeps the objects in Held alive. */
	class FTestReporter : public FGCObject
	{
	public:
		// Emptying the array releases the objects while the reporter itself stays registered.
		TArray<UObject*> Held;
		void AddReferencedObjects(FReferenceCollector& Collector) override { Collector.AddReferencedObjects(Held); }
	};

	class GarbageCollection : public ::testing::Test
	{
	protected:
		// The collection comes first because destroying leftover nodes writes to GEvents, which
		// each test expects to find empty.
		void SetUp() override
		{
			CollectGarbage();
			GEvents.Reset();
		}
		void TearDown() override
		{
			CollectGarbage();
			// A node that a test leaves rooted or otherwise held fails here, in the test that
			// caused it, and not in a later one.
			EXPECT_EQ(GetNumLiveObjects(UGcNode::StaticClass()), 0);
		}
	};
}

TEST_F(GarbageCollection, KeepsReachableObjectsAndDestroysTheRest)
{
	UGcNode* Root = UGcNode::Make(TEXT("Root"));
	Root->AddToRoot();
	UGcNode* ViaProperty = UGcNode::Make(TEXT("ViaProperty"));
	UGcNode* ViaArray = UGcNode::Make(TEXT("ViaArray"));
	UGcNode* ViaStruct = UGcNode::Make(TEXT("ViaStruct"));
	UGcNode* ViaClassReport = UGcNode::Make(TEXT("ViaClassReport"));
	UGcNode* Reported = UGcNode::Make(TEXT("Reported"));
	UGcNode* Flagged = UGcNode::Make(TEXT("Flagged"));
	// This flag protects only as long as it is passed to CollectGarbage, as the first collection
	// below does and the second does not.
	Flagged->SetFlags(RF_Transactional);
	UGcNode* MarkedRoot = UGcNode::Make(TEXT("MarkedRoot"));
	MarkedRoot->SetFlags(RF_MarkAsRootSet);
	UGcNode* Outer = UGcNode::Make(TEXT("Outer"));
	// Nothing refers to Outer except through this outer link, so Outer survives only if a kept
	// inner object keeps its outer.
	UGcNode* Inner = NewObject<UGcNode>(Outer);
	Inner->Tag = TEXT("Inner");
	UGcNode* GarbageHead = UGcNode::Make(TEXT("GarbageHead"));
	UGcNode* GarbageTail = UGcNode::Make(TEXT("GarbageTail"));

	// From here each link of the chain uses a different kind of reference: property, array,
	// structure, class report. If one kind were not followed, the nodes behind it would be lost as
	// well.
	Root->Next = ViaProperty;
	// The collector has to step over a null element and still reach the one after it.
	ViaProperty->Children.Add(nullptr);
	ViaProperty->Children.Add(ViaArray);
	ViaArray->Holder.Ref = ViaStruct;
	ViaStruct->Unreflected = ViaClassReport;
	Reported->Next = Inner;
	// Referring to kept objects does not keep the referrer.
	GarbageHead->Next = GarbageTail;
	GarbageTail->Next = Root;

	FTestReporter Reporter;
	Reporter.Held.Add(Reported);

	struct FCase
	{
		const TCHAR* Tag;
		// Weak, so that asking about a destroyed object does not touch its memory and the table
		// itself keeps nothing alive.
		FWeakObjectPtr Object;
		bool bKept;
	};
	const FCase Cases[] = {
		{TEXT("Root"), Root, true},
		{TEXT("ViaProperty"), ViaProperty, true},
		{TEXT("ViaArray"), ViaArray, true},
		{TEXT("ViaStruct"), ViaStruct, true},
		{TEXT("ViaClassReport"), ViaClassReport, true},
		{TEXT("Reported"), Reported, true},
		{TEXT("Flagged"), Flagged, true},
		{TEXT("MarkedRoot"), MarkedRoot, true},
		{TEXT("Inner"), Inner, true},
		{TEXT("Outer (kept by its inner object)"), Outer, true},
		{TEXT("GarbageHead"), GarbageHead, false},
		{TEXT("GarbageTail"), GarbageTail, false},
	};

	CollectGarbage(RF_Transactional);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Tag);
		EXPECT_EQ(Case.Object.IsValid(), Case.bKept);
	}
	// Every unreachable object begins its destruction before any destructor runs.
	ASSERT_EQ(GEvents.Num(), 4);
	// Two garbage nodes with two events each make 4. If the first two are Begin entries, the other
	// two are the Destroy entries, in whichever order.
	EXPECT_TRUE(GEvents[0].StartsWith(TEXT("Begin ")));
	EXPECT_TRUE(GEvents[1].StartsWith(TEXT("Begin ")));
	EXPECT_TRUE(GEvents.Contains(TEXT("Destroy GarbageHead")));
	EXPECT_TRUE(GEvents.Contains(TEXT("Destroy GarbageTail")));
	// Twelve nodes were made and two were garbage.
	EXPECT_EQ(GetNumLiveObjects(UGcNode::StaticClass()), 10);

	// Without the keep flag, the root and the reporter, everything goes.
	GEvents.Reset();
	Root->RemoveFromRoot();
	MarkedRoot->ClearFlags(RF_MarkAsRootSet);
	Reporter.Held.Reset();
	CollectGarbage();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Tag);
		EXPECT_FALSE(Case.Object.IsValid());
	}
	// The ten remaining nodes log one Begin and one Destroy each.
	EXPECT_EQ(GEvents.Num(), 20);
}

TEST_F(GarbageCollection, NeverCollectsTypesDefaultsOrPackages)
{
	UClass* Class = UGcNode::StaticClass();
	const FWeakObjectPtr Default = Class->GetDefaultObject();
	// A class made at run time, which unlike UGcNode has no static pointer to it.
	UClass* ScriptClass = NewObject<UClass>(GetTransientPackage(), FName(TEXT("GcNodeScript")));
	ScriptClass->InitializeDerivedClass(Class);
	// Only the script class refers to this object, so it shows whether the references of a kept
	// class are followed.
	ScriptClass->ClassGeneratedBy = NewObject<UObject>();
	const FWeakObjectPtr Kept[] = {Class, Default, ScriptClass, ScriptClass->ClassGeneratedBy,
		Class->FindPropertyByName(FName(TEXT("Children"))), FGcHolder::StaticStruct(), GetTransientPackage(),
		CreatePackage(nullptr, TEXT("/Engine/GcTestPackage"))};
	// An instance is ordinary garbage even though its class is kept.
	UGcNode* Scripted = NewObject<UGcNode>(GetTransientPackage(), ScriptClass);
	const FWeakObjectPtr ScriptedWeak = Scripted;

	CollectGarbage();
	for (const FWeakObjectPtr& Object : Kept)
	{
		EXPECT_TRUE(Object.IsValid());
	}
	EXPECT_FALSE(ScriptedWeak.IsValid());
	EXPECT_EQ(Class->GetDefaultObject(), Default.Get());
	// The default object is still alive at this point, so the count leaves defaults out.
	EXPECT_EQ(GetNumLiveObjects(Class), 0);
}

TEST_F(GarbageCollection, WeakPointerStaysNullWhenTheSlotIsReused)
{
	UGcNode* Doomed = UGcNode::Make(TEXT("Doomed"));
	const int32 Slot = Doomed->GetUniqueID();
	const FWeakObjectPtr Weak = Doomed;
	EXPECT_EQ(Weak.Get(), Doomed);
	EXPECT_FALSE(Weak.IsStale());

	// Doomed has no referrer, so it goes and its slot becomes free. The local pointer dangles
	// afterwards.
	CollectGarbage();
	EXPECT_EQ(Weak.Get(), nullptr);
	EXPECT_TRUE(Weak.IsStale());

	UGcNode* Successor = UGcNode::Make(TEXT("Successor"));
	// The rest proves something only if the successor really takes over the same slot, hence an
	// assertion that stops the test.
	ASSERT_EQ(Successor->GetUniqueID(), Slot);
	EXPECT_EQ(Weak.Get(), nullptr);
	EXPECT_EQ(FWeakObjectPtr(Successor).Get(), Successor);
	// Same slot, different object: the comparison must not go by the slot alone.
	EXPECT_NE(FWeakObjectPtr(Successor), Weak);
	EXPECT_FALSE(FWeakObjectPtr().IsValid());
	// An empty pointer is null but not stale, because it did not lose an object.
	EXPECT_FALSE(FWeakObjectPtr().IsStale());
}

TEST_F(GarbageCollection, WeakPointersReadFromAnotherThreadWhileCollecting)
{
	constexpr int32 NumNodes = 256;
	FTestReporter Reporter;
	// Filled before the reader starts and not changed afterwards, so both threads can read the
	// vector without a lock.
	std::vector<FWeakObjectPtr> Weak;
	for (int32 Index = 0; Index < NumNodes; ++Index)
	{
		UGcNode* Node = UGcNode::Make(TEXT("Watched"));
		Reporter.Held.Add(Node);
		Weak.emplace_back(Node);
	}

	std::atomic<int32> NumPasses{0};
	std::atomic<bool> bRevived{false};
	std::atomic<bool> bStop{false};
	std::thread Reader([&]() {
		// Belongs to the reader alone. It remembers which pointers have been null once; a later
		// non-null answer from one of them means that it picked up another object in a reused
		// slot.
		std::vector<bool> SeenNull(NumNodes, false);
		while (!bStop.load())
		{
			for (int32 Index = 0; Index < NumNodes; ++Index)
			{
				// Only compared with null and not dereferenced, since the collector may destroy
				// the object at any moment.
				const bool bNull = Weak[size_t(Index)].Get() == nullptr;
				if (!bNull && SeenNull[size_t(Index)])
				{
					bRevived = true;
				}
				SeenNull[size_t(Index)] = SeenNull[size_t(Index)] || bNull;
			}
			// Counted after a full sweep over all pointers, so a waiter knows that each was looked
			// at.
			++NumPasses;
		}
	});

	auto WaitForPasses = [&NumPasses](int32 Count) {
		return OstrelTest::WaitForCondition([&NumPasses, Count] { return NumPasses.load() >= Count; }, 30.0);
	};

	// Release the nodes a few at a time; each collection frees their slots and new garbage reuses them.
	EXPECT_TRUE(WaitForPasses(1));
	while (Reporter.Held.Num() > 0)
	{
		// Takes 32 nodes off the end per round, so 256 nodes need eight rounds.
		Reporter.Held.SetNum(FMath::Max(0, Reporter.Held.Num() - 32));
		CollectGarbage();
		// These fillers take freed slots and are themselves garbage for the next collection.
		for (int32 Index = 0; Index < 16; ++Index)
		{
			UGcNode::Make(TEXT("Filler"));
		}
		// EXPECT and not ASSERT while the reader runs: an early return would destroy a joinable
		// std::thread, which ends the process.
		EXPECT_TRUE(WaitForPasses(NumPasses.load() + 1));
	}
	CollectGarbage();
	EXPECT_TRUE(WaitForPasses(NumPasses.load() + 1));
	bStop = true;
	Reader.join();

	EXPECT_FALSE(bRevived.load());
	for (const FWeakObjectPtr& Pointer : Weak)
	{
		EXPECT_EQ(Pointer.Get(), nullptr);
	}
}

TEST_F(GarbageCollection, ReportersRegisterFromAnyThread)
{
	// Reporters from elsewhere may be registered already, so the test compares against the count
	// it starts with.
	const int32 Baseline = FGCObject::GetNumRegistered();
	UGcNode* Node = UGcNode::Make(TEXT("Held"));
	{
		FTestReporter Reporter;
		Reporter.Held.Add(Node);
		// The copy must register itself like any other reporter, or its destructor would unbalance
		// the count.
		FTestReporter Copy = Reporter;
		EXPECT_EQ(FGCObject::GetNumRegistered(), Baseline + 2);
	}
	EXPECT_EQ(FGCObject::GetNumRegistered(), Baseline);

	// Four threads make 500 rounds of five reporters each, 10,000 registrations in all. A lost
	// update between threads would leave the final count off the baseline.
	std::vector<std::thread> Threads;
	for (int32 Thread = 0; Thread < 4; ++Thread)
	{
		Threads.emplace_back([]() {
			for (int32 Round = 0; Round < 500; ++Round)
			{
				FTestReporter Outer;
				std::vector<FTestReporter> Batch(4);
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	EXPECT_EQ(FGCObject::GetNumRegistered(), Baseline);
}
