#pragma once

#include "CoreMinimal.h"

class FOstrelLiveLinkSource;

/**
 * A new, not yet started source from "LocalEndpoint, IsUDP, RemoteEndpoint": the text before the first comma, the
 * text between the first two commas, and everything after the second (further commas included), each trimmed.
 * The flag reads as FString::ToBool does. Null when there are fewer than two commas or an endpoint does not parse.
 */
OSTRELLIVELINKRUNTIME_API TSharedPtr<FOstrelLiveLinkSource> ParseConnectionString(const FString& ConnectionString);
