// The header tool's specifier lists: what follows a reflection marker, checked and applied through one table of rules.
#pragma once

#include "TokenStream.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace OstrelHeaderTool
{
	/** The markers that take a specifier list, as bits: a rule lists the markers it may follow. */
	enum class ESpecifierSite : unsigned
	{
		Class = 1 << 0,
		Struct = 1 << 1,
		Enum = 1 << 2,
		Property = 1 << 3,
		Function = 1 << 4,
		Parameter = 1 << 5,
	};

	/** What a specifier list set on the item it precedes. */
	struct FSpecifiers
	{
		FMetaData MetaData;
		/** Flag names in the order the specifiers gave them ("CLASS_Transient", "FUNC_BlueprintCallable"). */
		std::vector<std::string> Flags;
		/** The specifiers given, as the rules spell them, for checks that need the declaration that follows. */
		std::set<std::string> Names;
	};

	/** Reads specifier and metadata lists from a token stream. */
	class FSpecifierReader
	{
	public:
		explicit FSpecifierReader(FTokenStream& InStream) : Stream(InStream) {}

		/**
		 * Reads "(Entry, Entry, ...)" after Marker, the '(' next. Each entry is "Name", "Name=Value", "Name=(A, B)" or
		 * "meta=(Key=Value, ...)"; its name is looked up without regard to case in the table of rules, which says
		 * whether it may follow this marker, what value it takes, and the flags and metadata it sets.
		 */
		FSpecifiers Read(const FToken& Marker, ESpecifierSite Site);

		/** Reads "(Key, Key=Value, ...)" of meta=(...) and UMETA(...), the '(' next. Marker names the list in errors.
		 */
		std::vector<std::pair<std::string, std::string>> ReadMetaList(const std::string& Marker);

	private:
		/** A value up to the next ',' or ')' of its level: a string literal's contents, or the tokens joined. */
		std::string ReadValue(const std::string& Key, const std::string& Marker);
		/** "A" or "(A, B)" after "Name=", the list joined by spaces. */
		std::string ReadValueOrList(const std::string& Key, const std::string& Marker);

		FTokenStream& Stream;
	};
} // namespace OstrelHeaderTool
