// The header tool's declaration grammar: the reflected enumerations, structures and classes of one header.
#pragma once

#include "SpecifierReader.h"
#include "TokenStream.h"

#include <set>
#include <string>

namespace OstrelHeaderTool
{
	struct FBodyState;

	/** Walks one header's tokens and builds its model; fails on the first construct it cannot take. */
	class FDeclarationParser
	{
	public:
		explicit FDeclarationParser(FTokenStream& InStream) : Stream(InStream) {}

		/**
		 * Reads the whole header: code outside reflected types is only scanned for balance and preprocessor lines; each
		 * UENUM, USTRUCT or UCLASS at global scope starts a declaration added to Out.
		 */
		void Run(FHeaderModel& Out);

	private:
		/** The specifier list after a type marker and the doc comment above the marker, as metadata. */
		FMetaData ReadTypeSpecifiers(const FToken& Marker, ESpecifierSite Site);

		/** "UENUM(Specifiers) enum [class] Name [: SizedInteger] { Enumerator, ... };" after Marker. */
		void ParseEnum(const FToken& Marker);
		/** "Name [= Value] [UMETA(Key=Value, ...)]" up to the ',' or '}' that ends it. */
		void ParseEnumerator(FEnumModel& Enum, const std::string& Owner, std::set<std::string>& Names);

		/** "USTRUCT(Specifiers) struct|class FName [: [public] FBase] { Body };" after Marker. */
		void ParseStruct(const FToken& Marker);
		/** "UCLASS(Specifiers) class [EXPORT_API] UName : public UBase { Body };" after Marker. */
		void ParseClass(const FToken& Marker);
		/** "[EXPORT_API] Name [final]" after "class" or "struct". */
		std::string ParseTypeName(const std::string& What);
		/** ": [public] Base" before the body; bRequired when there must be one, bDefaultPublic for structures. */
		std::string ParseBase(const std::string& Owner, bool bRequired, bool bDefaultPublic);

		/** "{ Body };" of the structure or class that Marker opened, which must hold a body macro. */
		void ParseTypeBody(FBodyState& State, const FToken& Marker);
		/**
		 * The body after its '{' up to and including the '}': access labels, exactly one body macro, UPROPERTY and
		 * UFUNCTION members; other code is stepped over, noting "Name_Implementation(" and "AddReferencedObjects(".
		 */
		void ParseBody(FBodyState& State, int OpenLine);
		/** "GENERATED_BODY()", "GENERATED_UCLASS_BODY()" or "GENERATED_USTRUCT_BODY()" at Token. */
		void ParseBodyMacro(FBodyState& State, const FToken& Token);
		/** Fails if a member marker stands inside an '#if' block. */
		void CheckMemberMarker(const FBodyState& State, const FToken& Marker);

		FTokenStream& Stream;
		FHeaderModel* Model = nullptr;
	};
} // namespace OstrelHeaderTool
