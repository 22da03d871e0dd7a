/*
 * Recursive-descent reader that turns tokens from one shared stream into an FTypeRef. Parse takes
 * the leading const and keyword, ParseNamedType settles the kind and consumes whatever belongs to
 * the name, and ParseDeclarator judges what is left. Template arguments lead back into Parse, one
 * level deeper. Every step advances the same stream, so the order of the steps is the grammar.
 * Code after a Stream.Fail call relies on control not coming back.
 */
#include "TypeParser.h"

namespace OstrelHeaderTool
{
	FTypeRef FTypeParser::Parse(ETypeContext Context, const std::string& Owner, int NestingDepth)
	{
		// The declaration itself is depth 0 and each enclosing template adds one, so depths 0 to 4
		// pass and 5 fails. Nested containers are refused only after the inner one has been read,
		// so this limit is what bounds the recursion.
		if (NestingDepth > 4)
		{
			Stream.Fail(Stream.Peek().Line, "type nested too deeply in " + Owner);
		}
		FTypeRef Type;
		Type.Line = Stream.Peek().Line;
		if (FTokenStream::IsWord(Stream.Peek(), "const"))
		{
			Stream.Next();
			Type.bConst = true;
		}
		// An elaborated type ("class UObject*") names the same type.
		if (FTokenStream::IsWord(Stream.Peek(), "class") || FTokenStream::IsWord(Stream.Peek(), "struct") ||
		    FTokenStream::IsWord(Stream.Peek(), "enum"))
		{
			Stream.Next();
		}
		// Tested before an identifier is demanded, so that "::Name" gets the message about
		// qualified names.
		if (FTokenStream::IsSymbol(Stream.Peek(), "::"))
		{
			Stream.Fail(Stream.Peek().Line, "qualified type names are not supported (in " + Owner + ")");
		}
		const FToken& NameToken = Stream.ExpectIdentifier("a type in " + Owner);
		if (FTokenStream::IsSymbol(Stream.Peek(), "::"))
		{
			Stream.Fail(NameToken.Line, "qualified type names are not supported: '" + NameToken.Text +
			                                "::" + Stream.Peek(1).Text + "' (in " + Owner + ")");
		}
		ParseNamedType(Type, NameToken, Owner, NestingDepth);
		ParseDeclarator(Type, Context, Owner);
		return Type;
	}

	void FTypeParser::ParseNamedType(FTypeRef& Type, const FToken& NameToken, const std::string& Owner,
	                                 int NestingDepth)
	{
		static const std::pair<const char*, ETypeKind> Simple[] = {
		    {"uint8", ETypeKind::Byte},    {"int8", ETypeKind::Int8},     {"int16", ETypeKind::Int16},
		    {"uint16", ETypeKind::UInt16}, {"int32", ETypeKind::Int},     {"uint32", ETypeKind::UInt32},
		    {"int64", ETypeKind::Int64},   {"uint64", ETypeKind::UInt64}, {"float", ETypeKind::Float},
		    {"double", ETypeKind::Double}, {"bool", ETypeKind::Bool},     {"FName", ETypeKind::Name},
		    {"FString", ETypeKind::Str},   {"FText", ETypeKind::Text}};
		static const char* const Unsized[] = {"int",  "unsigned", "signed",   "short",    "long",
		                                      "char", "wchar_t",  "char16_t", "char32_t", "size_t",
		                                      "auto", "void",     "decltype", "typename"};
		static const char* const Templates[] = {"TArray", "TMap", "TSubclassOf", "TEnumAsByte"};

		const std::string& Name = NameToken.Text;
		// The bare name is the spelling of simple, structure and named types; the pointer and
		// template branches overwrite it.
		Type.ValueSpelling = Name;
		for (const auto& Entry : Simple)
		{
			if (Name == Entry.first)
			{
				Type.Kind = Entry.second;
				return;
			}
		}
		// 'void' is also in Unsized, so this test must come first for its own message to appear.
		if (Name == "void")
		{
			Stream.Fail(NameToken.Line,
			            "'void' is only allowed as the return type of a reflected function (in " + Owner + ")");
		}
		// Without this check a word such as "long" would reach the last branch and pass as a Named
		// type.
		if (IsOneOf(Name, Unsized))
		{
			Stream.Fail(NameToken.Line, "unsupported type '" + Name + "' in " + Owner +
			                                ": reflected types use int32, uint8, int64 and the other sized integers");
		}
		// Tested before the prefix letters, so any name followed by '<' is judged by
		// ParseTemplateArguments, which refuses the templates it does not know.
		if (FTokenStream::IsSymbol(Stream.Peek(), "<"))
		{
			ParseTemplateArguments(Type, Name, Owner, NestingDepth);
		}
		else if (IsOneOf(Name, Templates))
		{
			Stream.Fail(NameToken.Line, "'" + Name + "' needs template arguments (in " + Owner + ")");
		}
		else if (StartsWithPrefixLetter(Name, 'U'))
		{
			if (!FTokenStream::IsSymbol(Stream.Peek(), "*"))
			{
				Stream.Fail(NameToken.Line,
				            "engine object type '" + Name + "' must be held by pointer ('" + Name + "*') in " + Owner);
			}
			// The '*' is consumed here as part of the object type. Any '*' that ParseDeclarator
			// still finds is therefore a second one, as in "UObject**".
			Stream.Next();
			// "UClass*" gets the same Kind and TypeName as TSubclassOf<UObject>; only
			// ValueSpelling tells them apart.
			Type.Kind = Name == "UClass" ? ETypeKind::Class : ETypeKind::Object;
			Type.TypeName = Name == "UClass" ? "UObject" : Name;
			Type.ValueSpelling = Name + "*";
		}
		else if (StartsWithPrefixLetter(Name, 'T'))
		{
			Stream.Fail(NameToken.Line, "unsupported template type '" + Name + "' in " + Owner);
		}
		else
		{
			// Only the prefix is examined: "FBone" becomes Struct and "EBone" becomes Named,
			// whether or not such a type exists.
			Type.Kind = StartsWithPrefixLetter(Name, 'F') ? ETypeKind::Struct : ETypeKind::Named;
			Type.TypeName = Name;
		}
	}

	void FTypeParser::ParseDeclarator(FTypeRef& Type, ETypeContext Context, const std::string& Owner)
	{
		if (FTokenStream::IsWord(Stream.Peek(), "const"))
		{
			Stream.Fail(Stream.Peek().Line, "write 'const' before the type, not after it (in " + Owner + ")");
		}
		if (FTokenStream::IsSymbol(Stream.Peek(), "*"))
		{
			if (Type.Kind == ETypeKind::Object || Type.Kind == ETypeKind::Class)
			{
				Stream.Fail(Stream.Peek().Line, "pointers to pointers are not supported (in " + Owner + ")");
			}
			Stream.Fail(Stream.Peek().Line, "pointers to '" + Type.ValueSpelling + "' are not supported in " + Owner +
			                                    ": only engine object pointers ('U...*') are reflected");
		}
		if (FTokenStream::IsSymbol(Stream.Peek(), "&"))
		{
			if (Context != ETypeContext::Parameter)
			{
				Stream.Fail(Stream.Peek().Line,
				            "references are only supported for parameters of reflected functions (in " + Owner + ")");
			}
			Stream.Next();
			// An rvalue reference shows up as two '&' tokens in a row, so the second is looked for
			// once the first is consumed.
			if (FTokenStream::IsSymbol(Stream.Peek(), "&"))
			{
				Stream.Fail(Stream.Peek().Line, "rvalue references are not supported (in " + Owner + ")");
			}
			Type.bReference = true;
		}
		// Only arguments read through Parse get here with this context: "TArray<const int32>"
		// fails, while "const TArray<int32>&" is a valid parameter.
		if (Context == ETypeContext::TemplateArgument && Type.bConst)
		{
			Stream.Fail(Type.Line, "container elements cannot be const (in " + Owner + ")");
		}
	}

	void FTypeParser::ParseTemplateArguments(FTypeRef& Type, const std::string& Name, const std::string& Owner,
	                                         int NestingDepth)
	{
		// Kept because the arguments may run over several lines, while the later errors should
		// point at the '<'.
		const int Line = Stream.Peek().Line;
		Stream.Next();
		// These two take a bare name and bypass Parse, which would refuse "TSubclassOf<UObject>"
		// for lacking a '*'.
		if (Name == "TSubclassOf" || Name == "TEnumAsByte")
		{
			if (FTokenStream::IsWord(Stream.Peek(), "class") || FTokenStream::IsWord(Stream.Peek(), "enum"))
			{
				Stream.Next();
			}
			const FToken& Argument = Stream.ExpectIdentifier("a type name in " + Name + "<...>");
			if (Name == "TSubclassOf" && !StartsWithPrefixLetter(Argument.Text, 'U'))
			{
				Stream.Fail(Argument.Line, "TSubclassOf needs an engine object class ('U...'), not '" + Argument.Text +
				                               "' (in " + Owner + ")");
			}
			Stream.ExpectSymbol(">", "to close " + Name + "<...>");
			Type.Kind = Name == "TSubclassOf" ? ETypeKind::Class : ETypeKind::EnumAsByte;
			Type.TypeName = Argument.Text;
			Type.ValueSpelling = Name + "<" + Argument.Text + ">";
			return;
		}
		if (Name != "TArray" && Name != "TMap")
		{
			Stream.Fail(Line, "unsupported template type '" + Name + "' in " + Owner);
		}
		Type.Kind = Name == "TArray" ? ETypeKind::Array : ETypeKind::Map;
		const size_t Expected = Name == "TArray" ? 1 : 2;
		// Reads at least one argument, so "TArray<>" fails inside Parse. Surplus arguments are
		// collected too, which lets the count check below report them.
		while (true)
		{
			FTypeRef Argument = Parse(ETypeContext::TemplateArgument, Owner, NestingDepth + 1);
			if (Argument.Kind == ETypeKind::Array || Argument.Kind == ETypeKind::Map)
			{
				Stream.Fail(Argument.Line, "nested containers are not supported (in " + Owner + ")");
			}
			Type.Args.push_back(std::move(Argument));
			if (FTokenStream::IsSymbol(Stream.Peek(), ","))
			{
				Stream.Next();
				continue;
			}
			break;
		}
		// Each level consumes a single '>', so "TArray<TSubclassOf<UObject>>" needs the stream to
		// deliver its ending as two symbols.
		Stream.ExpectSymbol(">", "to close " + Name + "<...>");
		if (Type.Args.size() != Expected)
		{
			Stream.Fail(Line, Name + " takes " + std::to_string(Expected) + " type argument" +
			                      (Expected == 1 ? "" : "s") + " (in " + Owner + ")");
		}
		// Rebuilt from the parsed arguments, so the source's spacing is lost: "TMap<FName,float>"
		// becomes "TMap<FName, float>". The count check above guarantees that the indexed
		// arguments exist.
		Type.ValueSpelling = Name + "<" + Type.Args[0].ValueSpelling +
		                     (Expected == 2 ? ", " + Type.Args[1].ValueSpelling : std::string()) + ">";
	}
} // namespace OstrelHeaderTool
