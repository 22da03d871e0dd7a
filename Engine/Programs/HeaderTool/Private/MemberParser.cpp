/*
 * Parses the reflected members of a class or structure body, one call per UPROPERTY or UFUNCTION
 * marker. Each call reads the specifiers, then the declaration from left to right through the
 * shared token stream, and adds a finished model to the lists reached through FBodyState. Steps
 * must keep the order of the C++ syntax, since each takes its tokens off the stream. Forms the
 * tool does not support are refused with a message at the line concerned; initializers and inline
 * bodies are skipped.
 */
#include "MemberParser.h"

#include "SpecifierReader.h"
#include "TypeParser.h"

#include <utility>

namespace OstrelHeaderTool
{
	void FMemberParser::ParseProperty(FBodyState& State, const FToken& Marker)
	{
		FPropertyModel Property;
		Property.Line = Marker.Line;
		Property.Access = State.Access;
		FSpecifiers Specifiers = FSpecifierReader(Stream).Read(Marker, ESpecifierSite::Property);
		Property.MetaData = std::move(Specifiers.MetaData);
		Property.SpecifierFlags = std::move(Specifiers.Flags);
		Stream.AddCommentMetaData(Property.MetaData, Marker);

		static const char* const Refused[] = {"static", "constexpr", "thread_local", "mutable", "volatile",
		                                      "inline", "virtual",   "friend",       "typedef", "using"};
		// Tested before the type is parsed, so the message names the offending word.
		if (Stream.Peek().Kind == ETokenKind::Identifier && IsOneOf(Stream.Peek().Text, Refused))
		{
			Stream.Fail(Stream.Peek().Line,
			            "'" + Stream.Peek().Text + "' cannot be used on a reflected property in " + State.Owner);
		}
		Property.Type = FTypeParser(Stream).Parse(ETypeContext::Property, State.Owner);
		if (Property.Type.bConst)
		{
			Stream.Fail(Property.Type.Line, "const members cannot be reflected properties (in " + State.Owner + ")");
		}
		const FToken& NameToken = Stream.ExpectIdentifier("a property name in " + State.Owner);
		Property.Name = NameToken.Text;
		// The token after the name decides what was declared: ';', '=' and '{' are accepted, and
		// the other branches exist to give a precise reason for common mistakes.
		const FToken& After = Stream.Next();
		if (FTokenStream::IsSymbol(After, "="))
		{
			Stream.SkipInitializer(State.Owner, NameToken.Line);
		}
		else if (FTokenStream::IsSymbol(After, "{"))
		{
			// Unlike the '=' form, the braces do not end the declaration, so the ';' is required
			// separately.
			Stream.SkipGroup(After, State.Owner);
			Stream.ExpectSymbol(";", "after property " + Property.Name);
		}
		else if (FTokenStream::IsSymbol(After, "["))
		{
			Stream.Fail(After.Line, "fixed-size array '" + Property.Name + "' is not supported: use TArray");
		}
		else if (FTokenStream::IsSymbol(After, ":"))
		{
			Stream.Fail(After.Line, "bit field '" + Property.Name + "' is not supported: use bool");
		}
		else if (FTokenStream::IsSymbol(After, ","))
		{
			Stream.Fail(After.Line,
			            "declare one member per UPROPERTY(...) ('" + Property.Name + "' is followed by ',')");
		}
		else if (FTokenStream::IsSymbol(After, "("))
		{
			Stream.Fail(After.Line, "UPROPERTY(...) must be followed by a member variable; '" + Property.Name +
			                            "' is a function (use UFUNCTION)");
		}
		else if (!FTokenStream::IsSymbol(After, ";"))
		{
			Stream.Fail(After.Line,
			            "expected ';' after property " + Property.Name + ", found " + FTokenStream::Describe(After));
		}
		// Compares exact names with the members already read for this owner. Checking before the
		// push keeps the property from matching itself.
		for (const FPropertyModel& Existing : *State.Properties)
		{
			if (Existing.Name == Property.Name)
			{
				Stream.Fail(NameToken.Line, "property " + Property.Name + " is declared twice in " + State.Owner);
			}
		}
		// Added last, once the whole declaration has been accepted. Property is moved from and
		// must not be used afterwards.
		State.Properties->push_back(std::move(Property));
	}

	void FMemberParser::ParseFunction(FBodyState& State, const FToken& Marker)
	{
		FFunctionModel Function;
		Function.Line = Marker.Line;
		Function.Access = State.Access;
		FSpecifiers Specifiers = FSpecifierReader(Stream).Read(Marker, ESpecifierSite::Function);
		Function.MetaData = std::move(Specifiers.MetaData);
		Function.SpecifierFlags = std::move(Specifiers.Flags);
		// The kind comes from the specifier alone and is needed below, where events are held to
		// stricter rules than native functions.
		Function.Kind =
		    Specifiers.Names.count("BlueprintNativeEvent") != 0 ? EFunctionKind::NativeEvent : EFunctionKind::Native;
		Stream.AddCommentMetaData(Function.MetaData, Marker);

		// Virtual and override are not stored in the model; they are kept only for the event check
		// below.
		const bool bVirtual = ParseFunctionPrefix(Function, State.Owner);
		const FToken& NameToken = Stream.ExpectIdentifier("a function name in " + State.Owner);
		Function.Name = NameToken.Text;
		const std::string Owner = State.Owner + "::" + Function.Name;
		// Catches operators with a return type, such as "bool operator==". A conversion such as
		// "operator bool" is already refused by ParseFunctionPrefix.
		if (Function.Name == "operator")
		{
			Stream.Fail(NameToken.Line, "operators cannot be reflected functions");
		}
		Stream.ExpectSymbol("(", "after the function name " + Function.Name);
		ParseParameters(Function, Owner);
		const bool bOverride = ParseFunctionSuffix(Function, Owner);

		const bool bEvent = Function.Kind != EFunctionKind::Native;
		// Either word is enough to refuse: an event's own body is generated, and the overridable
		// part is the _Implementation function.
		if (bEvent && (bVirtual || bOverride))
		{
			Stream.Fail(NameToken.Line, Owner + " is an event and cannot be virtual: override " + Function.Name +
			                                "_Implementation instead");
		}
		if (bEvent && Function.bStatic)
		{
			Stream.Fail(NameToken.Line, Owner + " is an event and cannot be static");
		}
		// Leaves the stream after the declaration, ready for the next member.
		SkipFunctionBody(Function, State.Owner, Owner);
		for (const FFunctionModel& Existing : State.Class->Functions)
		{
			// Only names are compared, so an overload with different parameters is refused as
			// well.
			if (Existing.Name == Function.Name)
			{
				Stream.Fail(NameToken.Line, "reflected function " + Function.Name + " is declared twice in " +
				                                State.Owner + ": overloads are not supported");
			}
		}
		State.Class->Functions.push_back(std::move(Function));
	}

	// Takes the leading words in any order, then the return type, and stops before the function
	// name. Returns whether "virtual" was among the words; "static" is recorded in Function, while
	// the inline words are dropped.
	bool FMemberParser::ParseFunctionPrefix(FFunctionModel& Function, const std::string& ClassOwner)
	{
		bool bVirtual = false;
		while (Stream.Peek().Kind == ETokenKind::Identifier)
		{
			const std::string& Word = Stream.Peek().Text;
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
			Stream.Next();
		}
		static const char* const Refused[] = {"explicit", "constexpr", "friend", "template",
		                                      "operator", "typename",  "auto"};
		if (Stream.Peek().Kind == ETokenKind::Identifier && IsOneOf(Stream.Peek().Text, Refused))
		{
			Stream.Fail(Stream.Peek().Line,
			            "'" + Stream.Peek().Text + "' is not supported on a reflected function in " + ClassOwner);
		}
		// Reached for "virtual ~UName()" too, because "virtual" was consumed above.
		if (FTokenStream::IsSymbol(Stream.Peek(), "~"))
		{
			Stream.Fail(Stream.Peek().Line, "destructors cannot be reflected functions");
		}
		// A plain "void" means no result, so ReturnType and bHasReturn are left alone. "void*"
		// goes on to the type parser.
		if (FTokenStream::IsWord(Stream.Peek(), "void") && !FTokenStream::IsSymbol(Stream.Peek(1), "*"))
		{
			Stream.Next();
			return bVirtual;
		}
		Function.ReturnType = FTypeParser(Stream).Parse(ETypeContext::ReturnValue, ClassOwner);
		Function.bHasReturn = true;
		if (Function.ReturnType.bConst)
		{
			Stream.Fail(Function.ReturnType.Line,
			            "const return values are not supported on reflected functions (in " + ClassOwner + ")");
		}
		return bVirtual;
	}

	bool FMemberParser::ParseFunctionSuffix(FFunctionModel& Function, const std::string& Owner)
	{
		if (FTokenStream::IsWord(Stream.Peek(), "const"))
		{
			Stream.Next();
			Function.bConst = true;
		}
		bool bOverride = false;
		// "final" counts like "override" here, so an event marked with either is refused by
		// ParseFunction.
		while (FTokenStream::IsWord(Stream.Peek(), "override") || FTokenStream::IsWord(Stream.Peek(), "final"))
		{
			Stream.Next();
			bOverride = true;
		}
		const FToken& Next = Stream.Peek();
		// The tokenizer emits single characters, so "&" also catches "&&", and "-" is the start of
		// a trailing return type's "->".
		if (FTokenStream::IsSymbol(Next, "&") || FTokenStream::IsWord(Next, "noexcept") ||
		    FTokenStream::IsWord(Next, "throw") || FTokenStream::IsSymbol(Next, "-"))
		{
			Stream.Fail(Next.Line,
			            "unsupported qualifier " + FTokenStream::Describe(Next) + " after the parameters of " + Owner);
		}
		if (FTokenStream::IsSymbol(Next, "="))
		{
			Stream.Fail(Next.Line, Owner + " cannot be pure, defaulted or deleted: reflected functions need a body");
		}
		return bOverride;
	}

	void FMemberParser::SkipFunctionBody(const FFunctionModel& Function, const std::string& ClassOwner,
	                                     const std::string& Owner)
	{
		const FToken& After = Stream.Next();
		if (FTokenStream::IsSymbol(After, "{"))
		{
			// Only a native function may have its body in the header.
			if (Function.Kind != EFunctionKind::Native)
			{
				Stream.Fail(After.Line, Owner + " is an event: its body is generated, write " + Function.Name +
				                            "_Implementation instead");
			}
			Stream.SkipGroup(After, ClassOwner);
			// A ';' after an inline body is optional and is consumed so that it is not left for
			// the next member.
			if (FTokenStream::IsSymbol(Stream.Peek(), ";"))
			{
				Stream.Next();
			}
		}
		else if (!FTokenStream::IsSymbol(After, ";"))
		{
			Stream.Fail(After.Line,
			            "expected ';' after the declaration of " + Owner + ", found " + FTokenStream::Describe(After));
		}
	}

	void FMemberParser::ParseParameters(FFunctionModel& Function, const std::string& Owner)
	{
		// "(void)" is an empty list. "void*" does not match, because the token after "void" must
		// be ')'.
		if (FTokenStream::IsWord(Stream.Peek(), "void") && FTokenStream::IsSymbol(Stream.Peek(1), ")"))
		{
			Stream.Next();
		}
		while (!FTokenStream::IsSymbol(Stream.Peek(), ")"))
		{
			FParameterModel Parameter;
			bool bRefSpecifier = false;
			// UPARAM may be repeated: a later value replaces an earlier one for the same key, and
			// "ref" in any of them counts.
			while (FTokenStream::IsWord(Stream.Peek(), "UPARAM"))
			{
				FSpecifiers Specifiers = FSpecifierReader(Stream).Read(Stream.Next(), ESpecifierSite::Parameter);
				for (const auto& Pair : Specifiers.MetaData)
				{
					Parameter.MetaData[Pair.first] = Pair.second;
				}
				bRefSpecifier = bRefSpecifier || Specifiers.Names.count("ref") != 0;
			}
			Parameter.Type = FTypeParser(Stream).Parse(ETypeContext::Parameter, Owner);
			Parameter.Line = Parameter.Type.Line;
			// With UPARAM(ref), "FVector& A" passes, while "FVector A" and "const FVector& A"
			// fail.
			if (bRefSpecifier && (!Parameter.Type.bReference || Parameter.Type.bConst))
			{
				Stream.Fail(Parameter.Line, "UPARAM(ref) needs a non-const reference parameter (in " + Owner + ")");
			}
			// Checked before ExpectIdentifier so that an unnamed parameter gets a message of its
			// own.
			if (Stream.Peek().Kind != ETokenKind::Identifier)
			{
				Stream.Fail(Stream.Peek().Line, "parameters of reflected functions must be named (in " + Owner + ")");
			}
			Parameter.Name = Stream.ExpectIdentifier("a parameter name").Text;
			if (Parameter.Name == "ReturnValue")
			{
				Stream.Fail(Parameter.Line,
				            "'ReturnValue' is reserved for the result and cannot name a parameter (in " + Owner + ")");
			}
			// Runs before the push, so a parameter is compared only with those to its left.
			for (const FParameterModel& Existing : Function.Parameters)
			{
				if (Existing.Name == Parameter.Name)
				{
					Stream.Fail(Parameter.Line, "parameter " + Parameter.Name + " is declared twice in " + Owner);
				}
			}
			if (FTokenStream::IsSymbol(Stream.Peek(), "="))
			{
				Stream.Fail(Stream.Peek().Line,
				            "default arguments are not supported on reflected functions (parameter " + Parameter.Name +
				                " of " + Owner + ")");
			}
			if (FTokenStream::IsSymbol(Stream.Peek(), "["))
			{
				Stream.Fail(Stream.Peek().Line,
				            "array parameters are not supported (parameter " + Parameter.Name + " of " + Owner + ")");
			}
			Function.Parameters.push_back(std::move(Parameter));
			if (FTokenStream::IsSymbol(Stream.Peek(), ","))
			{
				Stream.Next();
				// Without this test, "(int32 A,)" would pass, because the loop ends at any ')'.
				if (FTokenStream::IsSymbol(Stream.Peek(), ")"))
				{
					Stream.Fail(Stream.Peek().Line, "expected a parameter after ',' in " + Owner);
				}
			}
			else if (!FTokenStream::IsSymbol(Stream.Peek(), ")"))
			{
				Stream.Fail(Stream.Peek().Line, "expected ',' or ')' in the parameters of " + Owner + ", found " +
				                                    FTokenStream::Describe(Stream.Peek()));
			}
		}
		// The loop ends only at ')', which is taken here so that ParseFunctionSuffix starts right
		// after the list.
		Stream.Next();
	}
} // namespace OstrelHeaderTool
