/*
 * Defines the one shared name under which clients are registered and found.
 */
#include "ILiveLinkClient.h"

FName ILiveLinkClient::ModularFeatureName(TEXT("ModularFeature_LiveLinkClient"));
