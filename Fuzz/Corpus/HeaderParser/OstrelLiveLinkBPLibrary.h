#pragma once

#include "CoreMinimal.h"
#include "ILiveLinkSource.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "OstrelLiveLinkBPLibrary.generated.h"

/** Blueprint access to the plug-in: creating a source at run time from a connection string. */
UCLASS()
class OSTRELLIVELINKRUNTIME_API UOstrelLiveLinkBPLibrary : public UBlueprintFunctionLibrary
{
	GENERATED_BODY()

public:
	/**
	 * ConnectionString is like: "LocalEndpoint, IsUDP, RemoteEndpoint"
	 * eg: "127.0.0.1:7002, 0, 127.0.0.1:7001"
	 */
	UFUNCTION(BlueprintCallable, Category = "OstrelLiveLink", meta = (DisplayName = "Create Ostrel Live Link Source at runtime", Keywords = "create OstrelLiveLink souce live link"))
	static void CreateSource(const FString& ConnectionString, FLiveLinkSourceHandle& Handle);
};
