/*
 * Checks what the module shows to the engine and the editor: loading and unloading, registered
 * types, localised texts, the bone table, and the reflected function, classes and packet header.
 * The tests share no state of their own; they look items up through reflection or call the
 * module's types, then compare with literals written out here. A deliberate change to a name,
 * tooltip, flag or field order therefore has to be repeated in these tables. The bone tests also
 * check the enumeration, the name lookup and the parent table against one another. The remap asset
 * is included where its header can be found.
 */
#include "BoneLists.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "LiveLinkSourceFactory.h"
#include "LogCapture.h"
#include "Modules/ModuleManager.h"
#include "MorvaneNetwork.h"
#include "OstrelLiveLinkBPLibrary.h"
#include "OstrelLiveLinkSource.h"
#include "OstrelLiveLinkSourceFactory.h"
#include "PacketParser.h"
#include "SlateDriver.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UnrealType.h"
#include "Widgets/Text/STextBlock.h"

#if __has_include("OstrelLiveLinkRemapAsset.h")
#include "LiveLinkRetargetAsset.h"
#include "OstrelLiveLinkRemapAsset.h"
#define OSTREL_HAS_REMAP_ASSET 1
#else
// Defined in both branches so that the type table below can test it with a plain #if.
#define OSTREL_HAS_REMAP_ASSET 0
#endif

#include <set>

#include <gtest/gtest.h>

namespace
{
	// Standard strings compare directly with the literals here and are printed readably when a
	// check fails.
	std::string Str(const FString& Text)
	{
		return Text.GetStdString();
	}

	/** Metadata keys of a reflected item, sorted. */
	std::set<std::string> MetaDataKeys(const UField* Field)
	{
		// A set makes the comparison independent of the order in which the map returns its pairs.
		std::set<std::string> Keys;
		for (const auto& Pair : Field->GetMetaDataMap())
		{
			Keys.insert(Str(Pair.Key.ToString()));
		}
		return Keys;
	}

	const TCHAR* const ScriptPackage = TEXT("/Script/OstrelLiveLinkRuntime");
}

TEST(Module, LoadsThroughTheModuleManagerAndUnloadsWithoutDoingAnything)
{
	FModuleManager& Manager = FModuleManager::Get();
	// The manager must know the build's library directory before LoadModule is asked to find the
	// module there.
	Manager.AddBinariesDirectory(TEXT(OSTREL_LIBRARY_DIR));
	const FName ModuleName(TEXT("OstrelLiveLinkRuntime"));
	// Capturing starts before the load, so a line logged while the module starts would be seen as
	// well.
	FLogCapture Log;

	IModuleInterface* Module = Manager.LoadModule(ModuleName);
	ASSERT_NE(Module, nullptr);
	EXPECT_EQ(Manager.LoadModule(ModuleName), Module) << "a loaded module is not made twice";
	EXPECT_EQ(Manager.GetModule(ModuleName), Module);
	// The searched name has the "lib" prefix and ".so" suffix of a Linux shared library.
	EXPECT_TRUE(Str(Manager.GetModuleFilename(ModuleName)).find("libOstrelLiveLinkRuntime.so") != std::string::npos);

	EXPECT_TRUE(Manager.UnloadModule(ModuleName));
	EXPECT_FALSE(Manager.IsModuleLoaded(ModuleName));
	// Unloading a module that is already gone reports false.
	EXPECT_FALSE(Manager.UnloadModule(ModuleName));
	EXPECT_TRUE(Log.Messages("OstrelLiveLink").empty()) << "starting and shutting down the module object log nothing";
}

TEST(Module, RegistersItsTypesInItsScriptPackage)
{
	// Native is the object the C++ type hands out. The lookup by name must return that very
	// object, so pointers are compared.
	struct FTypeCase
	{
		const TCHAR* Name;
		UField* Native;
		UClass* Kind;
		/** The base class for classes; null otherwise. */
		UClass* Super;
	};
	// Names stand as registered: classes and the structure without their U or F prefix, the
	// enumeration with its E.
	const FTypeCase Cases[] = {
		{TEXT("OstrelLiveLinkBPLibrary"), UOstrelLiveLinkBPLibrary::StaticClass(), UClass::StaticClass(), UBlueprintFunctionLibrary::StaticClass()},
#if OSTREL_HAS_REMAP_ASSET
		{TEXT("OstrelLiveLinkRemapAsset"), UOstrelLiveLinkRemapAsset::StaticClass(), UClass::StaticClass(), ULiveLinkRetargetAsset::StaticClass()},
#endif
		{TEXT("OstrelLiveLinkSourceFactory"), UOstrelLiveLinkSourceFactory::StaticClass(), UClass::StaticClass(), ULiveLinkSourceFactory::StaticClass()},
		{TEXT("MorvaneNetwork"), UMorvaneNetwork::StaticClass(), UClass::StaticClass(), UObject::StaticClass()},
		{TEXT("MorvaneNetworkTCP"), UMorvaneNetworkTCP::StaticClass(), UClass::StaticClass(), UMorvaneNetwork::StaticClass()},
		{TEXT("MorvaneNetworkUDP"), UMorvaneNetworkUDP::StaticClass(), UClass::StaticClass(), UMorvaneNetwork::StaticClass()},
		{TEXT("EOstrelBones"), StaticEnum<EOstrelBones>(), UEnum::StaticClass(), nullptr},
		{TEXT("MVPacketHeader"), FMVPacketHeader::StaticStruct(), UScriptStruct::StaticClass(), nullptr},
	};
	UPackage* Package = FindPackage(nullptr, ScriptPackage);
	ASSERT_NE(Package, nullptr);
	for (const FTypeCase& Case : Cases)
	{
		UObject* Found = StaticFindObject(nullptr, Package, Case.Name);
		EXPECT_EQ(Found, Case.Native) << Case.Name;
		// Stops here on a missing type, because the checks below dereference Found.
		ASSERT_NE(Found, nullptr) << Case.Name;
		EXPECT_EQ(Found->GetClass(), Case.Kind) << Case.Name;
		if (Case.Super)
		{
			// The cast holds because Super is set in class rows alone; the enumeration and the
			// structure leave it null.
			EXPECT_EQ(static_cast<UClass*>(Found)->GetSuperClass(), Case.Super) << Case.Name;
		}
	}
	EXPECT_EQ(StaticFindObject(nullptr, Package, TEXT("FMVPacketHeader")), nullptr) << "structures drop their prefix";
	EXPECT_EQ(StaticFindObject(nullptr, Package, TEXT("UMorvaneNetwork")), nullptr) << "classes drop their prefix";
}

TEST(Module, EveryUserVisibleTextIsLocalisedInTheModulesNamespace)
{
	// This source is never given to a client; it exists to be asked for its texts.
	const FOstrelLiveLinkSource Source(FIPv4Endpoint(FIPv4Address::Any, 7002), true, FIPv4Endpoint(FIPv4Address::InternalLoopback, 7001));
	const UOstrelLiveLinkSourceFactory* Factory = UOstrelLiveLinkSourceFactory::StaticClass()->GetDefaultObject<UOstrelLiveLinkSourceFactory>();
	// An unbound callback is enough, since the panel is only built and read, not clicked.
	const TSharedRef<SWidget> Panel = Factory->BuildCreationPanel(ULiveLinkSourceFactory::FOnLiveLinkSourceCreated()).ToSharedRef();
	struct FTextCase
	{
		FText Text;
		const char* Key;
		const char* SourceText;
	};
	// The panel's text blocks are picked by position, so adding or moving one changes which text
	// the numbers 0 to 3 find.
	const FTextCase Cases[] = {
		{Source.GetSourceType(), "SourceType", "Velcast Live"},
		{Source.GetSourceStatus(), "SourceStatus", "Running"},
		{Factory->GetSourceDisplayName(), "SourceDisplayName", "Velcast Live"},
		{Factory->GetSourceTooltip(), "SourceTooltip", "Creates a connection to a Velcast UDP Stream!"},
		{FSlateDriver::FindWidget<STextBlock>(Panel, 0)->GetText(), "OstrelLocalPortNumber", "Local Address"},
		{FSlateDriver::FindWidget<STextBlock>(Panel, 1)->GetText(), "IsUDP", "Is UDP"},
		{FSlateDriver::FindWidget<STextBlock>(Panel, 2)->GetText(), "OstrelRemotePortNumber", "Remote Address"},
		{FSlateDriver::FindWidget<STextBlock>(Panel, 3)->GetText(), "Ok", "Ok"},
	};
	for (const FTextCase& Case : Cases)
	{
		// Namespace and key are checked besides the wording: a plain string turned into text could
		// read the same yet have no entry to translate.
		EXPECT_EQ(Str(Case.Text.GetNamespace()), "FOstrelLiveLinkModule") << Case.Key;
		EXPECT_EQ(Str(Case.Text.GetKey()), Case.Key);
		EXPECT_EQ(Str(Case.Text.ToString()), Case.SourceText) << Case.Key;
	}
}

TEST(BoneTable, EnumerationIsReflectedWithQualifiedNamesAndTwoTooltips)
{
	const UEnum* Bones = StaticEnum<EOstrelBones>();
	ASSERT_NE(Bones, nullptr);
	EXPECT_EQ(FindObject<UEnum>(ANY_PACKAGE, TEXT("EOstrelBones"), true), Bones);
	EXPECT_EQ(Str(Bones->CppType), "EOstrelBones");
	EXPECT_EQ(Bones->GetCppForm(), UEnum::ECppForm::EnumClass);
	// 59 bones and the closing Invalid. A further end marker would make it 61 and fail.
	ASSERT_EQ(Bones->NumEnums(), 60);
	for (int32 Index = 0; Index < 60; ++Index)
	{
		// Values run without gaps from 0, so a bone's index is also its enumerator value.
		EXPECT_EQ(Bones->GetValueByIndex(Index), Index);
	}
	EXPECT_EQ(Str(Bones->GetNameByValue(0).ToString()), "EOstrelBones::Hips");
	EXPECT_EQ(Str(Bones->GetNameByValue(1).ToString()), "EOstrelBones::RightUpLeg");
	EXPECT_EQ(Str(Bones->GetNameByValue(58).ToString()), "EOstrelBones::LeftHandPinky3");
	EXPECT_EQ(Str(Bones->GetNameByValue(59).ToString()), "EOstrelBones::Invalid");

	// The whole key set is compared, so an extra tooltip or a display name on another enumerator
	// fails too.
	EXPECT_EQ(MetaDataKeys(Bones), (std::set<std::string>{"BlueprintType", "Hips.Comment", "Hips.ToolTip", "ModuleRelativePath",
									   "RightUpLeg.Comment", "RightUpLeg.ToolTip"}))
		<< "no other tooltips and no display names";
	EXPECT_EQ(Str(Bones->GetMetaData(TEXT("BlueprintType"))), "true");
	EXPECT_EQ(Str(Bones->GetMetaData(TEXT("ModuleRelativePath"))), "Public/BoneLists.h");
	// The second argument selects the enumerator: 0 reads the "Hips." keys and 1 the "RightUpLeg."
	// keys. The sentence about Hips having to be 0 is thus attached to RightUpLeg.
	EXPECT_EQ(Str(Bones->GetMetaData(TEXT("ToolTip"), 0)), "The order is important");
	EXPECT_EQ(Str(Bones->GetMetaData(TEXT("Comment"), 0)), "// The order is important");
	EXPECT_EQ(Str(Bones->GetMetaData(TEXT("ToolTip"), 1)), "Hips must be 0, never can be changed");
	EXPECT_EQ(Str(Bones->GetMetaData(TEXT("Comment"), 1)), "// Hips must be 0, never can be changed");
}

TEST(BoneTable, BoneNamesAreTheEnumeratorsWithoutTheirQualifier)
{
	EXPECT_EQ(OstrelBones::Count, 59);
	EXPECT_EQ(OstrelBones::GetBoneName(0), FName(TEXT("Hips")));
	EXPECT_EQ(OstrelBones::GetBoneName(17), FName(TEXT("RightHandThumb1")));
	EXPECT_EQ(OstrelBones::GetBoneName(58), FName(TEXT("LeftHandPinky3")));
	const UEnum* Bones = StaticEnum<EOstrelBones>();
	std::set<std::string> Distinct;
	for (int32 Bone = 0; Bone < OstrelBones::Count; ++Bone)
	{
		const std::string Name = Str(OstrelBones::GetBoneName(uint8(Bone)).ToString());
		// Ties the name lookup to the enumeration for all bones: 17 gives "RightHandThumb1", which
		// must match "EOstrelBones::RightHandThumb1".
		EXPECT_EQ("EOstrelBones::" + Name, Str(Bones->GetNameByValue(Bone).ToString()));
		Distinct.insert(Name);
	}
	// Repeated names would collapse in the set and leave fewer than 59.
	EXPECT_EQ(Distinct.size(), 59u);
}

TEST(BoneTable, ParentsFormOneTreeUnderHips)
{
	// Searches the bone by name and returns its parent's name. A negative parent becomes "(root)",
	// and an unknown bone gives a text that matches no expected edge, so a misspelt row fails
	// visibly.
	const auto ParentName = [](const char* Bone) -> std::string
	{
		for (int32 Index = 0; Index < OstrelBones::Count; ++Index)
		{
			if (OstrelBones::GetBoneName(uint8(Index)) == FName(Bone))
			{
				const int32 Parent = OstrelBones::Parents[Index];
				return Parent < 0 ? "(root)" : Str(OstrelBones::GetBoneName(uint8(Parent)).ToString());
			}
		}
		return "(no such bone)";
	};
	// Edges that are easy to get wrong: both shoulders hang off Hips and not the spine, and a
	// thumb joins the hand directly while the other fingers go through an "InHand" bone.
	const std::pair<const char*, const char*> Edges[] = {
		{"Hips", "(root)"},
		{"RightUpLeg", "Hips"},
		{"LeftUpLeg", "Hips"},
		{"Spine", "Hips"},
		{"RightShoulder", "Hips"},
		{"LeftShoulder", "Hips"},
		{"RightFoot", "RightLeg"},
		{"Head", "Neck"},
		{"Neck", "Spine3"},
		{"RightHand", "RightForeArm"},
		{"RightHandThumb1", "RightHand"},
		{"RightInHandIndex", "RightHand"},
		{"RightInHandMiddle", "RightHand"},
		{"RightInHandRing", "RightHand"},
		{"RightInHandPinky", "RightHand"},
		{"RightHandIndex1", "RightInHandIndex"},
		{"RightHandPinky3", "RightHandPinky2"},
		{"LeftHand", "LeftForeArm"},
		{"LeftHandThumb1", "LeftHand"},
		{"LeftHandThumb3", "LeftHandThumb2"},
		{"LeftInHandIndex", "LeftHand"},
		{"LeftInHandMiddle", "LeftHand"},
		{"LeftInHandRing", "LeftHand"},
		{"LeftInHandPinky", "LeftHand"},
		{"LeftHandRing1", "LeftInHandRing"},
		{"LeftHandPinky3", "LeftHandPinky2"},
	};
	for (const auto& Edge : Edges)
	{
		EXPECT_EQ(ParentName(Edge.first), Edge.second) << Edge.first;
	}

	int32 ChildrenOf[59] = {};
	// Starts at 1 because the root's parent is -1, which cannot index ChildrenOf.
	for (int32 Bone = 1; Bone < OstrelBones::Count; ++Bone)
	{
		const int32 Parent = OstrelBones::Parents[Bone];
		// Must stop the test, since Parent is used as an index two steps further on.
		ASSERT_GE(Parent, 0) << "only the root has no parent: " << Bone;
		// With this order, following parents always lowers the index until it reaches 0, so there
		// can be no cycle and no second tree. It also lets a single pass in index order meet a
		// parent before its children.
		EXPECT_LT(Parent, Bone) << "a parent comes before its child";
		++ChildrenOf[Parent];
	}
	EXPECT_EQ(OstrelBones::Parents[0], -1);
	// Two legs, the spine and two shoulders.
	EXPECT_EQ(ChildrenOf[int32(EOstrelBones::Hips)], 5);
	// That one child is Neck.
	EXPECT_EQ(ChildrenOf[int32(EOstrelBones::Spine3)], 1) << "no arm hangs off the spine";
	// The thumb and four "InHand" bones.
	EXPECT_EQ(ChildrenOf[int32(EOstrelBones::RightHand)], 5);
	EXPECT_EQ(ChildrenOf[int32(EOstrelBones::LeftHand)], 5);
}

TEST(Reflection, CreateSourceIsAStaticBlueprintNodeWithItsMetadata)
{
	const UFunction* Function = UOstrelLiveLinkBPLibrary::StaticClass()->FindFunctionByName(FName(TEXT("CreateSource")));
	ASSERT_NE(Function, nullptr);
	// A second reflected function added to the library would fail here.
	EXPECT_EQ(UOstrelLiveLinkBPLibrary::StaticClass()->GetOwnFunctions().Num(), 1);
	EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Static));
	EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_BlueprintCallable));
	EXPECT_TRUE(Function->HasAnyFunctionFlags(FUNC_Public));
	// A pure node would have no execution pins; this one has a side effect, as it creates a
	// source.
	EXPECT_FALSE(Function->HasAnyFunctionFlags(FUNC_BlueprintPure));
	EXPECT_EQ(Str(Function->GetMetaData(TEXT("Category"))), "OstrelLiveLink");
	EXPECT_EQ(Str(Function->GetMetaData(TEXT("DisplayName"))), "Create Ostrel Live Link Source at runtime");
	EXPECT_EQ(Str(Function->GetMetaData(TEXT("Keywords"))), "create OstrelLiveLink souce live link");
	EXPECT_EQ(Str(Function->GetMetaData(TEXT("ToolTip"))),
		"ConnectionString is like: \"LocalEndpoint, IsUDP, RemoteEndpoint\"\neg: \"127.0.0.1:7002, 0, 127.0.0.1:7001\"");

	const TArray<UProperty*>& Parameters = Function->GetOwnProperties();
	// Must hold before the two parameters are read by index.
	ASSERT_EQ(Parameters.Num(), 2);
	EXPECT_EQ(Function->GetReturnProperty(), nullptr);
	EXPECT_EQ(Str(Parameters[0]->GetName()), "ConnectionString");
	EXPECT_EQ(Parameters[0]->GetClass(), UStrProperty::StaticClass());
	EXPECT_TRUE(Parameters[0]->HasAllPropertyFlags(CPF_Parm | CPF_ConstParm | CPF_ReferenceParm));
	// A reference parameter may be taken for an output. Being const, the string must stay an
	// input, unlike Handle, which carries the out flag.
	EXPECT_FALSE(Parameters[0]->HasAnyPropertyFlags(CPF_OutParm)) << "an input pin";
	EXPECT_EQ(Str(Parameters[1]->GetName()), "Handle");
	// An assertion and not an expectation, because the cast below is valid for a structure
	// property alone.
	ASSERT_EQ(Parameters[1]->GetClass(), UStructProperty::StaticClass());
	EXPECT_EQ(static_cast<UStructProperty*>(Parameters[1])->Struct, TBaseStructure<FLiveLinkSourceHandle>::Get());
	EXPECT_TRUE(Parameters[1]->HasAllPropertyFlags(CPF_Parm | CPF_OutParm));
}

TEST(Reflection, NetworkClassesAreTransientNonBlueprintableMorvaneClasses)
{
	// The base class and both protocol classes must meet the same expectations, so Name is added
	// to the messages to tell which one failed.
	for (UClass* Class : {UMorvaneNetwork::StaticClass(), UMorvaneNetworkUDP::StaticClass(), UMorvaneNetworkTCP::StaticClass()})
	{
		const std::string Name = Str(Class->GetName());
		EXPECT_TRUE(Class->HasAllClassFlags(CLASS_Transient | CLASS_Native)) << Name;
		// The base class is included: it too must be registered as a concrete class.
		EXPECT_FALSE(Class->HasAnyClassFlags(CLASS_Abstract)) << Name;
		EXPECT_EQ(Str(Class->GetMetaData(TEXT("ClassGroupNames"))), "Morvane") << Name;
		EXPECT_EQ(Str(Class->GetMetaData(TEXT("IsBlueprintBase"))), "false") << Name;
		EXPECT_EQ(Str(Class->GetMetaData(TEXT("IncludePath"))), "MorvaneNetwork.h") << Name;
		EXPECT_EQ(Str(Class->GetMetaData(TEXT("ModuleRelativePath"))), "Private/MorvaneNetwork.h") << Name;
		EXPECT_FALSE(Class->HasMetaData(TEXT("BlueprintType"))) << Name;
		// Members and methods of these classes are not reflected, so neither Blueprint nor the
		// editor can reach them by name.
		EXPECT_TRUE(Class->GetOwnProperties().Num() == 0) << Name;
		EXPECT_TRUE(Class->GetOwnFunctions().Num() == 0) << Name;
	}
}

TEST(Reflection, PacketHeaderListsItsTwelveFieldsInWireOrder)
{
	const UScriptStruct* Header = FMVPacketHeader::StaticStruct();
	EXPECT_EQ(Str(Header->GetName()), "MVPacketHeader");
	EXPECT_EQ(Header->GetSuperStruct(), nullptr);
	EXPECT_EQ(Str(Header->GetMetaData(TEXT("ModuleRelativePath"))), "Private/PacketParser.h");
	// Both name and property class count, so swapping two fields or changing a width fails.
	// AvatarName is a name property and not an array of characters, so the structure cannot simply
	// be a byte image of a packet.
	const std::pair<const char*, UClass*> Fields[] = {
		{"HeaderBegin", UUInt16Property::StaticClass()},
		{"DataVersion", UUInt32Property::StaticClass()},
		{"DataCount", UUInt16Property::StaticClass()},
		{"WithDisplacement", UByteProperty::StaticClass()},
		{"WithReference", UByteProperty::StaticClass()},
		{"AvatarID", UUInt32Property::StaticClass()},
		{"AvatarName", UNameProperty::StaticClass()},
		{"Sequence", UUInt32Property::StaticClass()},
		{"Reserve", UUInt32Property::StaticClass()},
		{"Reserve1", UUInt32Property::StaticClass()},
		{"Reserve2", UUInt32Property::StaticClass()},
		{"HeaderEnd", UUInt16Property::StaticClass()},
	};
	const TArray<UProperty*>& Properties = Header->GetOwnProperties();
	// Guards the loop, which indexes twelve properties and would otherwise run past a shorter
	// list.
	ASSERT_EQ(Properties.Num(), 12);
	for (int32 Index = 0; Index < 12; ++Index)
	{
		EXPECT_EQ(Str(Properties[Index]->GetName()), Fields[Index].first);
		EXPECT_EQ(Properties[Index]->GetClass(), Fields[Index].second) << Fields[Index].first;
		// The fields are reflected but neither editable nor visible to Blueprint.
		EXPECT_FALSE(Properties[Index]->HasAnyPropertyFlags(CPF_Edit | CPF_BlueprintVisible)) << Fields[Index].first;
	}
}
