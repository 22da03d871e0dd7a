// The header tool's type grammar: the C++ types a reflected property, parameter or return value may have.
#pragma once

#include "TokenStream.h"

#include <string>

namespace OstrelHeaderTool
{
	/** Where a type stands; references are allowed for parameters only, const elements nowhere in containers. */
	enum class ETypeContext
	{
		Property,
		Parameter,
		ReturnValue,
		TemplateArgument,
	};

	/** Reads reflected types from a token stream. */
	class FTypeParser
	{
	public:
		explicit FTypeParser(FTokenStream& InStream) : Stream(InStream) {}

		/**
		 * Reads "[const] [class|struct|enum] Name [<Arguments>] [*] [&]" where Name is a sized integer, float, double,
		 * bool, FName, FString, FText, a 'U' class held by pointer, an 'F' structure, TArray/TMap/TSubclassOf/
		 * TEnumAsByte with their arguments, or another identifier left for the module's enumerations to explain.
		 * Owner names the declaration in errors; NestingDepth counts enclosing template arguments.
		 */
		FTypeRef Parse(ETypeContext Context, const std::string& Owner, int NestingDepth = 0);

	private:
		/** The type NameToken names, with template arguments or the '*' of an object pointer that belong to it. */
		void ParseNamedType(FTypeRef& Type, const FToken& NameToken, const std::string& Owner, int NestingDepth);
		/** What may follow the type: '&' for parameters; misplaced 'const', other pointers and '&&' are refused. */
		void ParseDeclarator(FTypeRef& Type, ETypeContext Context, const std::string& Owner);
		/** "<Arguments>" after a template name, the '<' next: one class or enumeration name, or one or two types. */
		void ParseTemplateArguments(FTypeRef& Type, const std::string& Name, const std::string& Owner,
		                            int NestingDepth);

		FTokenStream& Stream;
	};
} // namespace OstrelHeaderTool
