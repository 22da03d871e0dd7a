/*
 * Builds the module's reflected types through one static list of callbacks, each returning the
 * structure or class it stands for. Base types come before the types derived from them, for
 * example the basic role before the animation role. The animation role's entry also attaches
 * metadata before handing its class on. A new reflected type of this module needs its own entry
 * here to share the early registration.
 */
#include "ILiveLinkSource.h"
#include "LiveLinkRole.h"
#include "LiveLinkSourceFactory.h"
#include "LiveLinkTypes.h"
#include "Roles/LiveLinkAnimationRole.h"
#include "Roles/LiveLinkAnimationTypes.h"
#include "Roles/LiveLinkBasicRole.h"
#include "UObject/GeneratedCppIncludes.h"

namespace
{
	// Registered while the library loads, on the loading thread, so that sources pushing from their own threads
	// never register a type concurrently with the game thread.
	FRegisterCompiledInTypes GLiveLinkInterfaceTypes({
		[]() -> UField* { return FLiveLinkSubjectName::StaticStruct(); },
		[]() -> UField* { return FLiveLinkSubjectKey::StaticStruct(); },
		[]() -> UField* { return FLiveLinkBaseStaticData::StaticStruct(); },
		[]() -> UField* { return FLiveLinkBaseFrameData::StaticStruct(); },
		[]() -> UField* { return FLiveLinkBaseBlueprintData::StaticStruct(); },
		[]() -> UField* { return FLiveLinkSkeletonStaticData::StaticStruct(); },
		[]() -> UField* { return FLiveLinkAnimationFrameData::StaticStruct(); },
		[]() -> UField* { return FLiveLinkSourceHandle::StaticStruct(); },
		[]() -> UField* { return ULiveLinkRole::StaticClass(); },
		[]() -> UField* { return ULiveLinkBasicRole::StaticClass(); },
		[]() -> UField* {
			// The metadata goes onto the class object itself, so whoever looks the class up later
			// finds it there.
			UClass* Class = ULiveLinkAnimationRole::StaticClass();
			Class->SetMetaData(TEXT("DisplayName"), TEXT("Animation Role"));
			Class->SetMetaData(TEXT("BlueprintType"), TEXT("true"));
			return Class;
		},
		[]() -> UField* { return ULiveLinkSourceFactory::StaticClass(); },
	});
}
