/*
 * Splits header text into tokens and collects the comments that stand above them. FHeaderTokenizer
 * walks the text once through Pos, and each reader starts at the current character and leaves Pos
 * just after what it took. A comment on its own line waits in PendingComment until Emit hands its
 * index to the next token. Readers that cross a newline must update Line and LineStart themselves,
 * because error lines, comment merging and indentation depend on both. Malformed literals and
 * unclosed comments end the walk with FParseFailure.
 */
#include "HeaderTokenizer.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace OstrelHeaderTool
{
	std::string Trim(const std::string& Text)
	{
		size_t Begin = 0;
		size_t End = Text.size();
		// The cast matters: isspace is undefined for negative values, which a plain char can hold
		// for bytes from 0x80 up.
		while (Begin < End && std::isspace(static_cast<unsigned char>(Text[Begin])))
		{
			++Begin;
		}
		while (End > Begin && std::isspace(static_cast<unsigned char>(Text[End - 1])))
		{
			--End;
		}
		return Text.substr(Begin, End - Begin);
	}

	namespace
	{
		bool IsIdentifierStart(unsigned char C)
		{
			// Bytes from 0x80 up count as letters, so a name with UTF-8 characters stays one
			// token.
			return std::isalpha(C) || C == '_' || C == '$' || C >= 0x80;
		}

		bool IsIdentifierChar(unsigned char C)
		{
			return std::isalnum(C) || C == '_' || C == '$' || C >= 0x80;
		}

		// Splits at '\n' and drops every '\r'. The text after the last newline is kept even when
		// empty, so "a\r\nb\n" gives "a", "b" and "", and the result has at least one line.
		std::vector<std::string> SplitLines(const std::string& Text)
		{
			std::vector<std::string> Lines;
			std::string Current;
			for (char C : Text)
			{
				if (C == '\n')
				{
					Lines.push_back(Current);
					Current.clear();
				}
				else if (C != '\r')
				{
					Current += C;
				}
			}
			Lines.push_back(Current);
			return Lines;
		}

		std::string JoinLines(const std::vector<std::string>& Lines)
		{
			std::string Result;
			for (size_t Index = 0; Index < Lines.size(); ++Index)
			{
				if (Index > 0)
				{
					Result += '\n';
				}
				Result += Lines[Index];
			}
			return Result;
		}

		/** Drops empty lines at both ends and joins the rest. */
		std::string JoinTrimmedBlock(std::vector<std::string> Lines)
		{
			while (!Lines.empty() && Lines.front().empty())
			{
				Lines.erase(Lines.begin());
			}
			while (!Lines.empty() && Lines.back().empty())
			{
				Lines.pop_back();
			}
			return JoinLines(Lines);
		}

		std::string ToolTipFromBlockComment(const std::string& Raw)
		{
			// Raw starts with "/*" and ends with "*/"; any run of '*' next to either marker belongs to the marker.
			size_t Begin = 2;
			size_t End = Raw.size() >= 4 ? Raw.size() - 2 : 2;
			while (Begin < End && Raw[Begin] == '*')
			{
				++Begin;
			}
			while (End > Begin && Raw[End - 1] == '*')
			{
				--End;
			}
			std::vector<std::string> Lines;
			for (const std::string& Line : SplitLines(Raw.substr(Begin, End - Begin)))
			{
				std::string Text = Trim(Line);
				size_t Stars = 0;
				// Leading stars are decoration: " * Speed" is trimmed to "* Speed" and ends as
				// "Speed".
				while (Stars < Text.size() && Text[Stars] == '*')
				{
					++Stars;
				}
				Lines.push_back(Trim(Text.substr(Stars)));
			}
			return JoinTrimmedBlock(Lines);
		}

		std::string ToolTipFromLineComments(const std::string& Raw)
		{
			std::vector<std::string> Lines;
			for (const std::string& Line : SplitLines(Raw))
			{
				std::string Text = Trim(Line);
				size_t Slashes = 0;
				// Any number of slashes is taken off, so "/// Speed" and "// Speed" both give
				// "Speed".
				while (Slashes < Text.size() && Text[Slashes] == '/')
				{
					++Slashes;
				}
				Lines.push_back(Trim(Text.substr(Slashes)));
			}
			return JoinTrimmedBlock(Lines);
		}

		/** Turns header text into tokens, keeping doc comments attached to the token that follows them. */
		class FHeaderTokenizer
		{
		public:
			explicit FHeaderTokenizer(const std::string& InText) : Text(InText) {}

			/** Reads the whole text: comments, directives, words, numbers, literals and symbols, then End. */
			void Run(std::vector<FToken>& OutTokens, std::vector<FComment>& OutComments)
			{
				Tokens = &OutTokens;
				Comments = &OutComments;
				while (Pos < Text.size())
				{
					const unsigned char C = static_cast<unsigned char>(Text[Pos]);
					if (C == '\n')
					{
						++Line;
						++Pos;
						LineStart = Pos;
						bAtLineStart = true;
					}
					else if (C == '\\' && Pos + 1 < Text.size() && (Text[Pos + 1] == '\n' || Text[Pos + 1] == '\r'))
					{
						// Drops only the backslash. The line break stays for the next turns of the
						// loop, so the line is still counted.
						++Pos;
					}
					else if (std::isspace(C) || C == 0)
					{
						++Pos;
					}
					else if (C == '/' && Peek(1) == '/')
					{
						ReadLineComment();
					}
					else if (C == '/' && Peek(1) == '*')
					{
						ReadBlockComment();
					}
					else if (C == '#' && bAtLineStart)
					{
						// Only a '#' with no token before it on its line starts a directive;
						// elsewhere it becomes an ordinary symbol.
						ReadDirective();
					}
					else if (IsIdentifierStart(C))
					{
						ReadIdentifierOrPrefixedLiteral();
					}
					else if (std::isdigit(C) || (C == '.' && std::isdigit(static_cast<unsigned char>(Peek(1)))))
					{
						ReadNumber();
					}
					else if (C == '"')
					{
						const int StartLine = Line;
						const size_t Start = Pos;
						// Read in a statement of its own: the token text needs the Pos that
						// ReadQuoted leaves behind, and C++ does not fix the order in which
						// arguments are evaluated.
						std::string Value = ReadQuoted('"');
						Emit(ETokenKind::String, Text.substr(Start, Pos - Start), StartLine, std::move(Value));
					}
					else if (C == '\'')
					{
						const int StartLine = Line;
						const size_t Start = Pos;
						std::string Value = ReadQuoted('\'');
						Emit(ETokenKind::Char, Text.substr(Start, Pos - Start), StartLine, std::move(Value));
					}
					else if (C == ':' && Peek(1) == ':')
					{
						// "::" is the only symbol of two characters. Others come out one by one,
						// so the end of "TArray<TArray<int32>>" is two ">" tokens and "->" is "-"
						// followed by ">".
						Emit(ETokenKind::Symbol, "::", Line);
						Pos += 2;
					}
					else
					{
						Emit(ETokenKind::Symbol, std::string(1, static_cast<char>(C)), Line);
						++Pos;
					}
				}
				FToken EndToken;
				EndToken.Kind = ETokenKind::End;
				// The End token carries the last line, which gives errors at the end of the text a
				// place to point to. It takes no pending comment.
				EndToken.Line = Line;
				Tokens->push_back(EndToken);
			}

		private:
			// Returns '\0' past the end, so the lookahead tests fail there without a bounds check
			// of their own.
			char Peek(size_t Offset) const { return Pos + Offset < Text.size() ? Text[Pos + Offset] : '\0'; }

			void Emit(ETokenKind Kind, std::string TokenText, int TokenLine, std::string Value = std::string())
			{
				FToken Token;
				Token.Kind = Kind;
				Token.Text = std::move(TokenText);
				Token.Value = std::move(Value);
				Token.Line = TokenLine;
				// A comment is handed to one token only; the reset below keeps later tokens from
				// taking it too.
				Token.CommentIndex = PendingComment;
				PendingComment = -1;
				Tokens->push_back(std::move(Token));
				LastTokenLine = Line;
				bAtLineStart = false;
			}

			/** A comment that starts on the line of the previous token comments that token, not the next one. */
			bool IsTrailingComment() const { return !Tokens->empty() && LastTokenLine == Line && !bAtLineStart; }

			/** Leading whitespace of the comment's first line, taken off its other lines. */
			size_t Indentation() const { return Pos - LineStart; }

			/** "// ..." to the end of the line; consecutive line comments form one block. */
			void ReadLineComment()
			{
				const size_t Start = Pos;
				while (Pos < Text.size() && Text[Pos] != '\n')
				{
					++Pos;
				}
				std::string Raw = Text.substr(Start, Pos - Start);
				while (!Raw.empty() && Raw.back() == '\r')
				{
					Raw.pop_back();
				}
				if (IsTrailingComment())
				{
					return;
				}
				if (PendingComment >= 0)
				{
					FComment& Previous = (*Comments)[PendingComment];
					// Merges only with the line directly above. A blank line starts a new block,
					// which replaces the pending one; the older block stays in Comments but no
					// token refers to it. Any token in between has already cleared PendingComment.
					if (Previous.bLineComment && Previous.LastLine == Line - 1)
					{
						Previous.Raw += "\n" + Raw;
						Previous.LastLine = Line;
						// Rebuilt from the whole raw text, since empty lines are dropped at the
						// ends of the block but kept inside it.
						Previous.ToolTip = ToolTipFromLineComments(Previous.Raw);
						return;
					}
				}
				FComment Comment;
				Comment.Raw = Raw;
				Comment.bLineComment = true;
				Comment.FirstLine = Line;
				Comment.LastLine = Line;
				Comment.ToolTip = ToolTipFromLineComments(Raw);
				Comments->push_back(std::move(Comment));
				PendingComment = int(Comments->size() - 1);
			}

			/** Moves past the block comment at Pos, counting its lines; fails when the file does not close it. */
			void SkipBlockComment()
			{
				const int StartLine = Line;
				Pos += 2;
				while (Pos < Text.size() && !(Text[Pos] == '*' && Peek(1) == '/'))
				{
					if (Text[Pos] == '\n')
					{
						++Line;
						LineStart = Pos + 1;
					}
					++Pos;
				}
				if (Pos >= Text.size())
				{
					throw FParseFailure{StartLine, "unterminated comment"};
				}
				Pos += 2;
			}

			/** A block comment as written, with the indentation of its first line taken off the others. */
			void ReadBlockComment()
			{
				const int StartLine = Line;
				// Must be asked before SkipBlockComment, which may advance Line and LineStart; the
				// same holds for the indentation and start position below.
				const bool bTrailing = IsTrailingComment();
				const size_t Indent = Indentation();
				const size_t Start = Pos;
				SkipBlockComment();
				if (bTrailing)
				{
					return;
				}
				std::vector<std::string> Lines = SplitLines(Text.substr(Start, Pos - Start));
				for (size_t Index = 1; Index < Lines.size(); ++Index)
				{
					size_t Remove = 0;
					// Removes at most Indent blanks and stops at the first other character, so
					// text is never cut. With an indentation of one tab, "\t * Text" becomes " *
					// Text". A tab counts as one character, like a space.
					while (Remove < Indent && Remove < Lines[Index].size() &&
					       (Lines[Index][Remove] == ' ' || Lines[Index][Remove] == '\t'))
					{
						++Remove;
					}
					Lines[Index].erase(0, Remove);
				}
				FComment Comment;
				Comment.Raw = JoinLines(Lines);
				Comment.FirstLine = StartLine;
				Comment.LastLine = Line;
				Comment.ToolTip = ToolTipFromBlockComment(Comment.Raw);
				Comments->push_back(std::move(Comment));
				PendingComment = int(Comments->size() - 1);
			}

			/** A preprocessor line, continuation lines and comments included, becomes one Directive token. */
			void ReadDirective()
			{
				const int StartLine = Line;
				++Pos;
				std::string Content;
				while (Pos < Text.size() && Text[Pos] != '\n')
				{
					if (Text[Pos] == '\\' && (Peek(1) == '\n' || (Peek(1) == '\r' && Peek(2) == '\n')))
					{
						// Skips the backslash with "\n" (2 characters) or "\r\n" (3). The newline
						// is consumed here, so Run will not see it and the line has to be counted
						// here.
						Pos += Peek(1) == '\r' ? 3 : 2;
						++Line;
						LineStart = Pos;
						// A space stands in for the line break, so the words on either side do not
						// run together.
						Content += ' ';
					}
					else if (Text[Pos] == '/' && Peek(1) == '/')
					{
						// Stops before the newline, which ends the outer loop and is left for Run
						// to count.
						while (Pos < Text.size() && Text[Pos] != '\n')
						{
							++Pos;
						}
					}
					else if (Text[Pos] == '/' && Peek(1) == '*')
					{
						// The comment may span lines, and the directive goes on after it;
						// SkipBlockComment keeps the line count right.
						SkipBlockComment();
						Content += ' ';
					}
					else
					{
						Content += Text[Pos];
						++Pos;
					}
				}
				// A comment above a directive describes neither the directive nor the declaration
				// after it, so it is dropped before Emit could attach it.
				PendingComment = -1;
				Emit(ETokenKind::Directive, Trim(Content), StartLine);
				PendingComment = -1;
			}

			/** A word; "R", "u8", "u", "U" or "L" right before a quote start a prefixed string or character literal. */
			void ReadIdentifierOrPrefixedLiteral()
			{
				const int StartLine = Line;
				const size_t Start = Pos;
				while (Pos < Text.size() && IsIdentifierChar(static_cast<unsigned char>(Text[Pos])))
				{
					++Pos;
				}
				std::string Word = Text.substr(Start, Pos - Start);
				const char Next = Peek(0);
				// The whole word must match, so a longer name that happens to end in R is not
				// taken for a raw string prefix. TEXT("x") has '(' after the word and stays an
				// identifier.
				if (Next == '"' && (Word == "R" || Word == "u8R" || Word == "uR" || Word == "UR" || Word == "LR"))
				{
					ReadRawString(Start, StartLine);
				}
				else if ((Next == '"' || Next == '\'') && (Word == "u8" || Word == "u" || Word == "U" || Word == "L"))
				{
					std::string Value = ReadQuoted(Next);
					Emit(Next == '"' ? ETokenKind::String : ETokenKind::Char, Text.substr(Start, Pos - Start),
					     StartLine, std::move(Value));
				}
				else
				{
					Emit(ETokenKind::Identifier, std::move(Word), StartLine);
				}
			}

			/** A number with its suffixes, digit separators and exponent signs ("1.5e-3f", "0xFF'FF"). */
			void ReadNumber()
			{
				const int StartLine = Line;
				const size_t Start = Pos;
				while (Pos < Text.size())
				{
					const unsigned char C = static_cast<unsigned char>(Text[Pos]);
					if (std::isalnum(C) || C == '.' || C == '_')
					{
						++Pos;
					}
					else if (C == '\'' && std::isalnum(static_cast<unsigned char>(Peek(1))))
					{
						// The separator belongs to the number only when a letter or digit follows.
						++Pos;
					}
					else if ((C == '+' || C == '-') && Pos > Start && std::strchr("eEpP", Text[Pos - 1]) != nullptr)
					{
						// A sign continues the number only right after an exponent letter: "1e-3"
						// is one token, while "1-3" is three. As in C++ itself, "0xE+1" is one
						// token too.
						++Pos;
					}
					else
					{
						break;
					}
				}
				Emit(ETokenKind::Number, Text.substr(Start, Pos - Start), StartLine);
			}

			/** Reads a quoted literal starting at the quote; returns its value with the simple escapes decoded. */
			std::string ReadQuoted(char Quote)
			{
				const int StartLine = Line;
				++Pos;
				std::string Value;
				while (true)
				{
					// A bare newline ends the literal as unterminated. The error names the line of
					// the opening quote.
					if (Pos >= Text.size() || Text[Pos] == '\n')
					{
						throw FParseFailure{StartLine, Quote == '"' ? "unterminated string literal"
						                                            : "unterminated character literal"};
					}
					const char C = Text[Pos];
					if (C == Quote)
					{
						++Pos;
						return Value;
					}
					if (C == '\\' && Pos + 1 < Text.size())
					{
						const char Escaped = Text[Pos + 1];
						Pos += 2;
						switch (Escaped)
						{
							case 'n':
								Value += '\n';
								break;
							case 't':
								Value += '\t';
								break;
							case 'r':
								Value += '\r';
								break;
							// An escaped newline joins two lines and adds nothing to the value,
							// but it still counts as a line.
							case '\n':
								++Line;
								LineStart = Pos;
								break;
							default:
								// Other escapes lose just the backslash: an escaped quote gives
								// the quote, and "\x41" gives "x41".
								Value += Escaped;
								break;
						}
						continue;
					}
					Value += C;
					++Pos;
				}
			}

			/** R"delimiter( ... )delimiter" after its prefix; Start is where the prefix began. */
			void ReadRawString(size_t Start, int StartLine)
			{
				++Pos;
				const size_t DelimiterStart = Pos;
				while (Pos < Text.size() && Text[Pos] != '(' && Pos - DelimiterStart <= 16)
				{
					// These characters cannot be part of a delimiter; stopping at one makes the
					// '(' check below fail.
					const char C = Text[Pos];
					if (C == ')' || C == '\\' || std::isspace(static_cast<unsigned char>(C)))
					{
						break;
					}
					++Pos;
				}
				if (Pos >= Text.size() || Text[Pos] != '(')
				{
					throw FParseFailure{StartLine, "malformed raw string literal"};
				}
				// The body ends only at the full closing sequence. With the delimiter ab that is
				// )ab", so a plain )" inside the body does not end it.
				const std::string Closing = ")" + Text.substr(DelimiterStart, Pos - DelimiterStart) + "\"";
				const size_t BodyStart = Pos + 1;
				const size_t Found = Text.find(Closing, BodyStart);
				if (Found == std::string::npos)
				{
					throw FParseFailure{StartLine, "unterminated raw string literal"};
				}
				// The search jumped over the body, so its newlines are counted here. This has to
				// come before Emit, which records the current line as the token's end.
				for (size_t Index = Pos; Index < Found; ++Index)
				{
					if (Text[Index] == '\n')
					{
						++Line;
						LineStart = Index + 1;
					}
				}
				Pos = Found + Closing.size();
				// The token text includes prefix and delimiters; the value is the bare body, with
				// no escapes decoded.
				Emit(ETokenKind::String, Text.substr(Start, Pos - Start), StartLine,
				     Text.substr(BodyStart, Found - BodyStart));
			}

			// A reference, not a copy: the text must outlive the tokenizer.
			const std::string& Text;
			size_t Pos = 0;
			size_t LineStart = 0;
			int Line = 1;
			int LastTokenLine = 0;
			// True until a token is emitted on the line. Comments leave it alone, so a directive
			// may follow a block comment on the same line.
			bool bAtLineStart = true;
			// An index into Comments, or -1 for none. A pointer would not survive the vector
			// growing.
			int PendingComment = -1;
			std::vector<FToken>* Tokens = nullptr;
			std::vector<FComment>* Comments = nullptr;
		};
	} // namespace

	void TokenizeHeader(const std::string& Text, std::vector<FToken>& OutTokens, std::vector<FComment>& OutComments)
	{
		// Appends to both vectors without clearing them.
		FHeaderTokenizer(Text).Run(OutTokens, OutComments);
	}
} // namespace OstrelHeaderTool
