/*
 * Turns a header's token stream into models of the enumerations, structures and classes marked for
 * reflection, and reports through the stream where a declaration breaks the supported form. Run
 * walks the file scope, counting braces, and hands over to one parser per marker kind. That parser
 * reads specifiers, name and base in source order, because all of them advance the same stream.
 * Structures and classes then share one body loop, which works on an FBodyState holding pointers
 * into the model being built. A model is appended to the output only once its whole declaration
 * has been parsed.
 */
#include "DeclarationParser.h"

#include "MemberParser.h"
#include "SpecifierReader.h"

#include <algorithm>
#include <utility>

namespace OstrelHeaderTool
{
	// Out is kept by pointer and only appended to, so it must outlive the parsing and keeps
	// whatever it already held.
	void FDeclarationParser::Run(FHeaderModel& Out)
	{
		Model = &Out;
		// Counts only braces met at file level. The parsers called below consume the braces of
		// reflected types themselves, so after one returns Depth is still 0.
		int Depth = 0;
		while (Stream.Peek().Kind != ETokenKind::End)
		{
			const FToken& Token = Stream.Next();
			if (Token.Kind == ETokenKind::Directive)
			{
				Stream.HandleDirective(Token);
			}
			else if (FTokenStream::IsSymbol(Token, "{"))
			{
				++Depth;
			}
			else if (FTokenStream::IsSymbol(Token, "}"))
			{
				// The clamp stops an unmatched '}' from taking the count negative, which would let
				// a later '{' bring it back to 0 and hide real nesting.
				Depth = std::max(0, Depth - 1);
			}
			else if (Token.Kind == ETokenKind::Identifier && IsAnyMarker(Token.Text))
			{
				// At this level only type markers are legal. A UPROPERTY here, for example,
				// belongs to no reflected type, hence the empty owner.
				if (!IsTypeMarker(Token.Text))
				{
					Stream.FailMisplacedMarker(Token, "");
				}
				// A namespace counts like any other brace: after "namespace A {" Depth is 1, and a
				// UCLASS inside it is rejected.
				if (Depth > 0)
				{
					Stream.Fail(Token.Line, "'" + Token.Text +
					                            "' must be at global scope: reflected types cannot be nested in "
					                            "another type or a namespace");
				}
				Stream.BeginReflectedDeclaration(Token);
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

	// Used for enumerations and structures, which keep only the metadata. ParseClass reads its
	// specifiers directly because it also needs the flags.
	FMetaData FDeclarationParser::ReadTypeSpecifiers(const FToken& Marker, ESpecifierSite Site)
	{
		FMetaData MetaData = FSpecifierReader(Stream).Read(Marker, Site).MetaData;
		Stream.AddCommentMetaData(MetaData, Marker);
		return MetaData;
	}

	// Reads from the specifier list to the final ';'. On entry the marker has been consumed and
	// the stream stands just after it.
	void FDeclarationParser::ParseEnum(const FToken& Marker)
	{
		FEnumModel Enum;
		Enum.Line = Marker.Line;
		Enum.MetaData = ReadTypeSpecifiers(Marker, ESpecifierSite::Enum);
		if (!FTokenStream::IsWord(Stream.Peek(), "enum"))
		{
			Stream.Fail(Stream.Peek().Line, "UENUM(...) must be followed by an enumeration, found " +
			                                    FTokenStream::Describe(Stream.Peek()));
		}
		Stream.Next();
		// Both "enum class" and "enum struct" declare a scoped enumeration, so they set the same
		// flag.
		if (FTokenStream::IsWord(Stream.Peek(), "class") || FTokenStream::IsWord(Stream.Peek(), "struct"))
		{
			Stream.Next();
			Enum.bEnumClass = true;
		}
		Enum.Name = Stream.ExpectIdentifier("the enumeration's name").Text;
		const std::string Owner = "enumeration " + Enum.Name;
		if (FTokenStream::IsSymbol(Stream.Peek(), ":"))
		{
			Stream.Next();
			const FToken& Underlying = Stream.ExpectIdentifier("the underlying type of " + Owner);
			static const char* const Allowed[] = {"uint8",  "int8",  "uint16", "int16",
			                                      "uint32", "int32", "uint64", "int64"};
			// Only these spellings pass. "enum class EMode : uint8" is accepted, while ": int" is
			// an error; with no ':' at all, UnderlyingType keeps its initial value.
			if (!IsOneOf(Underlying.Text, Allowed))
			{
				Stream.Fail(Underlying.Line, "unsupported underlying type '" + Underlying.Text + "' of " + Owner +
				                                 ": use uint8, int32 or another sized integer");
			}
			Enum.UnderlyingType = Underlying.Text;
		}
		// Tested after the underlying type so that "enum class EMode : uint8;" is also reported as
		// a declaration, not as a missing '{'.
		if (FTokenStream::IsSymbol(Stream.Peek(), ";"))
		{
			Stream.Fail(Stream.Peek().Line,
			            "UENUM(...) must be followed by the definition of " + Enum.Name + ", not a declaration");
		}
		Stream.ExpectSymbol("{", "to open " + Owner);
		std::set<std::string> Names;
		while (!FTokenStream::IsSymbol(Stream.Peek(), "}"))
		{
			// Directives are accepted between enumerators and update the conditional state that
			// ParseEnumerator checks. Within an enumerator they are an error.
			if (Stream.Peek().Kind == ETokenKind::Directive)
			{
				Stream.HandleDirective(Stream.Next());
				continue;
			}
			ParseEnumerator(Enum, Owner, Names);
			// The comma is optional here, so both a last enumerator without one and a trailing
			// comma before '}' are accepted.
			if (FTokenStream::IsSymbol(Stream.Peek(), ","))
			{
				Stream.Next();
			}
		}
		Stream.Next();
		Stream.ExpectSymbol(";", "after the closing '}' of " + Owner);
		Model->Enums.push_back(std::move(Enum));
	}

	// Parses one enumerator and stops in front of the ',' or '}' that ends it, leaving that token
	// for ParseEnum. Names is shared by all calls for one enumeration.
	void FDeclarationParser::ParseEnumerator(FEnumModel& Enum, const std::string& Owner, std::set<std::string>& Names)
	{
		const FToken& NameToken = Stream.ExpectIdentifier("an enumerator of " + Enum.Name);
		if (Stream.IsInConditional())
		{
			Stream.Fail(NameToken.Line, "enumerator " + NameToken.Text +
			                                " inside an '#if' block: reflected declarations cannot be conditional");
		}
		FEnumeratorModel Enumerator;
		Enumerator.Name = NameToken.Text;
		Enumerator.Line = NameToken.Line;
		// The insert both records the name and detects a repeat, since second is false when the
		// name was already in the set.
		if (!Names.insert(Enumerator.Name).second)
		{
			Stream.Fail(NameToken.Line, "enumerator " + Enumerator.Name + " is declared twice in " + Owner);
		}
		// Skips the value expression without storing it. Depth hides commas inside brackets: in "A
		// = MAKE(1, 2), B" the '(' raises it to 1, the inner comma is passed over, ')' returns it
		// to 0, and the next comma ends A.
		int Depth = 0;
		while (
		    !(Depth == 0 && (FTokenStream::IsSymbol(Stream.Peek(), ",") || FTokenStream::IsSymbol(Stream.Peek(), "}"))))
		{
			const FToken& Token = Stream.Next();
			if (Token.Kind == ETokenKind::End || Token.Kind == ETokenKind::Directive)
			{
				Stream.Fail(Token.Line, "unexpected " + FTokenStream::Describe(Token) + " in " + Owner);
			}
			if (FTokenStream::IsWord(Token, "UMETA"))
			{
				for (const auto& Pair : FSpecifierReader(Stream).ReadMetaList("UMETA"))
				{
					// Assignment by key means that when an enumerator has several UMETA lists, the
					// later value replaces an earlier one.
					Enumerator.MetaData[Pair.first] = Pair.second;
				}
			}
			else if (Token.Kind == ETokenKind::Identifier && IsAnyMarker(Token.Text))
			{
				Stream.FailMisplacedMarker(Token, Owner);
			}
			else if (FTokenStream::IsSymbol(Token, "(") || FTokenStream::IsSymbol(Token, "["))
			{
				++Depth;
			}
			else if (FTokenStream::IsSymbol(Token, ")") || FTokenStream::IsSymbol(Token, "]"))
			{
				--Depth;
			}
			else if (FTokenStream::IsSymbol(Token, "{") || FTokenStream::IsSymbol(Token, ";"))
			{
				Stream.Fail(Token.Line, "unexpected '" + Token.Text + "' in " + Owner);
			}
		}
		Stream.AddCommentMetaData(Enumerator.MetaData, NameToken);
		Enum.Enumerators.push_back(std::move(Enumerator));
	}

	// Reads the name after the class or struct keyword, along with an optional macro before it and
	// an optional "final" after it.
	std::string FDeclarationParser::ParseTypeName(const std::string& What)
	{
		std::string Name = Stream.ExpectIdentifier("the name of the " + What).Text;
		// Two identifiers in a row mean the first was an export macro: "class GAME_API UDoor"
		// yields "UDoor". The word "final" is excluded, or "UDoor final" would yield "final".
		if (Stream.Peek().Kind == ETokenKind::Identifier && !FTokenStream::IsWord(Stream.Peek(), "final"))
		{
			Name = Stream.ExpectIdentifier("the name of the " + What).Text;
		}
		if (FTokenStream::IsWord(Stream.Peek(), "final"))
		{
			Stream.Next();
		}
		return Name;
	}

	// Returns the single base name, or an empty string when there is none and bRequired is false.
	// It stops before the '{', which ParseTypeBody expects next. bDefaultPublic tells whether a
	// base without an access word is acceptable.
	std::string FDeclarationParser::ParseBase(const std::string& Owner, bool bRequired, bool bDefaultPublic)
	{
		// Must precede the test for ':', or a forward declaration would be reported as a missing
		// base, or accepted as having none.
		if (FTokenStream::IsSymbol(Stream.Peek(), ";"))
		{
			Stream.Fail(Stream.Peek().Line,
			            "the reflection marker must be followed by the definition of " + Owner + ", not a declaration");
		}
		if (!FTokenStream::IsSymbol(Stream.Peek(), ":"))
		{
			if (bRequired)
			{
				Stream.Fail(Stream.Peek().Line,
				            Owner + " must derive from an engine object class (UObject or a subclass)");
			}
			return std::string();
		}
		Stream.Next();
		if (FTokenStream::IsWord(Stream.Peek(), "virtual"))
		{
			Stream.Fail(Stream.Peek().Line, "virtual inheritance is not supported for " + Owner);
		}
		if (FTokenStream::IsWord(Stream.Peek(), "protected") || FTokenStream::IsWord(Stream.Peek(), "private"))
		{
			Stream.Fail(Stream.Peek().Line, Owner + " must derive publicly from its base");
		}
		if (FTokenStream::IsWord(Stream.Peek(), "public"))
		{
			Stream.Next();
		}
		else if (!bDefaultPublic)
		{
			// Reached when the declaration uses the class keyword, where C++ makes an unmarked
			// base private.
			Stream.Fail(Stream.Peek().Line, Owner + " must derive publicly from its base ('public')");
		}
		if (FTokenStream::IsSymbol(Stream.Peek(), "::"))
		{
			Stream.Fail(Stream.Peek().Line, "qualified base names are not supported for " + Owner);
		}
		const FToken& Base = Stream.ExpectIdentifier("the base of " + Owner);
		if (FTokenStream::IsSymbol(Stream.Peek(), "::") || FTokenStream::IsSymbol(Stream.Peek(), "<"))
		{
			Stream.Fail(Stream.Peek().Line, "the base of " + Owner + " must be a plain class name");
		}
		if (FTokenStream::IsSymbol(Stream.Peek(), ","))
		{
			Stream.Fail(Stream.Peek().Line, "multiple inheritance is not supported for " + Owner);
		}
		return Base.Text;
	}

	// Shared by structures and classes. The check for the body macro waits until the end because
	// the macro may stand anywhere in the body; a BodyLine of 0 means none was met.
	void FDeclarationParser::ParseTypeBody(FBodyState& State, const FToken& Marker)
	{
		const FToken& Open = Stream.ExpectSymbol("{", "to open " + State.Owner);
		ParseBody(State, Open.Line);
		Stream.ExpectSymbol(";", "after the closing '}' of " + State.Owner);
		if (State.BodyLine == 0)
		{
			Stream.Fail(Marker.Line, State.Owner + " has no GENERATED_BODY()");
		}
	}

	// Scans the members at the top level of the body and returns after consuming the closing '}'.
	// Tokens it does not recognise are passed over, so unmarked members need no parsing.
	void FDeclarationParser::ParseBody(FBodyState& State, int OpenLine)
	{
		while (true)
		{
			const FToken& Token = Stream.Next();
			if (Token.Kind == ETokenKind::End)
			{
				Stream.Fail(OpenLine, "the body of " + State.Owner + " is never closed");
			}
			if (FTokenStream::IsSymbol(Token, "}"))
			{
				return;
			}
			// Function bodies, nested types and brace initialisers are skipped as a group. That is
			// what lets the loop take the next '}' it sees as the end of the type itself.
			if (FTokenStream::IsSymbol(Token, "{"))
			{
				Stream.SkipGroup(Token, State.Owner);
				continue;
			}
			if (Token.Kind == ETokenKind::Directive)
			{
				Stream.HandleDirective(Token);
				continue;
			}
			if (Token.Kind != ETokenKind::Identifier)
			{
				continue;
			}
			// The ':' is required so that the word counts only as an access label. The new access
			// applies to the members that follow.
			if ((Token.Text == "public" || Token.Text == "protected" || Token.Text == "private") &&
			    FTokenStream::IsSymbol(Stream.Peek(), ":"))
			{
				Stream.Next();
				State.Access = Token.Text == "public"      ? EAccess::Public
				               : Token.Text == "protected" ? EAccess::Protected
				                                           : EAccess::Private;
			}
			else if (Token.Text == "GENERATED_BODY" || Token.Text == "GENERATED_UCLASS_BODY" ||
			         Token.Text == "GENERATED_USTRUCT_BODY")
			{
				ParseBodyMacro(State, Token);
			}
			else if (Token.Text == "UPROPERTY")
			{
				CheckMemberMarker(State, Token);
				FMemberParser(Stream).ParseProperty(State, Token);
			}
			else if (Token.Text == "UFUNCTION")
			{
				if (!State.bIsClass)
				{
					Stream.Fail(Token.Line,
					            "'UFUNCTION' in " + State.Owner + ": only classes have reflected functions");
				}
				CheckMemberMarker(State, Token);
				FMemberParser(Stream).ParseFunction(State, Token);
			}
			else if (IsAnyMarker(Token.Text))
			{
				Stream.FailMisplacedMarker(Token, State.Owner);
			}
			else if (State.Class != nullptr && FTokenStream::IsSymbol(Stream.Peek(), "("))
			{
				if (EndsWith(Token.Text, "_Implementation"))
				{
					// Stores the name without its suffix, so "Open_Implementation" is recorded as
					// "Open" and can be compared with the function names in ParseClass.
					State.Class->DeclaredImplementations.push_back(
					    Token.Text.substr(0, Token.Text.size() - std::string("_Implementation").size()));
				}
				else if (Token.Text == "AddReferencedObjects")
				{
					State.Class->bDeclaresAddReferencedObjects = true;
				}
			}
		}
	}

	// Relies on the directives already passed to the stream, so the body loop must handle each one
	// before it reaches the next marker.
	void FDeclarationParser::CheckMemberMarker(const FBodyState& State, const FToken& Marker)
	{
		if (Stream.IsInConditional())
		{
			Stream.Fail(Marker.Line, "'" + Marker.Text + "' inside an '#if' block in " + State.Owner +
			                             ": reflected declarations cannot be conditional");
		}
	}

	// Records where the body macro stands and which kind it is. BodyLine doubles as the "already
	// seen" mark, so a second macro of any spelling is rejected.
	void FDeclarationParser::ParseBodyMacro(FBodyState& State, const FToken& Token)
	{
		if (State.BodyLine != 0)
		{
			Stream.Fail(Token.Line, State.Owner + " has a second " + Token.Text + "(); it needs exactly one");
		}
		if (Token.Text == "GENERATED_UCLASS_BODY" && !State.bIsClass)
		{
			Stream.Fail(Token.Line, "GENERATED_UCLASS_BODY() in " + State.Owner + ": structures use GENERATED_BODY()");
		}
		if (Token.Text == "GENERATED_USTRUCT_BODY" && State.bIsClass)
		{
			Stream.Fail(Token.Line, "GENERATED_USTRUCT_BODY() in " + State.Owner + ": classes use GENERATED_BODY()");
		}
		CheckMemberMarker(State, Token);
		const FToken& Open = Stream.ExpectSymbol("(", "after " + Token.Text);
		Stream.SkipGroup(Open, State.Owner);
		// The ';' after the macro is optional.
		if (FTokenStream::IsSymbol(Stream.Peek(), ";"))
		{
			Stream.Next();
		}
		State.BodyLine = Token.Line;
		// Saved before the access is changed below, so it holds the access in force where the
		// macro was written.
		State.BodyAccess = State.Access;
		// GENERATED_USTRUCT_BODY is recorded as GeneratedBody, the same as the plain form.
		State.BodyMacro =
		    Token.Text == "GENERATED_UCLASS_BODY" ? EBodyMacro::GeneratedClassBody : EBodyMacro::GeneratedBody;
		if (State.bIsClass)
		{
			// What follows the class body macro is private after GENERATED_BODY and public after GENERATED_UCLASS_BODY.
			State.Access = State.BodyMacro == EBodyMacro::GeneratedClassBody ? EAccess::Public : EAccess::Private;
		}
	}

	void FDeclarationParser::ParseStruct(const FToken& Marker)
	{
		FStructModel Struct;
		Struct.Line = Marker.Line;
		Struct.MetaData = ReadTypeSpecifiers(Marker, ESpecifierSite::Struct);
		if (!FTokenStream::IsWord(Stream.Peek(), "struct") && !FTokenStream::IsWord(Stream.Peek(), "class"))
		{
			Stream.Fail(Stream.Peek().Line,
			            "USTRUCT(...) must be followed by a structure, found " + FTokenStream::Describe(Stream.Peek()));
		}
		// The keyword decides two defaults: with "struct" an unmarked base and the first members
		// are public, with "class" they are private.
		const bool bClassKeyword = FTokenStream::IsWord(Stream.Next(), "class");
		Struct.Name = ParseTypeName("structure");
		const std::string Owner = "structure " + Struct.Name;
		if (!StartsWithPrefixLetter(Struct.Name, 'F'))
		{
			Stream.Fail(Marker.Line, "reflected structure names start with 'F': '" + Struct.Name + "'");
		}
		Struct.SuperName = ParseBase(Owner, false, !bClassKeyword);
		// A structure may have no base, so the prefix is checked only when a name was returned.
		if (!Struct.SuperName.empty() && !StartsWithPrefixLetter(Struct.SuperName, 'F'))
		{
			Stream.Fail(Marker.Line, "the base of " + Owner + " must be a reflected structure ('F...'), not '" +
			                             Struct.SuperName + "'");
		}
		FBodyState State;
		State.Owner = Owner;
		State.bIsClass = false;
		State.Access = bClassKeyword ? EAccess::Private : EAccess::Public;
		// Points into the local model, so the body must be fully parsed before Struct is moved
		// into the output. State.Class is not set, which turns off the class-only handling in
		// ParseBody.
		State.Properties = &Struct.Properties;
		ParseTypeBody(State, Marker);
		Struct.BodyLine = State.BodyLine;
		Struct.BodyAccess = State.BodyAccess;
		Model->Structs.push_back(std::move(Struct));
	}

	// Follows the same order as ParseStruct, but a base is mandatory, it must be written with
	// "public", and only the class keyword is accepted.
	void FDeclarationParser::ParseClass(const FToken& Marker)
	{
		FClassModel Class;
		Class.Line = Marker.Line;
		FSpecifiers Specifiers = FSpecifierReader(Stream).Read(Marker, ESpecifierSite::Class);
		Class.MetaData = std::move(Specifiers.MetaData);
		Class.SpecifierFlags = std::move(Specifiers.Flags);
		Stream.AddCommentMetaData(Class.MetaData, Marker);
		if (!FTokenStream::IsWord(Stream.Peek(), "class"))
		{
			Stream.Fail(Stream.Peek().Line,
			            "UCLASS(...) must be followed by a class, found " + FTokenStream::Describe(Stream.Peek()));
		}
		Stream.Next();
		Class.Name = ParseTypeName("class");
		const std::string Owner = "class " + Class.Name;
		if (!StartsWithPrefixLetter(Class.Name, 'U'))
		{
			Stream.Fail(Marker.Line, "reflected class names start with 'U': '" + Class.Name + "'");
		}
		Class.SuperName = ParseBase(Owner, true, false);
		if (!StartsWithPrefixLetter(Class.SuperName, 'U'))
		{
			Stream.Fail(Marker.Line, "the base of " + Owner + " must be an engine object class ('U...'), not '" +
			                             Class.SuperName + "'");
		}
		FBodyState State;
		State.Owner = Owner;
		State.bIsClass = true;
		// Members of a class are private until an access label or the body macro changes that.
		State.Access = EAccess::Private;
		State.Properties = &Class.Properties;
		State.Class = &Class;
		ParseTypeBody(State, Marker);
		Class.BodyLine = State.BodyLine;
		Class.BodyMacro = State.BodyMacro;
		// Runs after the whole body, since an _Implementation may be declared before or after its
		// function. If "Open" is recorded and a reflected Open is not a NativeEvent, that is an
		// error; an _Implementation matching no reflected function is ignored.
		for (const FFunctionModel& Function : Class.Functions)
		{
			const bool bDeclared = std::find(Class.DeclaredImplementations.begin(), Class.DeclaredImplementations.end(),
			                                 Function.Name) != Class.DeclaredImplementations.end();
			if (bDeclared && Function.Kind != EFunctionKind::NativeEvent)
			{
				Stream.Fail(Function.Line, Owner + " declares " + Function.Name + "_Implementation, but " +
				                               Function.Name + " is not a BlueprintNativeEvent");
			}
		}
		Model->Classes.push_back(std::move(Class));
	}
} // namespace OstrelHeaderTool
