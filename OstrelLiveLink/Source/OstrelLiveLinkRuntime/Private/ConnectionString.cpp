/*
 * Cuts the string at its first two commas, then makes the source only once both endpoint texts
 * have parsed.
 */
#include "ConnectionString.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "OstrelLiveLinkSource.h"

TSharedPtr<FOstrelLiveLinkSource> ParseConnectionString(const FString& ConnectionString)
{
	int32 FirstComma = INDEX_NONE;
	if (!ConnectionString.FindChar(TEXT(','), FirstComma))
	{
		return nullptr;
	}
	const int32 SecondComma = ConnectionString.Find(TEXT(","), ESearchCase::CaseSensitive, ESearchDir::FromStart, FirstComma + 1);
	if (SecondComma == INDEX_NONE)
	{
		return nullptr;
	}
	const FString LocalText = ConnectionString.Left(FirstComma).TrimStartAndEnd();
	// For "a:1,true,b:2" the commas are at 3 and 8, so this takes the 4 characters from index 4.
	const FString FlagText = ConnectionString.Mid(FirstComma + 1, SecondComma - FirstComma - 1).TrimStartAndEnd();
	const FString RemoteText = ConnectionString.RightChop(SecondComma + 1).TrimStartAndEnd();

	// Whatever the text, this yields a value, so unlike the endpoints the flag cannot reject the
	// string.
	const bool bIsUDP = FlagText.ToBool();
	FIPv4Endpoint LocalEndpoint;
	if (!FIPv4Endpoint::Parse(LocalText, LocalEndpoint))
	{
		return nullptr;
	}
	FIPv4Endpoint RemoteEndpoint;
	if (!FIPv4Endpoint::Parse(RemoteText, RemoteEndpoint))
	{
		return nullptr;
	}
	return MakeShared<FOstrelLiveLinkSource>(LocalEndpoint, bIsUDP, RemoteEndpoint);
}
