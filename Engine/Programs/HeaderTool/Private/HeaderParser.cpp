#include "HeaderParser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <set>
#include <utility>
#include <vector>

namespace OstrelHeaderTool
{
	std::string FHeaderError::ToString() const
	{
		return Location.Path + ":" + std::to_string(Location.Line) + ": error: " + Message;
	}

	std::string FTypeRef::DeclarationSpelling() const
	{
		return (bConst ? "const " : "") + ValueSpelling + (bReference ? "&" : "");
	}

	std::string FTypeRef::ReflectedCppType() const
	{
		std::string Result;
		for (size_t Index = 0; Index < ValueSpelling.size(); ++Index)
		{
			Result += ValueSpelling[Index];
			if (ValueSpelling[Index] == ',' && Index + 1 < ValueSpelling.size() && ValueSpelling[Index + 1] == ' ')
			{
				++Index;
			}
		}
		return Result;
	}

	namespace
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

		bool IsIdentifierStart(unsigned char C)
		{
			return std::isalpha(C) || C == '_' || C == '$' || C >= 0x80;
		}

		bool IsIdentifierChar(unsigned char C)
		{
			return std::isalnum(C) || C == '_' || C == '$' || C >= 0x80;
		}

		std::string Trim(const std::string& Text)
		{
			size_t Begin = 0;
			size_t End = Text.size();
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
				while (Slashes < Text.size() && Text[Slashes] == '/')
				{
					++Slashes;
				}
				Lines.push_back(Trim(Text.substr(Slashes)));
			}
			return JoinTrimmedBlock(Lines);
		}

		/** Turns header text into tokens, keeping doc comments attached to the token that follows them. */
		class FTokenizer
		{
		public:
			explicit FTokenizer(const std::string& InText) : Text(InText)
			{
			}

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
				EndToken.Line = Line;
				Tokens->push_back(EndToken);
			}

		private:
			char Peek(size_t Offset) const { return Pos + Offset < Text.size() ? Text[Pos + Offset] : '\0'; }

			void Emit(ETokenKind Kind, std::string TokenText, int TokenLine, std::string Value = std::string())
			{
				FToken Token;
				Token.Kind = Kind;
				Token.Text = std::move(TokenText);
				Token.Value = std::move(Value);
				Token.Line = TokenLine;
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
					if (Previous.bLineComment && Previous.LastLine == Line - 1)
					{
						Previous.Raw += "\n" + Raw;
						Previous.LastLine = Line;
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

			void ReadBlockComment()
			{
				const int StartLine = Line;
				const bool bTrailing = IsTrailingComment();
				const size_t Indent = Indentation();
				const size_t Start = Pos;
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
				if (bTrailing)
				{
					return;
				}
				std::vector<std::string> Lines = SplitLines(Text.substr(Start, Pos - Start));
				for (size_t Index = 1; Index < Lines.size(); ++Index)
				{
					size_t Remove = 0;
					while (Remove < Indent && Remove < Lines[Index].size() && (Lines[Index][Remove] == ' ' || Lines[Index][Remove] == '\t'))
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
						Pos += Peek(1) == '\r' ? 3 : 2;
						++Line;
						LineStart = Pos;
						Content += ' ';
					}
					else if (Text[Pos] == '/' && Peek(1) == '/')
					{
						while (Pos < Text.size() && Text[Pos] != '\n')
						{
							++Pos;
						}
					}
					else if (Text[Pos] == '/' && Peek(1) == '*')
					{
						const int CommentLine = Line;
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
							throw FParseFailure{CommentLine, "unterminated comment"};
						}
						Pos += 2;
						Content += ' ';
					}
					else
					{
						Content += Text[Pos];
						++Pos;
					}
				}
				PendingComment = -1;
				Emit(ETokenKind::Directive, Trim(Content), StartLine);
				PendingComment = -1;
			}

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
				if (Next == '"' && (Word == "R" || Word == "u8R" || Word == "uR" || Word == "UR" || Word == "LR"))
				{
					ReadRawString(Start, StartLine);
				}
				else if ((Next == '"' || Next == '\'') && (Word == "u8" || Word == "u" || Word == "U" || Word == "L"))
				{
					std::string Value = ReadQuoted(Next);
					Emit(Next == '"' ? ETokenKind::String : ETokenKind::Char, Text.substr(Start, Pos - Start), StartLine, std::move(Value));
				}
				else
				{
					Emit(ETokenKind::Identifier, std::move(Word), StartLine);
				}
			}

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
						++Pos;
					}
					else if ((C == '+' || C == '-') && Pos > Start && std::strchr("eEpP", Text[Pos - 1]) != nullptr)
					{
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
					if (Pos >= Text.size() || Text[Pos] == '\n')
					{
						throw FParseFailure{StartLine, Quote == '"' ? "unterminated string literal" : "unterminated character literal"};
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
						case '\n':
							++Line;
							LineStart = Pos;
							break;
						default:
							Value += Escaped;
							break;
						}
						continue;
					}
					Value += C;
					++Pos;
				}
			}

			void ReadRawString(size_t Start, int StartLine)
			{
				++Pos;
				const size_t DelimiterStart = Pos;
				while (Pos < Text.size() && Text[Pos] != '(' && Pos - DelimiterStart <= 16)
				{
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
				const std::string Closing = ")" + Text.substr(DelimiterStart, Pos - DelimiterStart) + "\"";
				const size_t BodyStart = Pos + 1;
				const size_t Found = Text.find(Closing, BodyStart);
				if (Found == std::string::npos)
				{
					throw FParseFailure{StartLine, "unterminated raw string literal"};
				}
				for (size_t Index = Pos; Index < Found; ++Index)
				{
					if (Text[Index] == '\n')
					{
						++Line;
						LineStart = Index + 1;
					}
				}
				Pos = Found + Closing.size();
				Emit(ETokenKind::String, Text.substr(Start, Pos - Start), StartLine, Text.substr(BodyStart, Found - BodyStart));
			}

			const std::string& Text;
			size_t Pos = 0;
			size_t LineStart = 0;
			int Line = 1;
			int LastTokenLine = 0;
			bool bAtLineStart = true;
			int PendingComment = -1;
			std::vector<FToken>* Tokens = nullptr;
			std::vector<FComment>* Comments = nullptr;
		};

		bool EqualsIgnoreCase(const std::string& A, const char* B)
		{
			size_t Index = 0;
			for (; Index < A.size() && B[Index] != '\0'; ++Index)
			{
				if (std::tolower(static_cast<unsigned char>(A[Index])) != std::tolower(static_cast<unsigned char>(B[Index])))
				{
					return false;
				}
			}
			return Index == A.size() && B[Index] == '\0';
		}

		bool StartsWithPrefixLetter(const std::string& Name, char Prefix)
		{
			return Name.size() >= 2 && Name[0] == Prefix && std::isupper(static_cast<unsigned char>(Name[1]));
		}

		bool EndsWith(const std::string& Text, const std::string& Suffix)
		{
			return Text.size() >= Suffix.size() && Text.compare(Text.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
		}

		/** One entry of a marker's specifier list: "Key", "Key=Value", "Key=(A, B)" or "meta=(K=V, ...)". */
		struct FSpecifier
		{
			std::string Key;
			bool bHasValue = false;
			std::string Value;
			std::vector<std::string> ListValues;
			bool bIsList = false;
			std::vector<std::pair<std::string, std::string>> MetaData;
			bool bIsMeta = false;
			int Line = 0;
		};

		enum class ETypeContext
		{
			Property,
			Parameter,
			ReturnValue,
			TemplateArgument,
		};

		const char* const TypeMarkers[] = {"UCLASS", "USTRUCT", "UENUM"};
		const char* const MemberMarkers[] = {"UPROPERTY", "UFUNCTION", "GENERATED_BODY", "GENERATED_UCLASS_BODY", "GENERATED_USTRUCT_BODY", "UMETA", "UPARAM"};
		const char* const UnsupportedMarkers[] = {"UINTERFACE", "UDELEGATE", "GENERATED_IINTERFACE_BODY", "GENERATED_UINTERFACE_BODY"};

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

		bool IsAnyMarker(const std::string& Word)
		{
			return IsOneOf(Word, TypeMarkers) || IsOneOf(Word, MemberMarkers) || IsOneOf(Word, UnsupportedMarkers);
		}

		/** Walks the token list of one header and builds its model; fails on the first construct it cannot take. */
		class FParser
		{
		public:
			FParser(std::vector<FToken>&& InTokens, std::vector<FComment>&& InComments, const std::string& InPath)
				: Tokens(std::move(InTokens)), Comments(std::move(InComments)), Path(InPath)
			{
				std::string FileName = Path;
				const size_t Slash = FileName.find_last_of("/\\");
				if (Slash != std::string::npos)
				{
					FileName = FileName.substr(Slash + 1);
				}
				const size_t Dot = FileName.rfind('.');
				Stem = Dot == std::string::npos ? FileName : FileName.substr(0, Dot);
				GeneratedInclude = Stem + ".generated.h";
			}

			void Run(FHeaderModel& Out)
			{
				Model = &Out;
				Out.Path = Path;
				int Depth = 0;
				while (Peek().Kind != ETokenKind::End)
				{
					const FToken& Token = Next();
					if (Token.Kind == ETokenKind::Directive)
					{
						HandleDirective(Token);
					}
					else if (IsSymbol(Token, "{"))
					{
						++Depth;
					}
					else if (IsSymbol(Token, "}"))
					{
						Depth = std::max(0, Depth - 1);
					}
					else if (Token.Kind == ETokenKind::Identifier && IsAnyMarker(Token.Text))
					{
						if (!IsOneOf(Token.Text, TypeMarkers))
						{
							FailMisplacedMarker(Token, "");
						}
						if (Depth > 0)
						{
							Fail(Token.Line, "'" + Token.Text + "' must be at global scope: reflected types cannot be nested in another type or a namespace");
						}
						BeginReflectedDeclaration(Token);
						if (Token.Text == "UCLASS")
						{
							ParseClass(Token);
						}
						else if (Token.Text == "USTRUCT")
						{
							ParseStruct(Token);
						}
						else
						{
							ParseEnum(Token);
						}
					}
				}
			}

		private:
			// Token access -------------------------------------------------------------------------------------

			const FToken& Peek(size_t Offset = 0) const
			{
				const size_t Index = Cursor + Offset;
				return Index < Tokens.size() ? Tokens[Index] : Tokens.back();
			}

			const FToken& Next()
			{
				const FToken& Token = Peek();
				if (Cursor < Tokens.size() - 1)
				{
					++Cursor;
				}
				return Token;
			}

			static bool IsSymbol(const FToken& Token, const char* Symbol) { return Token.Kind == ETokenKind::Symbol && Token.Text == Symbol; }
			static bool IsWord(const FToken& Token, const char* Word) { return Token.Kind == ETokenKind::Identifier && Token.Text == Word; }

			[[noreturn]] void Fail(int Line, const std::string& Message) const { throw FParseFailure{Line, Message}; }

			static std::string Describe(const FToken& Token)
			{
				switch (Token.Kind)
				{
				case ETokenKind::End:
					return "the end of the file";
				case ETokenKind::Directive:
					return "'#" + Token.Text.substr(0, Token.Text.find(' ')) + "'";
				default:
					return "'" + Token.Text + "'";
				}
			}

			const FToken& ExpectSymbol(const char* Symbol, const std::string& Where)
			{
				const FToken& Token = Peek();
				if (!IsSymbol(Token, Symbol))
				{
					Fail(Token.Line, std::string("expected '") + Symbol + "' " + Where + ", found " + Describe(Token));
				}
				return Next();
			}

			const FToken& ExpectIdentifier(const std::string& What)
			{
				const FToken& Token = Peek();
				if (Token.Kind != ETokenKind::Identifier)
				{
					Fail(Token.Line, "expected " + What + ", found " + Describe(Token));
				}
				if (IsAnyMarker(Token.Text))
				{
					FailMisplacedMarker(Token, "");
				}
				return Next();
			}

			// Preprocessor and generated include ---------------------------------------------------------------

			void HandleDirective(const FToken& Token)
			{
				const std::string& Content = Token.Text;
				size_t NameEnd = 0;
				while (NameEnd < Content.size() && std::isalpha(static_cast<unsigned char>(Content[NameEnd])))
				{
					++NameEnd;
				}
				const std::string Name = Content.substr(0, NameEnd);
				if (Name == "if" || Name == "ifdef")
				{
					Conditionals.push_back(true);
				}
				else if (Name == "ifndef")
				{
					// Include guards and "define unless defined" blocks are not conditional code.
					Conditionals.push_back(false);
				}
				else if (Name == "endif")
				{
					if (!Conditionals.empty())
					{
						Conditionals.pop_back();
					}
				}
				else if (Name == "include")
				{
					const std::string Target = Trim(Content.substr(NameEnd));
					std::string Included;
					if (Target.size() >= 2 && (Target[0] == '"' || Target[0] == '<'))
					{
						const size_t Close = Target.find(Target[0] == '"' ? '"' : '>', 1);
						Included = Target.substr(1, Close == std::string::npos ? std::string::npos : Close - 1);
					}
					const size_t Slash = Included.find_last_of("/\\");
					const std::string FileName = Slash == std::string::npos ? Included : Included.substr(Slash + 1);
					if (FileName == GeneratedInclude)
					{
						bSawGeneratedInclude = true;
					}
					else if (bSawGeneratedInclude)
					{
						Fail(Token.Line, "'#include' after \"" + GeneratedInclude + "\": the generated header must be the last include");
					}
				}
			}

			void BeginReflectedDeclaration(const FToken& Marker)
			{
				if (std::find(Conditionals.begin(), Conditionals.end(), true) != Conditionals.end())
				{
					Fail(Marker.Line, "'" + Marker.Text + "' inside an '#if' block: reflected declarations cannot be conditional");
				}
				if (!bSawGeneratedInclude)
				{
					Fail(Marker.Line, "'" + Marker.Text + "' before '#include \"" + GeneratedInclude + "\"': a header with reflected types must include its generated header last, before the first of them");
				}
			}

			[[noreturn]] void FailMisplacedMarker(const FToken& Token, const std::string& Owner)
			{
				const std::string Name = "'" + Token.Text + "'";
				if (IsOneOf(Token.Text, UnsupportedMarkers))
				{
					Fail(Token.Line, Name + " is not supported by the header tool");
				}
				if (IsOneOf(Token.Text, TypeMarkers))
				{
					Fail(Token.Line, Name + " inside " + (Owner.empty() ? "another declaration" : Owner) + ": reflected types cannot be nested");
				}
				if (Token.Text == "UMETA")
				{
					Fail(Token.Line, Name + " is only allowed after an enumerator of a reflected enumeration");
				}
				if (Token.Text == "UPARAM")
				{
					Fail(Token.Line, Name + " is only allowed in the parameter list of a reflected function");
				}
				if (!Owner.empty())
				{
					Fail(Token.Line, Name + " inside a nested declaration or function body of " + Owner + " is not supported");
				}
				if (Token.Text.rfind("GENERATED_", 0) == 0)
				{
					Fail(Token.Line, Name + " outside a reflected type: the class or structure needs UCLASS() or USTRUCT()");
				}
				Fail(Token.Line, Name + " is only allowed inside a reflected class or structure");
			}

			// Comments and metadata ----------------------------------------------------------------------------

			void AddCommentMetaData(FMetaData& MetaData, const FToken& Token, const std::string& Prefix = std::string())
			{
				if (Token.CommentIndex < 0 || Token.CommentIndex >= int(Comments.size()))
				{
					return;
				}
				const FComment& Comment = Comments[Token.CommentIndex];
				MetaData[Prefix + "Comment"] = Comment.Raw;
				if (!Comment.ToolTip.empty() && MetaData.find(Prefix + "ToolTip") == MetaData.end())
				{
					MetaData[Prefix + "ToolTip"] = Comment.ToolTip;
				}
			}

			// Specifier lists ----------------------------------------------------------------------------------

			/** A specifier value up to the next ',' or ')' of its level: a string literal, or the tokens joined. */
			std::string ParseValue(const std::string& Key, const std::string& Marker)
			{
				const FToken& First = Peek();
				if (First.Kind == ETokenKind::String)
				{
					Next();
					return First.Value;
				}
				std::string Value;
				int Depth = 0;
				bool bPreviousWord = false;
				while (true)
				{
					const FToken& Token = Peek();
					if (Token.Kind == ETokenKind::End || Token.Kind == ETokenKind::Directive)
					{
						Fail(Token.Line, "unterminated " + Marker + "(...)");
					}
					if (Depth == 0 && (IsSymbol(Token, ",") || IsSymbol(Token, ")")))
					{
						break;
					}
					if (IsSymbol(Token, "("))
					{
						++Depth;
					}
					else if (IsSymbol(Token, ")"))
					{
						--Depth;
					}
					const bool bWord = Token.Kind == ETokenKind::Identifier || Token.Kind == ETokenKind::Number;
					if (bWord && bPreviousWord)
					{
						Value += ' ';
					}
					Value += Token.Kind == ETokenKind::String ? Token.Value : Token.Text;
					bPreviousWord = bWord;
					Next();
				}
				if (Value.empty())
				{
					Fail(First.Line, "missing value for '" + Key + "' in " + Marker + "(...)");
				}
				return Value;
			}

			/** "(Key, Key=Value, ...)" of meta=(...), UMETA(...) and UPARAM's meta. The '(' is next. */
			std::vector<std::pair<std::string, std::string>> ParseMetaList(const std::string& Marker)
			{
				std::vector<std::pair<std::string, std::string>> Result;
				ExpectSymbol("(", "to open the metadata of " + Marker);
				while (!IsSymbol(Peek(), ")"))
				{
					const FToken& Key = Peek();
					if (Key.Kind != ETokenKind::Identifier && Key.Kind != ETokenKind::String)
					{
						Fail(Key.Line, "expected a metadata key in " + Marker + "(...), found " + Describe(Key));
					}
					Next();
					const std::string KeyText = Key.Kind == ETokenKind::String ? Key.Value : Key.Text;
					std::string Value;
					if (IsSymbol(Peek(), "="))
					{
						Next();
						Value = ParseValue(KeyText, Marker);
					}
					Result.emplace_back(KeyText, Value);
					if (IsSymbol(Peek(), ","))
					{
						Next();
					}
					else if (!IsSymbol(Peek(), ")"))
					{
						Fail(Peek().Line, "expected ',' or ')' in the metadata of " + Marker + "(...), found " + Describe(Peek()));
					}
				}
				Next();
				return Result;
			}

			std::vector<FSpecifier> ParseSpecifiers(const FToken& Marker)
			{
				std::vector<FSpecifier> Result;
				ExpectSymbol("(", "after " + Marker.Text);
				while (!IsSymbol(Peek(), ")"))
				{
					const FToken& Key = Peek();
					if (Key.Kind != ETokenKind::Identifier)
					{
						Fail(Key.Line, "expected a specifier in " + Marker.Text + "(...), found " + Describe(Key));
					}
					Next();
					FSpecifier Specifier;
					Specifier.Key = Key.Text;
					Specifier.Line = Key.Line;
					if (EqualsIgnoreCase(Key.Text, "meta"))
					{
						Specifier.bIsMeta = true;
						ExpectSymbol("=", "after 'meta'");
						Specifier.MetaData = ParseMetaList(Marker.Text);
					}
					else if (IsSymbol(Peek(), "="))
					{
						Next();
						Specifier.bHasValue = true;
						if (IsSymbol(Peek(), "("))
						{
							Next();
							Specifier.bIsList = true;
							while (!IsSymbol(Peek(), ")"))
							{
								Specifier.ListValues.push_back(ParseValue(Key.Text, Marker.Text));
								if (IsSymbol(Peek(), ","))
								{
									Next();
								}
							}
							Next();
						}
						else
						{
							Specifier.Value = ParseValue(Key.Text, Marker.Text);
						}
					}
					Result.push_back(std::move(Specifier));
					if (IsSymbol(Peek(), ","))
					{
						Next();
					}
					else if (!IsSymbol(Peek(), ")"))
					{
						Fail(Peek().Line, "expected ',' or ')' in " + Marker.Text + "(...), found " + Describe(Peek()));
					}
				}
				Next();
				return Result;
			}

			void RequireNoValue(const FSpecifier& Specifier, const std::string& Marker)
			{
				if (Specifier.bHasValue)
				{
					Fail(Specifier.Line, "specifier '" + Specifier.Key + "' of " + Marker + " takes no value");
				}
			}

			std::string RequireValue(const FSpecifier& Specifier, const std::string& Marker)
			{
				if (!Specifier.bHasValue || Specifier.bIsList)
				{
					Fail(Specifier.Line, "specifier '" + Specifier.Key + "' of " + Marker + " needs a single value ('" + Specifier.Key + "=...')");
				}
				return Specifier.Value;
			}

			static void AddMeta(FMetaData& MetaData, const FSpecifier& Specifier)
			{
				for (const auto& Pair : Specifier.MetaData)
				{
					MetaData[Pair.first] = Pair.second;
				}
			}

			// Types --------------------------------------------------------------------------------------------

			FTypeRef ParseType(ETypeContext Context, const std::string& Owner, int NestingDepth = 0)
			{
				if (NestingDepth > 4)
				{
					Fail(Peek().Line, "type nested too deeply in " + Owner);
				}
				FTypeRef Type;
				Type.Line = Peek().Line;
				if (IsWord(Peek(), "const"))
				{
					Next();
					Type.bConst = true;
				}
				bool bElaborated = false;
				if (IsWord(Peek(), "class") || IsWord(Peek(), "struct") || IsWord(Peek(), "enum"))
				{
					Next();
					bElaborated = true;
				}
				if (IsSymbol(Peek(), "::"))
				{
					Fail(Peek().Line, "qualified type names are not supported (in " + Owner + ")");
				}
				const FToken& NameToken = ExpectIdentifier("a type in " + Owner);
				const std::string Name = NameToken.Text;
				if (IsSymbol(Peek(), "::"))
				{
					Fail(NameToken.Line, "qualified type names are not supported: '" + Name + "::" + Peek(1).Text + "' (in " + Owner + ")");
				}

				static const std::pair<const char*, ETypeKind> Simple[] = {{"uint8", ETypeKind::Byte}, {"int8", ETypeKind::Int8},
					{"int16", ETypeKind::Int16}, {"uint16", ETypeKind::UInt16}, {"int32", ETypeKind::Int}, {"uint32", ETypeKind::UInt32},
					{"int64", ETypeKind::Int64}, {"uint64", ETypeKind::UInt64}, {"float", ETypeKind::Float}, {"double", ETypeKind::Double},
					{"bool", ETypeKind::Bool}, {"FName", ETypeKind::Name}, {"FString", ETypeKind::Str}, {"FText", ETypeKind::Text}};
				static const char* const Unsized[] = {"int", "unsigned", "signed", "short", "long", "char", "wchar_t", "char16_t", "char32_t",
					"size_t", "auto", "void", "decltype", "typename"};

				bool bMatched = false;
				for (const auto& Entry : Simple)
				{
					if (Name == Entry.first)
					{
						Type.Kind = Entry.second;
						Type.ValueSpelling = Name;
						bMatched = true;
						break;
					}
				}
				if (!bMatched && IsOneOf(Name, Unsized))
				{
					if (Name == "void")
					{
						Fail(NameToken.Line, "'void' is only allowed as the return type of a reflected function (in " + Owner + ")");
					}
					Fail(NameToken.Line, "unsupported type '" + Name + "' in " + Owner + ": reflected types use int32, uint8, int64 and the other sized integers");
				}
				if (!bMatched && IsSymbol(Peek(), "<"))
				{
					ParseTemplateType(Type, Name, Owner, NestingDepth);
					bMatched = true;
				}
				if (!bMatched)
				{
					if (Name == "TArray" || Name == "TMap" || Name == "TSubclassOf" || Name == "TEnumAsByte")
					{
						Fail(NameToken.Line, "'" + Name + "' needs template arguments (in " + Owner + ")");
					}
					if (StartsWithPrefixLetter(Name, 'U'))
					{
						if (!IsSymbol(Peek(), "*"))
						{
							Fail(NameToken.Line, "engine object type '" + Name + "' must be held by pointer ('" + Name + "*') in " + Owner);
						}
						Next();
						Type.Kind = Name == "UClass" ? ETypeKind::Class : ETypeKind::Object;
						Type.TypeName = Name == "UClass" ? "UObject" : Name;
						Type.ValueSpelling = Name + "*";
					}
					else if (StartsWithPrefixLetter(Name, 'F'))
					{
						Type.Kind = ETypeKind::Struct;
						Type.TypeName = Name;
						Type.ValueSpelling = Name;
					}
					else if (StartsWithPrefixLetter(Name, 'T'))
					{
						Fail(NameToken.Line, "unsupported template type '" + Name + "' in " + Owner);
					}
					else
					{
						Type.Kind = ETypeKind::Named;
						Type.TypeName = Name;
						Type.ValueSpelling = Name;
					}
				}
				(void)bElaborated;

				if (IsWord(Peek(), "const"))
				{
					Fail(Peek().Line, "write 'const' before the type, not after it (in " + Owner + ")");
				}
				if (IsSymbol(Peek(), "*"))
				{
					if (Type.Kind == ETypeKind::Object || Type.Kind == ETypeKind::Class)
					{
						Fail(Peek().Line, "pointers to pointers are not supported (in " + Owner + ")");
					}
					Fail(Peek().Line, "pointers to '" + Type.ValueSpelling + "' are not supported in " + Owner + ": only engine object pointers ('U...*') are reflected");
				}
				if (IsWord(Peek(), "const"))
				{
					Fail(Peek().Line, "const pointers are not supported (in " + Owner + ")");
				}
				if (IsSymbol(Peek(), "&"))
				{
					if (Context != ETypeContext::Parameter)
					{
						Fail(Peek().Line, "references are only supported for parameters of reflected functions (in " + Owner + ")");
					}
					Next();
					if (IsSymbol(Peek(), "&"))
					{
						Fail(Peek().Line, "rvalue references are not supported (in " + Owner + ")");
					}
					Type.bReference = true;
				}
				if (Context == ETypeContext::TemplateArgument && Type.bConst)
				{
					Fail(Type.Line, "container elements cannot be const (in " + Owner + ")");
				}
				return Type;
			}

			void ParseTemplateType(FTypeRef& Type, const std::string& Name, const std::string& Owner, int NestingDepth)
			{
				const int Line = Peek().Line;
				Next();
				if (Name == "TSubclassOf" || Name == "TEnumAsByte")
				{
					if (IsWord(Peek(), "class") || IsWord(Peek(), "enum"))
					{
						Next();
					}
					const FToken& Argument = ExpectIdentifier("a type name in " + Name + "<...>");
					if (Name == "TSubclassOf" && !StartsWithPrefixLetter(Argument.Text, 'U'))
					{
						Fail(Argument.Line, "TSubclassOf needs an engine object class ('U...'), not '" + Argument.Text + "' (in " + Owner + ")");
					}
					ExpectSymbol(">", "to close " + Name + "<...>");
					Type.Kind = Name == "TSubclassOf" ? ETypeKind::Class : ETypeKind::EnumAsByte;
					Type.TypeName = Argument.Text;
					Type.ValueSpelling = Name + "<" + Argument.Text + ">";
					return;
				}
				if (Name != "TArray" && Name != "TMap")
				{
					Fail(Line, "unsupported template type '" + Name + "' in " + Owner);
				}
				Type.Kind = Name == "TArray" ? ETypeKind::Array : ETypeKind::Map;
				const size_t Expected = Name == "TArray" ? 1 : 2;
				while (true)
				{
					FTypeRef Argument = ParseType(ETypeContext::TemplateArgument, Owner, NestingDepth + 1);
					if (Argument.Kind == ETypeKind::Array || Argument.Kind == ETypeKind::Map)
					{
						Fail(Argument.Line, "nested containers are not supported (in " + Owner + ")");
					}
					Type.Args.push_back(std::move(Argument));
					if (IsSymbol(Peek(), ","))
					{
						Next();
						continue;
					}
					break;
				}
				ExpectSymbol(">", "to close " + Name + "<...>");
				if (Type.Args.size() != Expected)
				{
					Fail(Line, Name + " takes " + std::to_string(Expected) + " type argument" + (Expected == 1 ? "" : "s") + " (in " + Owner + ")");
				}
				Type.ValueSpelling = Name + "<" + Type.Args[0].ValueSpelling + (Expected == 2 ? ", " + Type.Args[1].ValueSpelling : std::string()) + ">";
			}

			// Skipping code that is not reflected ---------------------------------------------------------------

			/** Skips a balanced group whose opening token was just read; reflected markers inside are errors. */
			void SkipGroup(const FToken& Open, const std::string& Owner)
			{
				const std::string OpenText = Open.Text;
				const std::string CloseText = OpenText == "{" ? "}" : OpenText == "(" ? ")" : "]";
				int Depth = 1;
				while (Depth > 0)
				{
					const FToken& Token = Next();
					if (Token.Kind == ETokenKind::End)
					{
						Fail(Open.Line, "'" + OpenText + "' is never closed");
					}
					if (Token.Kind == ETokenKind::Directive)
					{
						HandleDirective(Token);
					}
					else if (Token.Kind == ETokenKind::Identifier && IsAnyMarker(Token.Text))
					{
						FailMisplacedMarker(Token, Owner);
					}
					else if (Token.Kind == ETokenKind::Symbol && Token.Text == OpenText)
					{
						++Depth;
					}
					else if (Token.Kind == ETokenKind::Symbol && Token.Text == CloseText)
					{
						--Depth;
					}
				}
			}

			/** Skips "= initialiser;" up to and including the ';' of the declaration. */
			void SkipInitializer(const std::string& Owner, int Line)
			{
				while (true)
				{
					const FToken& Token = Next();
					if (Token.Kind == ETokenKind::End)
					{
						Fail(Line, "expected ';' after the declaration in " + Owner);
					}
					if (IsSymbol(Token, ";"))
					{
						return;
					}
					if (IsSymbol(Token, "}"))
					{
						Fail(Token.Line, "expected ';' after the declaration in " + Owner + ", found '}'");
					}
					if (IsSymbol(Token, "{") || IsSymbol(Token, "(") || IsSymbol(Token, "["))
					{
						SkipGroup(Token, Owner);
					}
					else if (Token.Kind == ETokenKind::Identifier && IsAnyMarker(Token.Text))
					{
						FailMisplacedMarker(Token, Owner);
					}
					else if (Token.Kind == ETokenKind::Directive)
					{
						HandleDirective(Token);
					}
				}
			}

			/**
			 * The specifiers of UENUM(...) or USTRUCT(...) (Macro), which take only metadata and BlueprintType, then
			 * the doc comment before the marker, into MetaData. Kind names the type in the error for anything else.
			 */
			void ReadTypeSpecifiers(const FToken& Marker, FMetaData& MetaData, const std::string& Macro, const std::string& Kind)
			{
				for (const FSpecifier& Specifier : ParseSpecifiers(Marker))
				{
					if (Specifier.bIsMeta)
					{
						AddMeta(MetaData, Specifier);
					}
					else if (EqualsIgnoreCase(Specifier.Key, "BlueprintType"))
					{
						RequireNoValue(Specifier, Macro);
						MetaData["BlueprintType"] = "true";
					}
					else
					{
						Fail(Specifier.Line, "unknown " + Kind + " specifier '" + Specifier.Key + "' in " + Macro + "(...)");
					}
				}
				AddCommentMetaData(MetaData, Marker);
			}

			// Types: enumerations ------------------------------------------------------------------------------

			void ParseEnum(const FToken& Marker)
			{
				FEnumModel Enum;
				Enum.Line = Marker.Line;
				ReadTypeSpecifiers(Marker, Enum.MetaData, "UENUM", "enumeration");
				if (!IsWord(Peek(), "enum"))
				{
					Fail(Peek().Line, "UENUM(...) must be followed by an enumeration, found " + Describe(Peek()));
				}
				Next();
				if (IsWord(Peek(), "class") || IsWord(Peek(), "struct"))
				{
					Next();
					Enum.bEnumClass = true;
				}
				Enum.Name = ExpectIdentifier("the enumeration's name").Text;
				const std::string Owner = "enumeration " + Enum.Name;
				if (IsSymbol(Peek(), ":"))
				{
					Next();
					const FToken& Underlying = ExpectIdentifier("the underlying type of " + Owner);
					static const char* const Allowed[] = {"uint8", "int8", "uint16", "int16", "uint32", "int32", "uint64", "int64"};
					if (!IsOneOf(Underlying.Text, Allowed))
					{
						Fail(Underlying.Line, "unsupported underlying type '" + Underlying.Text + "' of " + Owner + ": use uint8, int32 or another sized integer");
					}
					Enum.UnderlyingType = Underlying.Text;
				}
				if (IsSymbol(Peek(), ";"))
				{
					Fail(Peek().Line, "UENUM(...) must be followed by the definition of " + Enum.Name + ", not a declaration");
				}
				ExpectSymbol("{", "to open " + Owner);
				std::set<std::string> Names;
				while (!IsSymbol(Peek(), "}"))
				{
					if (Peek().Kind == ETokenKind::Directive)
					{
						HandleDirective(Next());
						continue;
					}
					const FToken& NameToken = ExpectIdentifier("an enumerator of " + Enum.Name);
					if (std::find(Conditionals.begin(), Conditionals.end(), true) != Conditionals.end())
					{
						Fail(NameToken.Line, "enumerator " + NameToken.Text + " inside an '#if' block: reflected declarations cannot be conditional");
					}
					FEnumeratorModel Enumerator;
					Enumerator.Name = NameToken.Text;
					Enumerator.Line = NameToken.Line;
					if (!Names.insert(Enumerator.Name).second)
					{
						Fail(NameToken.Line, "enumerator " + Enumerator.Name + " is declared twice in " + Owner);
					}
					int Depth = 0;
					while (!(Depth == 0 && (IsSymbol(Peek(), ",") || IsSymbol(Peek(), "}"))))
					{
						const FToken& Token = Next();
						if (Token.Kind == ETokenKind::End || Token.Kind == ETokenKind::Directive)
						{
							Fail(Token.Line, "unexpected " + Describe(Token) + " in " + Owner);
						}
						if (IsWord(Token, "UMETA"))
						{
							for (const auto& Pair : ParseMetaList("UMETA"))
							{
								Enumerator.MetaData[Pair.first] = Pair.second;
							}
						}
						else if (Token.Kind == ETokenKind::Identifier && IsAnyMarker(Token.Text))
						{
							FailMisplacedMarker(Token, Owner);
						}
						else if (IsSymbol(Token, "(") || IsSymbol(Token, "["))
						{
							++Depth;
						}
						else if (IsSymbol(Token, ")") || IsSymbol(Token, "]"))
						{
							--Depth;
						}
						else if (IsSymbol(Token, "{") || IsSymbol(Token, ";"))
						{
							Fail(Token.Line, "unexpected '" + Token.Text + "' in " + Owner);
						}
					}
					AddCommentMetaData(Enumerator.MetaData, NameToken);
					Enum.Enumerators.push_back(std::move(Enumerator));
					if (IsSymbol(Peek(), ","))
					{
						Next();
					}
				}
				Next();
				ExpectSymbol(";", "after the closing '}' of " + Owner);
				Model->Enums.push_back(std::move(Enum));
			}

			// Types: structures and classes --------------------------------------------------------------------

			/** "Name [final]" after "class"/"struct", skipping an export macro between the keyword and the name. */
			std::string ParseTypeName(const std::string& What)
			{
				std::string Name = ExpectIdentifier("the name of the " + What).Text;
				if (Peek().Kind == ETokenKind::Identifier && !IsWord(Peek(), "final"))
				{
					Name = ExpectIdentifier("the name of the " + What).Text;
				}
				if (IsWord(Peek(), "final"))
				{
					Next();
				}
				return Name;
			}

			std::string ParseBase(const std::string& Owner, bool bRequired, bool bDefaultPublic)
			{
				if (IsSymbol(Peek(), ";"))
				{
					Fail(Peek().Line, "the reflection marker must be followed by the definition of " + Owner + ", not a declaration");
				}
				if (!IsSymbol(Peek(), ":"))
				{
					if (bRequired)
					{
						Fail(Peek().Line, Owner + " must derive from an engine object class (UObject or a subclass)");
					}
					return std::string();
				}
				Next();
				if (IsWord(Peek(), "virtual"))
				{
					Fail(Peek().Line, "virtual inheritance is not supported for " + Owner);
				}
				if (IsWord(Peek(), "protected") || IsWord(Peek(), "private"))
				{
					Fail(Peek().Line, Owner + " must derive publicly from its base");
				}
				if (IsWord(Peek(), "public"))
				{
					Next();
				}
				else if (!bDefaultPublic)
				{
					Fail(Peek().Line, Owner + " must derive publicly from its base ('public')");
				}
				if (IsSymbol(Peek(), "::"))
				{
					Fail(Peek().Line, "qualified base names are not supported for " + Owner);
				}
				const FToken& Base = ExpectIdentifier("the base of " + Owner);
				if (IsSymbol(Peek(), "::") || IsSymbol(Peek(), "<"))
				{
					Fail(Peek().Line, "the base of " + Owner + " must be a plain class name");
				}
				if (IsSymbol(Peek(), ","))
				{
					Fail(Peek().Line, "multiple inheritance is not supported for " + Owner);
				}
				return Base.Text;
			}

			struct FBodyState
			{
				std::string Owner;
				bool bIsClass = false;
				EAccess Access = EAccess::Private;
				int BodyLine = 0;
				EBodyMacro BodyMacro = EBodyMacro::GeneratedBody;
				EAccess BodyAccess = EAccess::Public;
				std::vector<FPropertyModel>* Properties = nullptr;
				FClassModel* Class = nullptr;
			};

			void ParseBody(FBodyState& State, int OpenLine)
			{
				while (true)
				{
					const FToken& Token = Next();
					if (Token.Kind == ETokenKind::End)
					{
						Fail(OpenLine, "the body of " + State.Owner + " is never closed");
					}
					if (IsSymbol(Token, "}"))
					{
						return;
					}
					if (IsSymbol(Token, "{"))
					{
						SkipGroup(Token, State.Owner);
						continue;
					}
					if (Token.Kind == ETokenKind::Directive)
					{
						HandleDirective(Token);
						continue;
					}
					if (Token.Kind != ETokenKind::Identifier)
					{
						continue;
					}
					if ((Token.Text == "public" || Token.Text == "protected" || Token.Text == "private") && IsSymbol(Peek(), ":"))
					{
						Next();
						State.Access = Token.Text == "public" ? EAccess::Public : Token.Text == "protected" ? EAccess::Protected : EAccess::Private;
					}
					else if (Token.Text == "GENERATED_BODY" || Token.Text == "GENERATED_UCLASS_BODY" || Token.Text == "GENERATED_USTRUCT_BODY")
					{
						ParseBodyMacro(State, Token);
					}
					else if (Token.Text == "UPROPERTY")
					{
						CheckMemberMarker(State, Token);
						ParseProperty(State, Token);
					}
					else if (Token.Text == "UFUNCTION")
					{
						if (!State.bIsClass)
						{
							Fail(Token.Line, "'UFUNCTION' in " + State.Owner + ": only classes have reflected functions");
						}
						CheckMemberMarker(State, Token);
						ParseFunction(State, Token);
					}
					else if (IsAnyMarker(Token.Text))
					{
						FailMisplacedMarker(Token, State.Owner);
					}
					else if (State.Class != nullptr && IsSymbol(Peek(), "("))
					{
						if (EndsWith(Token.Text, "_Implementation"))
						{
							State.Class->DeclaredImplementations.push_back(Token.Text.substr(0, Token.Text.size() - std::string("_Implementation").size()));
						}
						else if (Token.Text == "AddReferencedObjects")
						{
							State.Class->bDeclaresAddReferencedObjects = true;
						}
					}
				}
			}

			void CheckMemberMarker(const FBodyState& State, const FToken& Marker)
			{
				if (std::find(Conditionals.begin(), Conditionals.end(), true) != Conditionals.end())
				{
					Fail(Marker.Line, "'" + Marker.Text + "' inside an '#if' block in " + State.Owner + ": reflected declarations cannot be conditional");
				}
			}

			void ParseBodyMacro(FBodyState& State, const FToken& Token)
			{
				if (State.BodyLine != 0)
				{
					Fail(Token.Line, State.Owner + " has a second " + Token.Text + "(); it needs exactly one");
				}
				if (Token.Text == "GENERATED_UCLASS_BODY" && !State.bIsClass)
				{
					Fail(Token.Line, "GENERATED_UCLASS_BODY() in " + State.Owner + ": structures use GENERATED_BODY()");
				}
				if (Token.Text == "GENERATED_USTRUCT_BODY" && State.bIsClass)
				{
					Fail(Token.Line, "GENERATED_USTRUCT_BODY() in " + State.Owner + ": classes use GENERATED_BODY()");
				}
				CheckMemberMarker(State, Token);
				const FToken& Open = ExpectSymbol("(", "after " + Token.Text);
				SkipGroup(Open, State.Owner);
				if (IsSymbol(Peek(), ";"))
				{
					Next();
				}
				State.BodyLine = Token.Line;
				State.BodyAccess = State.Access;
				State.BodyMacro = Token.Text == "GENERATED_UCLASS_BODY" ? EBodyMacro::GeneratedClassBody : EBodyMacro::GeneratedBody;
				if (State.bIsClass)
				{
					// What follows the class body macro is private after GENERATED_BODY and public after GENERATED_UCLASS_BODY.
					State.Access = State.BodyMacro == EBodyMacro::GeneratedClassBody ? EAccess::Public : EAccess::Private;
				}
			}

			void ParseStruct(const FToken& Marker)
			{
				FStructModel Struct;
				Struct.Line = Marker.Line;
				ReadTypeSpecifiers(Marker, Struct.MetaData, "USTRUCT", "structure");
				if (!IsWord(Peek(), "struct") && !IsWord(Peek(), "class"))
				{
					Fail(Peek().Line, "USTRUCT(...) must be followed by a structure, found " + Describe(Peek()));
				}
				const bool bClassKeyword = IsWord(Next(), "class");
				Struct.Name = ParseTypeName("structure");
				const std::string Owner = "structure " + Struct.Name;
				if (!StartsWithPrefixLetter(Struct.Name, 'F'))
				{
					Fail(Marker.Line, "reflected structure names start with 'F': '" + Struct.Name + "'");
				}
				Struct.SuperName = ParseBase(Owner, false, !bClassKeyword);
				if (!Struct.SuperName.empty() && !StartsWithPrefixLetter(Struct.SuperName, 'F'))
				{
					Fail(Marker.Line, "the base of " + Owner + " must be a reflected structure ('F...'), not '" + Struct.SuperName + "'");
				}
				const FToken& Open = ExpectSymbol("{", "to open " + Owner);
				FBodyState State;
				State.Owner = Owner;
				State.bIsClass = false;
				State.Access = bClassKeyword ? EAccess::Private : EAccess::Public;
				State.Properties = &Struct.Properties;
				ParseBody(State, Open.Line);
				ExpectSymbol(";", "after the closing '}' of " + Owner);
				if (State.BodyLine == 0)
				{
					Fail(Marker.Line, Owner + " has no GENERATED_BODY()");
				}
				Struct.BodyLine = State.BodyLine;
				Struct.BodyAccess = State.BodyAccess;
				Model->Structs.push_back(std::move(Struct));
			}

			void ParseClass(const FToken& Marker)
			{
				FClassModel Class;
				Class.Line = Marker.Line;
				for (const FSpecifier& Specifier : ParseSpecifiers(Marker))
				{
					if (Specifier.bIsMeta)
					{
						AddMeta(Class.MetaData, Specifier);
					}
					else if (EqualsIgnoreCase(Specifier.Key, "Abstract"))
					{
						RequireNoValue(Specifier, "UCLASS");
						Class.bAbstract = true;
					}
					else if (EqualsIgnoreCase(Specifier.Key, "Transient"))
					{
						RequireNoValue(Specifier, "UCLASS");
						Class.bTransient = true;
					}
					else if (EqualsIgnoreCase(Specifier.Key, "MinimalAPI"))
					{
						RequireNoValue(Specifier, "UCLASS");
						Class.bMinimalAPI = true;
					}
					else if (EqualsIgnoreCase(Specifier.Key, "Blueprintable"))
					{
						RequireNoValue(Specifier, "UCLASS");
						Class.MetaData["IsBlueprintBase"] = "true";
						Class.MetaData["BlueprintType"] = "true";
					}
					else if (EqualsIgnoreCase(Specifier.Key, "NotBlueprintable"))
					{
						RequireNoValue(Specifier, "UCLASS");
						Class.MetaData["IsBlueprintBase"] = "false";
					}
					else if (EqualsIgnoreCase(Specifier.Key, "BlueprintType"))
					{
						RequireNoValue(Specifier, "UCLASS");
						Class.MetaData["BlueprintType"] = "true";
					}
					else if (EqualsIgnoreCase(Specifier.Key, "ClassGroup"))
					{
						if (!Specifier.bHasValue)
						{
							Fail(Specifier.Line, "specifier 'ClassGroup' of UCLASS needs a value ('ClassGroup=...')");
						}
						std::string Groups = Specifier.Value;
						for (const std::string& Group : Specifier.ListValues)
						{
							Groups += (Groups.empty() ? "" : " ") + Group;
						}
						Class.MetaData["ClassGroupNames"] = Groups;
					}
					else
					{
						Fail(Specifier.Line, "unknown class specifier '" + Specifier.Key + "' in UCLASS(...)");
					}
				}
				AddCommentMetaData(Class.MetaData, Marker);
				if (!IsWord(Peek(), "class"))
				{
					Fail(Peek().Line, "UCLASS(...) must be followed by a class, found " + Describe(Peek()));
				}
				Next();
				Class.Name = ParseTypeName("class");
				const std::string Owner = "class " + Class.Name;
				if (!StartsWithPrefixLetter(Class.Name, 'U'))
				{
					Fail(Marker.Line, "reflected class names start with 'U': '" + Class.Name + "'");
				}
				Class.SuperName = ParseBase(Owner, true, false);
				if (!StartsWithPrefixLetter(Class.SuperName, 'U'))
				{
					Fail(Marker.Line, "the base of " + Owner + " must be an engine object class ('U...'), not '" + Class.SuperName + "'");
				}
				const FToken& Open = ExpectSymbol("{", "to open " + Owner);
				FBodyState State;
				State.Owner = Owner;
				State.bIsClass = true;
				State.Access = EAccess::Private;
				State.Properties = &Class.Properties;
				State.Class = &Class;
				ParseBody(State, Open.Line);
				ExpectSymbol(";", "after the closing '}' of " + Owner);
				if (State.BodyLine == 0)
				{
					Fail(Marker.Line, Owner + " has no GENERATED_BODY()");
				}
				Class.BodyLine = State.BodyLine;
				Class.BodyMacro = State.BodyMacro;
				for (const FFunctionModel& Function : Class.Functions)
				{
					const bool bDeclared = std::find(Class.DeclaredImplementations.begin(), Class.DeclaredImplementations.end(), Function.Name) != Class.DeclaredImplementations.end();
					if (bDeclared && Function.Kind != EFunctionKind::NativeEvent)
					{
						Fail(Function.Line, Owner + " declares " + Function.Name + "_Implementation, but " + Function.Name + " is not a BlueprintNativeEvent");
					}
				}
				Model->Classes.push_back(std::move(Class));
			}

			// Members ------------------------------------------------------------------------------------------

			void ParseProperty(FBodyState& State, const FToken& Marker)
			{
				FPropertyModel Property;
				Property.Line = Marker.Line;
				Property.Access = State.Access;
				const char* EditSpecifier = nullptr;
				const char* BlueprintSpecifier = nullptr;
				for (const FSpecifier& Specifier : ParseSpecifiers(Marker))
				{
					static const std::pair<const char*, std::vector<std::string>> EditFlags[] = {
						{"EditAnywhere", {"CPF_Edit"}},
						{"EditDefaultsOnly", {"CPF_Edit", "CPF_DisableEditOnInstance"}},
						{"EditInstanceOnly", {"CPF_Edit", "CPF_DisableEditOnTemplate"}},
						{"VisibleAnywhere", {"CPF_Edit", "CPF_EditConst"}},
						{"VisibleDefaultsOnly", {"CPF_Edit", "CPF_EditConst", "CPF_DisableEditOnInstance"}},
						{"VisibleInstanceOnly", {"CPF_Edit", "CPF_EditConst", "CPF_DisableEditOnTemplate"}},
					};
					static const std::pair<const char*, std::vector<std::string>> BlueprintFlags[] = {
						{"BlueprintReadWrite", {"CPF_BlueprintVisible"}},
						{"BlueprintReadOnly", {"CPF_BlueprintVisible", "CPF_BlueprintReadOnly"}},
					};
					bool bHandled = false;
					for (const auto& Entry : EditFlags)
					{
						if (EqualsIgnoreCase(Specifier.Key, Entry.first))
						{
							RequireNoValue(Specifier, "UPROPERTY");
							if (EditSpecifier != nullptr)
							{
								Fail(Specifier.Line, std::string("'") + EditSpecifier + "' and '" + Entry.first + "' cannot be combined in UPROPERTY(...)");
							}
							EditSpecifier = Entry.first;
							Property.SpecifierFlags.insert(Property.SpecifierFlags.end(), Entry.second.begin(), Entry.second.end());
							bHandled = true;
						}
					}
					for (const auto& Entry : BlueprintFlags)
					{
						if (EqualsIgnoreCase(Specifier.Key, Entry.first))
						{
							RequireNoValue(Specifier, "UPROPERTY");
							if (BlueprintSpecifier != nullptr)
							{
								Fail(Specifier.Line, std::string("'") + BlueprintSpecifier + "' and '" + Entry.first + "' cannot be combined in UPROPERTY(...)");
							}
							BlueprintSpecifier = Entry.first;
							Property.SpecifierFlags.insert(Property.SpecifierFlags.end(), Entry.second.begin(), Entry.second.end());
							bHandled = true;
						}
					}
					if (bHandled)
					{
						continue;
					}
					if (Specifier.bIsMeta)
					{
						AddMeta(Property.MetaData, Specifier);
					}
					else if (EqualsIgnoreCase(Specifier.Key, "Transient"))
					{
						RequireNoValue(Specifier, "UPROPERTY");
						Property.SpecifierFlags.push_back("CPF_Transient");
					}
					else if (EqualsIgnoreCase(Specifier.Key, "Category"))
					{
						Property.MetaData["Category"] = RequireValue(Specifier, "UPROPERTY");
					}
					else
					{
						Fail(Specifier.Line, "unknown property specifier '" + Specifier.Key + "' in UPROPERTY(...)");
					}
				}
				AddCommentMetaData(Property.MetaData, Marker);

				static const char* const Refused[] = {"static", "constexpr", "thread_local", "mutable", "volatile", "inline", "virtual", "friend", "typedef", "using"};
				if (Peek().Kind == ETokenKind::Identifier && IsOneOf(Peek().Text, Refused))
				{
					Fail(Peek().Line, "'" + Peek().Text + "' cannot be used on a reflected property in " + State.Owner);
				}
				Property.Type = ParseType(ETypeContext::Property, State.Owner);
				if (Property.Type.bConst)
				{
					Fail(Property.Type.Line, "const members cannot be reflected properties (in " + State.Owner + ")");
				}
				const FToken& NameToken = ExpectIdentifier("a property name in " + State.Owner);
				Property.Name = NameToken.Text;
				const FToken& After = Next();
				if (IsSymbol(After, "="))
				{
					SkipInitializer(State.Owner, NameToken.Line);
				}
				else if (IsSymbol(After, "{"))
				{
					SkipGroup(After, State.Owner);
					ExpectSymbol(";", "after property " + Property.Name);
				}
				else if (IsSymbol(After, "["))
				{
					Fail(After.Line, "fixed-size array '" + Property.Name + "' is not supported: use TArray");
				}
				else if (IsSymbol(After, ":"))
				{
					Fail(After.Line, "bit field '" + Property.Name + "' is not supported: use bool");
				}
				else if (IsSymbol(After, ","))
				{
					Fail(After.Line, "declare one member per UPROPERTY(...) ('" + Property.Name + "' is followed by ',')");
				}
				else if (IsSymbol(After, "("))
				{
					Fail(After.Line, "UPROPERTY(...) must be followed by a member variable; '" + Property.Name + "' is a function (use UFUNCTION)");
				}
				else if (!IsSymbol(After, ";"))
				{
					Fail(After.Line, "expected ';' after property " + Property.Name + ", found " + Describe(After));
				}
				for (const FPropertyModel& Existing : *State.Properties)
				{
					if (Existing.Name == Property.Name)
					{
						Fail(NameToken.Line, "property " + Property.Name + " is declared twice in " + State.Owner);
					}
				}
				State.Properties->push_back(std::move(Property));
			}

			void ParseFunction(FBodyState& State, const FToken& Marker)
			{
				FFunctionModel Function;
				Function.Line = Marker.Line;
				Function.Access = State.Access;
				bool bEventSpecifier = false;
				for (const FSpecifier& Specifier : ParseSpecifiers(Marker))
				{
					if (Specifier.bIsMeta)
					{
						AddMeta(Function.MetaData, Specifier);
					}
					else if (EqualsIgnoreCase(Specifier.Key, "BlueprintCallable"))
					{
						RequireNoValue(Specifier, "UFUNCTION");
						Function.bBlueprintCallable = true;
					}
					else if (EqualsIgnoreCase(Specifier.Key, "BlueprintPure"))
					{
						RequireNoValue(Specifier, "UFUNCTION");
						Function.bBlueprintCallable = true;
						Function.bBlueprintPure = true;
					}
					else if (EqualsIgnoreCase(Specifier.Key, "BlueprintNativeEvent") || EqualsIgnoreCase(Specifier.Key, "BlueprintImplementableEvent"))
					{
						RequireNoValue(Specifier, "UFUNCTION");
						if (bEventSpecifier)
						{
							Fail(Specifier.Line, "a function is either a BlueprintNativeEvent or a BlueprintImplementableEvent, not both");
						}
						bEventSpecifier = true;
						Function.Kind = EqualsIgnoreCase(Specifier.Key, "BlueprintNativeEvent") ? EFunctionKind::NativeEvent : EFunctionKind::ImplementableEvent;
					}
					else if (EqualsIgnoreCase(Specifier.Key, "Category") || EqualsIgnoreCase(Specifier.Key, "DisplayName") || EqualsIgnoreCase(Specifier.Key, "Keywords"))
					{
						const std::string Key = EqualsIgnoreCase(Specifier.Key, "Category") ? "Category" : EqualsIgnoreCase(Specifier.Key, "DisplayName") ? "DisplayName" : "Keywords";
						Function.MetaData[Key] = RequireValue(Specifier, "UFUNCTION");
					}
					else
					{
						Fail(Specifier.Line, "unknown function specifier '" + Specifier.Key + "' in UFUNCTION(...)");
					}
				}
				AddCommentMetaData(Function.MetaData, Marker);
				const bool bEvent = Function.Kind != EFunctionKind::Native;

				bool bVirtual = false;
				while (Peek().Kind == ETokenKind::Identifier)
				{
					const std::string& Word = Peek().Text;
					if (Word == "static")
					{
						Function.bStatic = true;
					}
					else if (Word == "virtual")
					{
						bVirtual = true;
					}
					else if (Word != "inline" && Word != "FORCEINLINE")
					{
						break;
					}
					Next();
				}
				static const char* const Refused[] = {"explicit", "constexpr", "friend", "template", "operator", "typename", "auto"};
				if (Peek().Kind == ETokenKind::Identifier && IsOneOf(Peek().Text, Refused))
				{
					Fail(Peek().Line, "'" + Peek().Text + "' is not supported on a reflected function in " + State.Owner);
				}
				if (IsSymbol(Peek(), "~"))
				{
					Fail(Peek().Line, "destructors cannot be reflected functions");
				}
				if (IsWord(Peek(), "void") && !IsSymbol(Peek(1), "*"))
				{
					Next();
				}
				else
				{
					Function.ReturnType = ParseType(ETypeContext::ReturnValue, State.Owner);
					Function.bHasReturn = true;
					if (Function.ReturnType.bConst)
					{
						Fail(Function.ReturnType.Line, "const return values are not supported on reflected functions (in " + State.Owner + ")");
					}
				}
				const FToken& NameToken = ExpectIdentifier("a function name in " + State.Owner);
				Function.Name = NameToken.Text;
				const std::string Owner = State.Owner + "::" + Function.Name;
				if (Function.Name == "operator")
				{
					Fail(NameToken.Line, "operators cannot be reflected functions");
				}
				ExpectSymbol("(", "after the function name " + Function.Name);
				ParseParameters(Function, Owner);

				bool bOverride = false;
				if (IsWord(Peek(), "const"))
				{
					Next();
					Function.bConst = true;
				}
				while (IsWord(Peek(), "override") || IsWord(Peek(), "final"))
				{
					Next();
					bOverride = true;
				}
				if (IsSymbol(Peek(), "&") || IsWord(Peek(), "noexcept") || IsWord(Peek(), "throw") || IsSymbol(Peek(), "-"))
				{
					Fail(Peek().Line, "unsupported qualifier " + Describe(Peek()) + " after the parameters of " + Owner);
				}
				if (IsSymbol(Peek(), "="))
				{
					Fail(Peek().Line, Owner + " cannot be pure, defaulted or deleted: reflected functions need a body");
				}
				if (bEvent && (bVirtual || bOverride))
				{
					Fail(NameToken.Line, Owner + " is an event and cannot be virtual: override " + Function.Name + "_Implementation instead");
				}
				if (bEvent && Function.bStatic)
				{
					Fail(NameToken.Line, Owner + " is an event and cannot be static");
				}
				const FToken& After = Next();
				if (IsSymbol(After, "{"))
				{
					if (bEvent)
					{
						Fail(After.Line, Owner + " is an event: its body is generated, write " + Function.Name + "_Implementation instead");
					}
					SkipGroup(After, State.Owner);
					if (IsSymbol(Peek(), ";"))
					{
						Next();
					}
				}
				else if (!IsSymbol(After, ";"))
				{
					Fail(After.Line, "expected ';' after the declaration of " + Owner + ", found " + Describe(After));
				}
				for (const FFunctionModel& Existing : State.Class->Functions)
				{
					if (Existing.Name == Function.Name)
					{
						Fail(NameToken.Line, "reflected function " + Function.Name + " is declared twice in " + State.Owner + ": overloads are not supported");
					}
				}
				State.Class->Functions.push_back(std::move(Function));
			}

			void ParseParameters(FFunctionModel& Function, const std::string& Owner)
			{
				if (IsWord(Peek(), "void") && IsSymbol(Peek(1), ")"))
				{
					Next();
				}
				while (!IsSymbol(Peek(), ")"))
				{
					FParameterModel Parameter;
					bool bRefSpecifier = false;
					while (IsWord(Peek(), "UPARAM"))
					{
						const FToken& Marker = Next();
						for (const FSpecifier& Specifier : ParseSpecifiers(Marker))
						{
							if (Specifier.bIsMeta)
							{
								AddMeta(Parameter.MetaData, Specifier);
							}
							else if (EqualsIgnoreCase(Specifier.Key, "ref"))
							{
								RequireNoValue(Specifier, "UPARAM");
								bRefSpecifier = true;
							}
							else if (EqualsIgnoreCase(Specifier.Key, "DisplayName"))
							{
								Parameter.MetaData["DisplayName"] = RequireValue(Specifier, "UPARAM");
							}
							else
							{
								Fail(Specifier.Line, "unknown parameter specifier '" + Specifier.Key + "' in UPARAM(...)");
							}
						}
					}
					Parameter.Type = ParseType(ETypeContext::Parameter, Owner);
					Parameter.Line = Parameter.Type.Line;
					if (bRefSpecifier && (!Parameter.Type.bReference || Parameter.Type.bConst))
					{
						Fail(Parameter.Line, "UPARAM(ref) needs a non-const reference parameter (in " + Owner + ")");
					}
					if (Peek().Kind != ETokenKind::Identifier)
					{
						Fail(Peek().Line, "parameters of reflected functions must be named (in " + Owner + ")");
					}
					Parameter.Name = ExpectIdentifier("a parameter name").Text;
					if (Parameter.Name == "ReturnValue")
					{
						Fail(Parameter.Line, "'ReturnValue' is reserved for the result and cannot name a parameter (in " + Owner + ")");
					}
					for (const FParameterModel& Existing : Function.Parameters)
					{
						if (Existing.Name == Parameter.Name)
						{
							Fail(Parameter.Line, "parameter " + Parameter.Name + " is declared twice in " + Owner);
						}
					}
					if (IsSymbol(Peek(), "="))
					{
						Fail(Peek().Line, "default arguments are not supported on reflected functions (parameter " + Parameter.Name + " of " + Owner + ")");
					}
					if (IsSymbol(Peek(), "["))
					{
						Fail(Peek().Line, "array parameters are not supported (parameter " + Parameter.Name + " of " + Owner + ")");
					}
					Function.Parameters.push_back(std::move(Parameter));
					if (IsSymbol(Peek(), ","))
					{
						Next();
						if (IsSymbol(Peek(), ")"))
						{
							Fail(Peek().Line, "expected a parameter after ',' in " + Owner);
						}
					}
					else if (!IsSymbol(Peek(), ")"))
					{
						Fail(Peek().Line, "expected ',' or ')' in the parameters of " + Owner + ", found " + Describe(Peek()));
					}
				}
				Next();
			}

			std::vector<FToken> Tokens;
			std::vector<FComment> Comments;
			std::string Path;
			std::string Stem;
			std::string GeneratedInclude;
			size_t Cursor = 0;
			std::vector<bool> Conditionals;
			bool bSawGeneratedInclude = false;
			FHeaderModel* Model = nullptr;
		};
	}

	FParseResult ParseHeader(const std::string& Text, const std::string& Path)
	{
		FParseResult Result;
		Result.Header.Path = Path;
		try
		{
			std::vector<FToken> Tokens;
			std::vector<FComment> Comments;
			FTokenizer(Text).Run(Tokens, Comments);
			FParser Parser(std::move(Tokens), std::move(Comments), Path);
			Parser.Run(Result.Header);
			Result.bSucceeded = true;
		}
		catch (const FParseFailure& Failure)
		{
			Result.bSucceeded = false;
			Result.Header = FHeaderModel();
			Result.Header.Path = Path;
			Result.Error.Location.Path = Path;
			Result.Error.Location.Line = Failure.Line;
			Result.Error.Message = Failure.Message;
		}
		catch (const std::exception& Exception)
		{
			Result.bSucceeded = false;
			Result.Header = FHeaderModel();
			Result.Header.Path = Path;
			Result.Error.Location.Path = Path;
			Result.Error.Location.Line = 1;
			Result.Error.Message = std::string("cannot parse the header: ") + Exception.what();
		}
		return Result;
	}
}
