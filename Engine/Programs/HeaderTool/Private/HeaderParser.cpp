/*
 * Turns header text into an FParseResult. ParseHeader tokenizes the text, hands tokens and
 * comments to an FTokenStream, and lets FDeclarationParser fill the result's header model.
 * Problems found on the way arrive as exceptions and leave as an error with path, line and
 * message.
 */
#include "HeaderParser.h"

#include "DeclarationParser.h"
#include "HeaderTokenizer.h"
#include "TokenStream.h"

#include <exception>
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
			// Drops one space after each comma, so "TMap<A, B>" becomes "TMap<A,B>".
			if (ValueSpelling[Index] == ',' && Index + 1 < ValueSpelling.size() && ValueSpelling[Index + 1] == ' ')
			{
				++Index;
			}
		}
		return Result;
	}

	namespace
	{
		FParseResult Failed(const std::string& Path, int Line, const std::string& Message)
		{
			FParseResult Result;
			Result.Header.Path = Path;
			Result.Error.Location.Path = Path;
			Result.Error.Location.Line = Line;
			Result.Error.Message = Message;
			return Result;
		}
	} // namespace

	FParseResult ParseHeader(const std::string& Text, const std::string& Path)
	{
		FParseResult Result;
		Result.Header.Path = Path;
		try
		{
			std::vector<FToken> Tokens;
			std::vector<FComment> Comments;
			TokenizeHeader(Text, Tokens, Comments);
			FTokenStream Stream(std::move(Tokens), std::move(Comments), Path);
			FDeclarationParser(Stream).Run(Result.Header);
			Result.bSucceeded = true;
			return Result;
		}
		catch (const FParseFailure& Failure)
		{
			// Failed starts from a new result, so declarations read before the failure are
			// dropped. FParseFailure has no std::exception base and needs its own handler.
			return Failed(Path, Failure.Line, Failure.Message);
		}
		catch (const std::exception& Exception)
		{
			return Failed(Path, 1, std::string("cannot parse the header: ") + Exception.what());
		}
	}
} // namespace OstrelHeaderTool
