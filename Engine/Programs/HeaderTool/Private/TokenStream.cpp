/*
 * Walks one header's tokens with a single cursor and keeps the preprocessor state that reflection
 * depends on. The Expect and Skip methods build on Peek and Next. Directives are tokens in the
 * same sequence, so code that steps over one has to pass it to HandleDirective, as SkipGroup and
 * SkipInitializer do. BeginReflectedDeclaration then judges a marker by the state gathered so far,
 * which makes reading in source order essential. Errors leave as an FParseFailure carrying a line
 * and a message.
 */
#include "TokenStream.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace OstrelHeaderTool
{
	bool EqualsIgnoreCase(const std::string& A, const char* B)
	{
		size_t Index = 0;
		for (; Index < A.size() && B[Index] != '\0'; ++Index)
		{
			// The casts matter because std::tolower is undefined for negative values other than
			// EOF, which a plain char can hold.
			if (std::tolower(static_cast<unsigned char>(A[Index])) !=
			    std::tolower(static_cast<unsigned char>(B[Index])))
			{
				return false;
			}
		}
		// Both strings must end together; otherwise "ref" would match "refs".
		return Index == A.size() && B[Index] == '\0';
	}

	bool StartsWithPrefixLetter(const std::string& Name, char Prefix)
	{
		// The second letter must be a capital, so "Unit" does not count as having the prefix 'U'.
		return Name.size() >= 2 && Name[0] == Prefix && std::isupper(static_cast<unsigned char>(Name[1]));
	}

	bool EndsWith(const std::string& Text, const std::string& Suffix)
	{
		// The length test has to come first, as the unsigned subtraction would wrap for a suffix
		// longer than the text.
		return Text.size() >= Suffix.size() && Text.compare(Text.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
	}

	namespace
	{
		const char* const TypeMarkers[] = {"UCLASS", "USTRUCT", "UENUM"};
		const char* const MemberMarkers[] = {
		    "UPROPERTY", "UFUNCTION", "GENERATED_BODY", "GENERATED_UCLASS_BODY", "GENERATED_USTRUCT_BODY",
		    "UMETA",     "UPARAM"};
		const char* const UnsupportedMarkers[] = {"UINTERFACE", "UDELEGATE", "GENERATED_IINTERFACE_BODY",
		                                          "GENERATED_UINTERFACE_BODY"};
	} // namespace

	bool IsTypeMarker(const std::string& Word)
	{
		return IsOneOf(Word, TypeMarkers);
	}

	bool IsAnyMarker(const std::string& Word)
	{
		return IsOneOf(Word, TypeMarkers) || IsOneOf(Word, MemberMarkers) || IsOneOf(Word, UnsupportedMarkers);
	}

	FTokenStream::FTokenStream(std::vector<FToken>&& InTokens, std::vector<FComment>&& InComments,
	                           const std::string& Path)
	    : Tokens(std::move(InTokens)), Comments(std::move(InComments))
	{
		// Both separators are accepted, and only the last extension is dropped: "Dir/A.B.h" gives
		// "A.B.generated.h".
		const size_t Slash = Path.find_last_of("/\\");
		const std::string FileName = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
		const size_t Dot = FileName.rfind('.');
		GeneratedInclude = (Dot == std::string::npos ? FileName : FileName.substr(0, Dot)) + ".generated.h";
	}

	// Needs at least one token, since an offset past the end falls back to the last one. AtEnd and
	// the skipping loops rely on that last token being End.
	const FToken& FTokenStream::Peek(size_t Offset) const
	{
		const size_t Index = Cursor + Offset;
		return Index < Tokens.size() ? Tokens[Index] : Tokens.back();
	}

	const FToken& FTokenStream::Next()
	{
		const FToken& Token = Peek();
		// The cursor stops on the last token, so calling Next() at the end returns it again. A
		// loop built on Next() must therefore test for End itself.
		if (Cursor < Tokens.size() - 1)
		{
			++Cursor;
		}
		return Token;
	}

	void FTokenStream::Fail(int Line, const std::string& Message) const
	{
		throw FParseFailure{Line, Message};
	}

	std::string FTokenStream::Describe(const FToken& Token)
	{
		switch (Token.Kind)
		{
			case ETokenKind::End:
				return "the end of the file";
			case ETokenKind::Directive:
				// The text holds the directive without its '#'. Cutting at the first space shows
				// only the name; with no space, find returns npos and the whole text is kept.
				return "'#" + Token.Text.substr(0, Token.Text.find(' ')) + "'";
			default:
				return "'" + Token.Text + "'";
		}
	}

	const FToken& FTokenStream::ExpectSymbol(const char* Symbol, const std::string& Where)
	{
		const FToken& Token = Peek();
		if (!IsSymbol(Token, Symbol))
		{
			Fail(Token.Line, std::string("expected '") + Symbol + "' " + Where + ", found " + Describe(Token));
		}
		return Next();
	}

	const FToken& FTokenStream::ExpectIdentifier(const std::string& What)
	{
		const FToken& Token = Peek();
		if (Token.Kind != ETokenKind::Identifier)
		{
			Fail(Token.Line, "expected " + What + ", found " + Describe(Token));
		}
		// Markers are ordinary identifiers to the tokenizer, so without this test one could be
		// taken for a type or member name.
		if (IsAnyMarker(Token.Text))
		{
			FailMisplacedMarker(Token, "");
		}
		return Next();
	}

	void FTokenStream::HandleDirective(const FToken& Token)
	{
		const std::string& Content = Token.Text;
		size_t NameEnd = 0;
		// Stops at the first non-letter, so a name is found even when no space follows it, as in
		// "include<vector>".
		while (NameEnd < Content.size() && std::isalpha(static_cast<unsigned char>(Content[NameEnd])))
		{
			++NameEnd;
		}
		const std::string Name = Content.substr(0, NameEnd);
		if (Name == "if" || Name == "ifdef")
		{
			// "else" and "elif" have no branch here, so the entry stays until "endif" and the
			// alternative code counts as conditional too.
			Conditionals.push_back(true);
		}
		else if (Name == "ifndef")
		{
			// Include guards and "define unless defined" blocks are not conditional code.
			Conditionals.push_back(false);
		}
		else if (Name == "endif")
		{
			// Popping an empty vector is undefined, so an unmatched "endif" is ignored.
			if (!Conditionals.empty())
			{
				Conditionals.pop_back();
			}
		}
		else if (Name == "include")
		{
			const std::string Target = Trim(Content.substr(NameEnd));
			// Stays empty when the target is neither quoted nor in angle brackets, such as a
			// macro; it then counts as an ordinary include.
			std::string Included;
			if (Target.size() >= 2 && (Target[0] == '"' || Target[0] == '<'))
			{
				const size_t Close = Target.find(Target[0] == '"' ? '"' : '>', 1);
				// Close is an index that includes the opening quote, hence the minus one: for
				// "A.h" in quotes Close is 4 and three characters are taken from index 1.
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
				Fail(Token.Line,
				     "'#include' after \"" + GeneratedInclude + "\": the generated header must be the last include");
			}
		}
	}

	bool FTokenStream::IsInConditional() const
	{
		// One conditional level is enough, however deep: an include guard around an '#if' gives
		// {false, true}, so the answer is true until that '#if' closes.
		return std::find(Conditionals.begin(), Conditionals.end(), true) != Conditionals.end();
	}

	void FTokenStream::BeginReflectedDeclaration(const FToken& Marker)
	{
		if (IsInConditional())
		{
			Fail(Marker.Line,
			     "'" + Marker.Text + "' inside an '#if' block: reflected declarations cannot be conditional");
		}
		if (!bSawGeneratedInclude)
		{
			Fail(Marker.Line, "'" + Marker.Text + "' before '#include \"" + GeneratedInclude +
			                      "\"': a header with reflected types must include its generated header last, before "
			                      "the first of them");
		}
	}

	void FTokenStream::FailMisplacedMarker(const FToken& Token, const std::string& Owner) const
	{
		const std::string Name = "'" + Token.Text + "'";
		// Must precede the "GENERATED_" test below, because two of the unsupported markers share
		// that prefix and would get the wrong message.
		if (IsOneOf(Token.Text, UnsupportedMarkers))
		{
			Fail(Token.Line, Name + " is not supported by the header tool");
		}
		if (IsOneOf(Token.Text, TypeMarkers))
		{
			Fail(Token.Line, Name + " inside " + (Owner.empty() ? "another declaration" : Owner) +
			                     ": reflected types cannot be nested");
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
		// rfind with position 0 can only match at the start, which makes this a prefix test.
		if (Token.Text.rfind("GENERATED_", 0) == 0)
		{
			Fail(Token.Line, Name + " outside a reflected type: the class or structure needs UCLASS() or USTRUCT()");
		}
		Fail(Token.Line, Name + " is only allowed inside a reflected class or structure");
	}

	void FTokenStream::AddCommentMetaData(FMetaData& MetaData, const FToken& Token, const std::string& Prefix) const
	{
		// An index outside the list, such as a negative one, means there is no comment to add.
		if (Token.CommentIndex < 0 || Token.CommentIndex >= int(Comments.size()))
		{
			return;
		}
		const FComment& Comment = Comments[Token.CommentIndex];
		MetaData[Prefix + "Comment"] = Comment.Raw;
		// A tooltip already in the metadata wins over the comment, so explicit metadata must be
		// added before this call to take precedence. The "Comment" key is overwritten regardless.
		if (!Comment.ToolTip.empty() && MetaData.find(Prefix + "ToolTip") == MetaData.end())
		{
			MetaData[Prefix + "ToolTip"] = Comment.ToolTip;
		}
	}

	void FTokenStream::SkipGroup(const FToken& Open, const std::string& Owner)
	{
		const std::string OpenText = Open.Text;
		// Only brackets of the opening kind are counted; others pass as plain tokens. For "{ f();
		// { } }" Depth goes from 1 to 2, back to 1 and then to 0, leaving the cursor after the
		// last '}'.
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
				// Directives inside skipped code still count; missing an '#if' or "endif" here
				// would leave Conditionals wrong for the rest of the header.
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

	void FTokenStream::SkipInitializer(const std::string& Owner, int Line)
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
			// Braces belonging to the initialiser are consumed by SkipGroup, so a '}' seen here
			// closes the enclosing body and the ';' is missing.
			if (IsSymbol(Token, "}"))
			{
				Fail(Token.Line, "expected ';' after the declaration in " + Owner + ", found '}'");
			}
			if (IsSymbol(Token, "{") || IsSymbol(Token, "(") || IsSymbol(Token, "["))
			{
				// Skipping the group whole keeps a ';' inside it, as in a lambda's body, from
				// ending the declaration early.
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
} // namespace OstrelHeaderTool
