/*
 * Turns the parenthesised list after a reflection marker into flags, metadata and a set of names,
 * driven by one static table of rules. Read finds the rule for each name, checks where it may
 * stand, whether it repeats and whether a value is present, and only then consumes the value
 * through ReadMetaList or ReadValueOrList. Both of those rest on ReadValue. They share the
 * stream's cursor, so each must stop right after what it read for the caller's test for ',' or ')'
 * to work. The first error ends the reading, because Fail throws.
 */
#include "SpecifierReader.h"

namespace OstrelHeaderTool
{
	namespace
	{
		/** What a specifier takes after its name. */
		enum class ESpecifierValue
		{
			/** Nothing: "Transient". */
			None,
			/** One value: "Category = "Remap"". */
			Single,
			/** One value or a parenthesised list: "ClassGroup = Morvane", "ClassGroup = (A, B)". */
			SingleOrList,
			/** A metadata list: "meta = (DisplayName = "...", Keywords = "...")". */
			MetaList,
		};

		/** One specifier the tool understands. */
		struct FSpecifierRule
		{
			// Matched without regard to case, but this spelling is the one stored in
			// FSpecifiers::Names, so later checks can compare exactly.
			const char* Name;
			/** ESpecifierSite bits of the markers it may follow. */
			unsigned Sites;
			// Decides both whether '=' is required or refused and which reader consumes what
			// follows it.
			ESpecifierValue Value;
			/** Flags the reflected item gets. */
			std::vector<std::string> Flags;
			/** Metadata the reflected item gets. */
			FMetaData MetaData;
			/** The metadata key that receives the specifier's value, or null. */
			const char* ValueKey;
		};

		constexpr unsigned ClassSite = unsigned(ESpecifierSite::Class);
		constexpr unsigned EnumSite = unsigned(ESpecifierSite::Enum);
		constexpr unsigned FunctionSite = unsigned(ESpecifierSite::Function);
		constexpr unsigned ParameterSite = unsigned(ESpecifierSite::Parameter);
		// Has every bit set, so a site added to ESpecifierSite later is covered without a change
		// here.
		constexpr unsigned AnySite = ~0u;

		/** Exactly the specifiers the plug-in's headers use; anything else stops the build. */
		const std::vector<FSpecifierRule>& Rules()
		{
			// A Single or SingleOrList row must name a ValueKey, because Read uses it as a map key
			// without testing it. The "meta" row can leave it null, since its keys come from the
			// list itself.
			static const std::vector<FSpecifierRule> Table = {
			    {"Blueprintable",
			     ClassSite,
			     ESpecifierValue::None,
			     {},
			     {{"IsBlueprintBase", "true"}, {"BlueprintType", "true"}},
			     nullptr},
			    {"NotBlueprintable", ClassSite, ESpecifierValue::None, {}, {{"IsBlueprintBase", "false"}}, nullptr},
			    {"Transient", ClassSite, ESpecifierValue::None, {"CLASS_Transient"}, {}, nullptr},
			    {"ClassGroup", ClassSite, ESpecifierValue::SingleOrList, {}, {}, "ClassGroupNames"},
			    {"BlueprintType", EnumSite, ESpecifierValue::None, {}, {{"BlueprintType", "true"}}, nullptr},
			    {"BlueprintCallable", FunctionSite, ESpecifierValue::None, {"FUNC_BlueprintCallable"}, {}, nullptr},
			    {"BlueprintNativeEvent",
			     FunctionSite,
			     ESpecifierValue::None,
			     {"FUNC_Event", "FUNC_BlueprintEvent"},
			     {},
			     nullptr},
			    {"Category", FunctionSite, ESpecifierValue::Single, {}, {}, "Category"},
			    // Only checked: the parameter must be a non-const reference, which already makes it an output.
			    {"ref", ParameterSite, ESpecifierValue::None, {}, {}, nullptr},
			    {"meta", AnySite, ESpecifierValue::MetaList, {}, {}, nullptr},
			};
			return Table;
		}

		// The returned pointer stays valid for the rest of the program, because it points into the
		// static table. An unknown name gives null, which Read reports.
		const FSpecifierRule* FindRule(const std::string& Name)
		{
			for (const FSpecifierRule& Rule : Rules())
			{
				if (EqualsIgnoreCase(Name, Rule.Name))
				{
					return &Rule;
				}
			}
			return nullptr;
		}

		/** "class" for UCLASS: how errors name the kind of specifier a marker takes. */
		const char* SiteNoun(ESpecifierSite Site)
		{
			// There is no default case, so compilers that check enum switches can point out a new
			// site without a noun. The return after the switch covers values outside the
			// enumeration.
			switch (Site)
			{
				case ESpecifierSite::Class:
					return "class";
				case ESpecifierSite::Struct:
					return "structure";
				case ESpecifierSite::Enum:
					return "enumeration";
				case ESpecifierSite::Property:
					return "property";
				case ESpecifierSite::Function:
					return "function";
				case ESpecifierSite::Parameter:
					return "parameter";
			}
			return "reflection";
		}
	} // namespace

	FSpecifiers FSpecifierReader::Read(const FToken& Marker, ESpecifierSite Site)
	{
		FSpecifiers Result;
		Stream.ExpectSymbol("(", "after " + Marker.Text);
		while (!FTokenStream::IsSymbol(Stream.Peek(), ")"))
		{
			// This reference outlives the Next() below: the stream only moves its cursor and
			// leaves its token vector unchanged. The end of the file is not an identifier, so an
			// unclosed list fails here instead of looping.
			const FToken& Key = Stream.Peek();
			if (Key.Kind != ETokenKind::Identifier)
			{
				Stream.Fail(Key.Line,
				            "expected a specifier in " + Marker.Text + "(...), found " + FTokenStream::Describe(Key));
			}
			Stream.Next();
			const FSpecifierRule* Rule = FindRule(Key.Text);
			if (Rule == nullptr)
			{
				// Fail does not return, so Rule can be used without a further null test below.
				Stream.Fail(Key.Line, std::string("unknown ") + SiteNoun(Site) + " specifier '" + Key.Text + "' in " +
				                          Marker.Text + "(...)");
			}
			if ((Rule->Sites & unsigned(Site)) == 0)
			{
				Stream.Fail(Key.Line, "specifier '" + Key.Text + "' cannot be used in " + Marker.Text + "(...)");
			}
			// The rule's spelling goes into the set, so "transient, Transient" counts as a repeat.
			// Metadata lists are exempt and may occur several times; they are not recorded in
			// Names either.
			if (Rule->Value != ESpecifierValue::MetaList && !Result.Names.insert(Rule->Name).second)
			{
				Stream.Fail(Key.Line, "specifier '" + Key.Text + "' is given twice in " + Marker.Text + "(...)");
			}
			const bool bHasValue = FTokenStream::IsSymbol(Stream.Peek(), "=");
			if (Rule->Value == ESpecifierValue::None && bHasValue)
			{
				Stream.Fail(Key.Line, "specifier '" + Key.Text + "' of " + Marker.Text + " takes no value");
			}
			if (Rule->Value != ESpecifierValue::None && !bHasValue)
			{
				Stream.Fail(Key.Line, "specifier '" + Key.Text + "' of " + Marker.Text + " needs a value ('" +
				                          Key.Text + "=...')");
			}
			if (bHasValue)
			{
				Stream.Next();
			}
			if (Rule->Value == ESpecifierValue::MetaList)
			{
				for (const auto& Pair : ReadMetaList(Marker.Text))
				{
					// Assignment lets the last writer win, both between repeated metadata lists
					// and between a list and the metadata that a later specifier's rule sets.
					Result.MetaData[Pair.first] = Pair.second;
				}
			}
			else if (Rule->Value == ESpecifierValue::Single && FTokenStream::IsSymbol(Stream.Peek(), "("))
			{
				// Refused before reading because ReadValue would accept the parentheses as part of
				// a value: "(A, B)" would come back as the text "(A,B)".
				Stream.Fail(Key.Line, "specifier '" + Key.Text + "' of " + Marker.Text + " needs a single value ('" +
				                          Key.Text + "=...')");
			}
			else if (Rule->Value != ESpecifierValue::None)
			{
				Result.MetaData[Rule->ValueKey] = ReadValueOrList(Key.Text, Marker.Text);
			}
			Result.Flags.insert(Result.Flags.end(), Rule->Flags.begin(), Rule->Flags.end());
			for (const auto& Pair : Rule->MetaData)
			{
				Result.MetaData[Pair.first] = Pair.second;
			}

			// A comma may also stand last: in "(Transient,)" it is consumed, then the loop
			// condition sees ')' and ends.
			if (FTokenStream::IsSymbol(Stream.Peek(), ","))
			{
				Stream.Next();
			}
			else if (!FTokenStream::IsSymbol(Stream.Peek(), ")"))
			{
				Stream.Fail(Stream.Peek().Line, "expected ',' or ')' in " + Marker.Text + "(...), found " +
				                                    FTokenStream::Describe(Stream.Peek()));
			}
		}
		Stream.Next();
		return Result;
	}

	// Pairs are returned in source order with duplicate keys kept, so the caller decides which one
	// counts; Read keeps the last.
	std::vector<std::pair<std::string, std::string>> FSpecifierReader::ReadMetaList(const std::string& Marker)
	{
		std::vector<std::pair<std::string, std::string>> Result;
		Stream.ExpectSymbol("(", "to open the metadata of " + Marker);
		while (!FTokenStream::IsSymbol(Stream.Peek(), ")"))
		{
			const FToken& Key = Stream.Peek();
			if (Key.Kind != ETokenKind::Identifier && Key.Kind != ETokenKind::String)
			{
				Stream.Fail(Key.Line,
				            "expected a metadata key in " + Marker + "(...), found " + FTokenStream::Describe(Key));
			}
			Stream.Next();
			// A quoted key uses the literal's contents, an identifier its text.
			const std::string KeyText = Key.Kind == ETokenKind::String ? Key.Value : Key.Text;
			// Stays empty for a key without '=', so a bare key is still recorded.
			std::string Value;
			if (FTokenStream::IsSymbol(Stream.Peek(), "="))
			{
				Stream.Next();
				Value = ReadValue(KeyText, Marker);
			}
			Result.emplace_back(KeyText, Value);
			if (FTokenStream::IsSymbol(Stream.Peek(), ","))
			{
				Stream.Next();
			}
			else if (!FTokenStream::IsSymbol(Stream.Peek(), ")"))
			{
				Stream.Fail(Stream.Peek().Line, "expected ',' or ')' in the metadata of " + Marker + "(...), found " +
				                                    FTokenStream::Describe(Stream.Peek()));
			}
		}
		Stream.Next();
		return Result;
	}

	// For "(A, B)" ReadValue stops at the ',' and then at the ')', and the pieces become "A B".
	// "()" gives an empty string, while "(,A)" fails in ReadValue for want of a value.
	std::string FSpecifierReader::ReadValueOrList(const std::string& Key, const std::string& Marker)
	{
		if (!FTokenStream::IsSymbol(Stream.Peek(), "("))
		{
			return ReadValue(Key, Marker);
		}
		Stream.Next();
		std::string Joined;
		while (!FTokenStream::IsSymbol(Stream.Peek(), ")"))
		{
			Joined += (Joined.empty() ? "" : " ") + ReadValue(Key, Marker);
			if (FTokenStream::IsSymbol(Stream.Peek(), ","))
			{
				Stream.Next();
			}
		}
		Stream.Next();
		return Joined;
	}

	std::string FSpecifierReader::ReadValue(const std::string& Key, const std::string& Marker)
	{
		// Kept for its line number, so a missing value is reported where it should have begun.
		const FToken& First = Stream.Peek();
		// A leading string literal is the whole value and returns at once, so an empty literal is
		// accepted and never reaches the missing-value check below.
		if (First.Kind == ETokenKind::String)
		{
			Stream.Next();
			return First.Value;
		}
		std::string Value;
		int Depth = 0;
		bool bPreviousWord = false;
		while (true)
		{
			const FToken& Token = Stream.Peek();
			if (Token.Kind == ETokenKind::End || Token.Kind == ETokenKind::Directive)
			{
				Stream.Fail(Token.Line, "unterminated " + Marker + "(...)");
			}
			// The separator is left unread for the caller. Testing Depth before it changes keeps
			// nested commas and brackets in the value: "F(A, B)" yields "F(A,B)" and ends at the
			// next ',' or ')' outside it.
			if (Depth == 0 && (FTokenStream::IsSymbol(Token, ",") || FTokenStream::IsSymbol(Token, ")")))
			{
				break;
			}
			if (FTokenStream::IsSymbol(Token, "("))
			{
				++Depth;
			}
			else if (FTokenStream::IsSymbol(Token, ")"))
			{
				--Depth;
			}
			// Words next to each other keep the space between them; symbols join what they touch.
			const bool bWord = Token.Kind == ETokenKind::Identifier || Token.Kind == ETokenKind::Number;
			// Without the space, "const int" would become "constint".
			if (bWord && bPreviousWord)
			{
				Value += ' ';
			}
			Value += Token.Kind == ETokenKind::String ? Token.Value : Token.Text;
			bPreviousWord = bWord;
			Stream.Next();
		}
		if (Value.empty())
		{
			Stream.Fail(First.Line, "missing value for '" + Key + "' in " + Marker + "(...)");
		}
		return Value;
	}
} // namespace OstrelHeaderTool
