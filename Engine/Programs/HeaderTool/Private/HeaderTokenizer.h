// The header tool's tokenizer: header text as tokens, with the doc comments that describe them.
#pragma once

#include <string>
#include <vector>

namespace OstrelHeaderTool
{
	enum class ETokenKind
	{
		Identifier,
		Number,
		String,
		Char,
		Symbol,
		Directive,
		End,
	};

	struct FToken
	{
		ETokenKind Kind = ETokenKind::End;
		/** As written; for strings the decoded value is in Value. */
		std::string Text;
		std::string Value;
		int Line = 0;
		/** The comment block directly above the token, or -1. */
		int CommentIndex = -1;
	};

	struct FComment
	{
		/** The comment as written, with the indentation of its first line taken off the following lines. */
		std::string Raw;
		/** The text without comment markers and leading '*', lines trimmed and joined by "\n". */
		std::string ToolTip;
		bool bLineComment = false;
		int FirstLine = 0;
		int LastLine = 0;
	};

	/** Thrown inside the parser only; ParseHeader turns it into the result's error. */
	struct FParseFailure
	{
		int Line;
		std::string Message;
	};

	/** Leading and trailing whitespace taken off. */
	std::string Trim(const std::string& Text);

	/**
	 * Splits a whole header into tokens, ending with one End token. A preprocessor line becomes one Directive token;
	 * a comment on a line of its own (or a run of line comments) is kept in OutComments and attached to the token
	 * that follows it, while comments trailing a token on its line are dropped. Throws FParseFailure on an
	 * unterminated comment or literal.
	 */
	void TokenizeHeader(const std::string& Text, std::vector<FToken>& OutTokens, std::vector<FComment>& OutComments);
} // namespace OstrelHeaderTool
