// Stands for the engine's Internationalization/Text.h: display texts, localised or culture-invariant.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"

class FName;

/**
 * A text shown to the user. A localised text carries its namespace, key and source text; the stand-in has no
 * translations, so the display string is always the source text.
 */
class CORE_API FText
{
public:
	FText();

	static FText FromString(const FString& String);
	static FText FromString(FString&& String);
	static FText AsCultureInvariant(const FString& String);
	static FText FromName(const FName& Name);
	static const FText& GetEmpty();
	/** The text that LOCTEXT and NSLOCTEXT make. */
	static FText AsLocalizable(const TCHAR* Namespace, const TCHAR* Key, const TCHAR* SourceString);
	/** Replaces "{0}", "{1}", ... in Pattern by the arguments' display strings. */
	static FText Format(const FText& Pattern, const TArray<FText>& Arguments);
	template <typename... ArgTypes>
	static FText Format(const FText& Pattern, const ArgTypes&... Arguments)
	{
		return Format(Pattern, TArray<FText>{Arguments...});
	}

	const FString& ToString() const;
	bool IsEmpty() const;
	bool IsCultureInvariant() const;
	bool EqualTo(const FText& Other) const;

	/** Namespace and key of a localised text; empty for others. */
	const FString& GetNamespace() const;
	const FString& GetKey() const;
	bool IsLocalized() const;

private:
	struct FData
	{
		FString Namespace;
		FString Key;
		FString Source;
		bool bLocalized = false;
		bool bCultureInvariant = false;
	};
	explicit FText(TSharedRef<const FData, ESPMode::ThreadSafe> InData);
	TSharedRef<const FData, ESPMode::ThreadSafe> Data;
};

/** Read access to a text's origin, as the engine's FTextInspector gives. */
struct CORE_API FTextInspector
{
	static FString GetNamespace(const FText& Text) { return Text.GetNamespace(); }
	static FString GetKey(const FText& Text) { return Text.GetKey(); }
	static const FString* GetSourceString(const FText& Text) { return &Text.ToString(); }
};

#define NSLOCTEXT(InNamespace, InKey, InTextLiteral) FText::AsLocalizable(TEXT(InNamespace), TEXT(InKey), TEXT(InTextLiteral))
#define LOCTEXT(InKey, InTextLiteral) FText::AsLocalizable(TEXT(LOCTEXT_NAMESPACE), TEXT(InKey), TEXT(InTextLiteral))
#define INVTEXT(InTextLiteral) FText::AsCultureInvariant(TEXT(InTextLiteral))
