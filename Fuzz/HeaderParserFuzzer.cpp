// Runs the header tool's parser on arbitrary header text. It must answer with success or with one clear error (the
// header's path, a line inside the text and a message), never crash; a header it accepts goes on to the code
// generator, which must not crash either. The header is named after the first "<Stem>.generated.h" it includes, so
// that real headers and their mutations get past the check of that include.
#include "CodeGenerator.h"
#include "HeaderParser.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
	void Require(bool bCondition)
	{
		if (!bCondition)
		{
			std::abort();
		}
	}

	const std::string ModuleDir = "/Fuzz/Source/FuzzModule";

	std::string HeaderPathFor(const std::string& Text)
	{
		std::string Stem = "Fuzzed";
		const std::string Suffix = ".generated.h\"";
		const size_t SuffixAt = Text.find(Suffix);
		if (SuffixAt != std::string::npos)
		{
			const size_t Quote = Text.rfind('"', SuffixAt);
			if (Quote != std::string::npos && SuffixAt - Quote > 1 && SuffixAt - Quote <= 64)
			{
				const std::string Candidate = Text.substr(Quote + 1, SuffixAt - Quote - 1);
				if (std::all_of(Candidate.begin(), Candidate.end(), [](char Char) { return std::isalnum(static_cast<unsigned char>(Char)) || Char == '_'; }))
				{
					Stem = Candidate;
				}
			}
		}
		return ModuleDir + "/Private/" + Stem + ".h";
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size > 65536)
	{
		return 0;
	}
	const std::string Text(reinterpret_cast<const char*>(Data), Size);
	const std::string Path = HeaderPathFor(Text);
	const OstrelHeaderTool::FParseResult Result = OstrelHeaderTool::ParseHeader(Text, Path);
	if (!Result.bSucceeded)
	{
		const int Lines = int(std::count(Text.begin(), Text.end(), '\n')) + 1;
		Require(!Result.Error.Message.empty());
		Require(Result.Error.Location.Path == Path);
		Require(Result.Error.Location.Line >= 1 && Result.Error.Location.Line <= Lines);
		Require(Result.Error.ToString().rfind(Path + ":", 0) == 0);
		return 0;
	}
	OstrelHeaderTool::FModuleOptions Options;
	Options.ModuleName = "FuzzModule";
	Options.ModuleDir = ModuleDir;
	const OstrelHeaderTool::FGenerateResult Generated = OstrelHeaderTool::GenerateModule({Result.Header}, Options);
	Require(Generated.bSucceeded ? !Generated.Files.empty() : !Generated.Error.Message.empty());
	return 0;
}
