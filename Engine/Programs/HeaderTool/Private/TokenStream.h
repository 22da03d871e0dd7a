// The header tool's view of one header's tokens: reading them in order, the preprocessor state, and stepping over
// code that is not reflected.
#pragma once

#include "HeaderTokenizer.h"
#include "ReflectionModel.h"

#include <string>
#include <vector>

namespace OstrelHeaderTool
{
	/** Whether Word is one of List. */
	template <size_t N>
	bool IsOneOf(const std::string& Word, const char* const (&List)[N])
	{
		for (const char* Candidate : List)
		{
			if (Word == Candidate)
			{
				return true;
			}
		}
		return false;
	}

	bool EqualsIgnoreCase(const std::string& A, const char* B);
	/** "UObject" for 'U', "FVector" for 'F': the prefix letter followed by a capital. */
	bool StartsWithPrefixLetter(const std::string& Name, char Prefix);
	bool EndsWith(const std::string& Text, const std::string& Suffix);

	/** UCLASS, USTRUCT, UENUM: the markers that open a reflected type. */
	bool IsTypeMarker(const std::string& Word);
	/** Any reflection marker, including those the tool refuses. */
	bool IsAnyMarker(const std::string& Word);

	/**
	 * The tokens of one header with a cursor, the comments they point at, and what the preprocessor lines seen so far
	 * mean for reflection (open '#if' blocks, the generated include). Every failure throws FParseFailure.
	 */
	class FTokenStream
	{
	public:
		/** Path names the header in errors; its stem gives the expected "<Stem>.generated.h" include. */
		FTokenStream(std::vector<FToken>&& InTokens, std::vector<FComment>&& InComments, const std::string& Path);

		/** The token Offset places ahead; the End token past the end. */
		const FToken& Peek(size_t Offset = 0) const;
		/** Returns the current token and moves past it (never past End). */
		const FToken& Next();
		bool AtEnd() const { return Peek().Kind == ETokenKind::End; }

		static bool IsSymbol(const FToken& Token, const char* Symbol)
		{
			return Token.Kind == ETokenKind::Symbol && Token.Text == Symbol;
		}
		static bool IsWord(const FToken& Token, const char* Word)
		{
			return Token.Kind == ETokenKind::Identifier && Token.Text == Word;
		}
		/** The token as an error message quotes it. */
		static std::string Describe(const FToken& Token);

		[[noreturn]] void Fail(int Line, const std::string& Message) const;
		/** Reads the symbol, or fails with "expected '<Symbol>' <Where>, found ...". */
		const FToken& ExpectSymbol(const char* Symbol, const std::string& Where);
		/** Reads an identifier that is not a reflection marker, or fails naming What was expected. */
		const FToken& ExpectIdentifier(const std::string& What);

		/** Notes what a directive means for reflection: '#if' nesting and the place of the generated include. */
		void HandleDirective(const FToken& Token);
		/** Whether the cursor is inside an '#if'/'#ifdef' block ('#ifndef' guards do not count). */
		bool IsInConditional() const;
		/** Fails unless a reflected type may start at Marker: outside '#if' blocks, after the generated include. */
		void BeginReflectedDeclaration(const FToken& Marker);
		/** Fails with the reason a marker cannot stand where Token is; Owner names the enclosing type, or is empty. */
		[[noreturn]] void FailMisplacedMarker(const FToken& Token, const std::string& Owner) const;

		/** Skips a balanced (), [] or {} group whose opening token Open was just read; markers inside are errors. */
		void SkipGroup(const FToken& Open, const std::string& Owner);
		/** Skips "= initialiser;" after a member's name, up to and including the ';'. */
		void SkipInitializer(const std::string& Owner, int Line);

		/** Adds "Comment" and, unless already set, "ToolTip" from the doc comment above Token (keys after Prefix). */
		void AddCommentMetaData(FMetaData& MetaData, const FToken& Token,
		                        const std::string& Prefix = std::string()) const;

	private:
		std::vector<FToken> Tokens;
		std::vector<FComment> Comments;
		std::string GeneratedInclude;
		size_t Cursor = 0;
		/** One entry per open '#if'-like directive: true when it makes the code inside conditional. */
		std::vector<bool> Conditionals;
		bool bSawGeneratedInclude = false;
	};
} // namespace OstrelHeaderTool
