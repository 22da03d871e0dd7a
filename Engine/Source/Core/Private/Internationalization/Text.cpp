/*
 * Implements text values as handles onto a reference-counted data block. Each factory fills in a
 * fresh block while it can still be changed and then wraps it as const, so copies of a text can
 * share it across threads without a lock. Queries read the block directly.
 */
#include "Internationalization/Text.h"
#include "UObject/NameTypes.h"
#include "Misc/StringFormatArg.h"

namespace
{
	// Lets GetNamespace and GetKey return a reference that outlives the call when the text is not
	// localized.
	const FString EmptyString;
}

FText::FText() : Data(MakeShared<const FData, ESPMode::ThreadSafe>())
{
}

FText::FText(TSharedRef<const FData, ESPMode::ThreadSafe> InData) : Data(MoveTemp(InData))
{
}

FText FText::FromString(const FString& String)
{
	auto NewData = MakeShared<FData, ESPMode::ThreadSafe>();
	NewData->Source = String;
	return FText(NewData);
}

FText FText::FromString(FString&& String)
{
	auto NewData = MakeShared<FData, ESPMode::ThreadSafe>();
	NewData->Source = MoveTemp(String);
	return FText(NewData);
}

FText FText::AsCultureInvariant(const FString& String)
{
	auto NewData = MakeShared<FData, ESPMode::ThreadSafe>();
	NewData->Source = String;
	NewData->bCultureInvariant = true;
	return FText(NewData);
}

FText FText::FromName(const FName& Name)
{
	return FromString(Name.ToString());
}

const FText& FText::GetEmpty()
{
	static const FText Empty;
	return Empty;
}

FText FText::AsLocalizable(const TCHAR* Namespace, const TCHAR* Key, const TCHAR* SourceString)
{
	auto NewData = MakeShared<FData, ESPMode::ThreadSafe>();
	NewData->Namespace = Namespace;
	NewData->Key = Key;
	NewData->Source = SourceString;
	NewData->bLocalized = true;
	return FText(NewData);
}

// Works on plain strings, so the result keeps neither the pattern's namespace and key nor its
// culture-invariant flag.
FText FText::Format(const FText& Pattern, const TArray<FText>& Arguments)
{
	FStringFormatOrderedArguments Ordered;
	for (const FText& Argument : Arguments)
	{
		Ordered.Add(FStringFormatArg(Argument.ToString()));
	}
	return FromString(FString::Format(*Pattern.ToString(), Ordered));
}

const FString& FText::ToString() const
{
	return Data->Source;
}

bool FText::IsEmpty() const
{
	return Data->Source.IsEmpty();
}

bool FText::IsCultureInvariant() const
{
	return Data->bCultureInvariant;
}

// Compares only the source strings, so two texts with different keys but the same source are
// equal.
bool FText::EqualTo(const FText& Other) const
{
	return Data->Source.Equals(Other.Data->Source);
}

const FString& FText::GetNamespace() const
{
	return Data->bLocalized ? Data->Namespace : EmptyString;
}

const FString& FText::GetKey() const
{
	return Data->bLocalized ? Data->Key : EmptyString;
}

bool FText::IsLocalized() const
{
	return Data->bLocalized;
}
