// The header tool's command line: parses a module's headers and writes their generated code.
//
//   OstrelHeaderTool --module <Name> --module-dir <Source/Name> --output <Dir> [--stamp <File>] <Header>...
//
// Writes <Dir>/<Stem>.generated.h for every header and <Dir>/<Name>.gen.cpp. Files whose contents did not change
// are left untouched so that nothing recompiles needlessly; the stamp file is always rewritten, for the build's
// bookkeeping. Errors go to stderr as "<file>:<line>: error: <message>" and the exit code is 1.

#include "CodeGenerator.h"
#include "HeaderParser.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
	bool ReadFile(const std::string& Path, std::string& OutText)
	{
		// Binary mode keeps line endings as they are, so WriteFileIfChanged compares exact bytes.
		std::ifstream Stream(Path, std::ios::binary);
		if (!Stream)
		{
			return false;
		}
		std::ostringstream Buffer;
		Buffer << Stream.rdbuf();
		OutText = Buffer.str();
		// Looks at the input stream, not the buffer: an empty file sets the buffer's fail bit but
		// still reads successfully as empty text.
		return !Stream.bad();
	}

	bool WriteFileIfChanged(const std::string& Path, const std::string& Text)
	{
		std::string Existing;
		// A missing or unreadable file fails the read and falls through to writing.
		if (ReadFile(Path, Existing) && Existing == Text)
		{
			return true;
		}
		std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
		Stream << Text;
		// The flush pushes buffered bytes out, so a failed write shows in the result. A file that
		// could not be opened fails here as well.
		return bool(Stream.flush());
	}

	int Usage(const char* Problem)
	{
		std::cerr << "OstrelHeaderTool: " << Problem << "\n"
				  << "usage: OstrelHeaderTool --module <Name> --module-dir <Dir> --output <Dir> [--stamp <File>] <Header>...\n";
		// Exit code 2 marks a wrong command line, apart from the 1 used for failed work.
		return 2;
	}
}

int main(int ArgumentCount, char** Arguments)
{
	OstrelHeaderTool::FModuleOptions Options;
	std::string OutputDir;
	std::string StampFile;
	std::vector<std::string> HeaderPaths;
	for (int Index = 1; Index < ArgumentCount; ++Index)
	{
		const std::string Argument = Arguments[Index];
		// An option in last place has no value, misses its own branch and ends in the "--" branch
		// as incomplete. A value is taken as it stands, even when it starts with "--".
		const bool bHasValue = Index + 1 < ArgumentCount;
		if (Argument == "--module" && bHasValue)
		{
			Options.ModuleName = Arguments[++Index];
		}
		else if (Argument == "--module-dir" && bHasValue)
		{
			Options.ModuleDir = Arguments[++Index];
		}
		else if (Argument == "--output" && bHasValue)
		{
			OutputDir = Arguments[++Index];
		}
		else if (Argument == "--stamp" && bHasValue)
		{
			StampFile = Arguments[++Index];
		}
		else if (Argument.rfind("--", 0) == 0)
		{
			return Usage(("unknown or incomplete option " + Argument).c_str());
		}
		else
		{
			HeaderPaths.push_back(Argument);
		}
	}
	// An empty header list is accepted; the generator then runs with no headers.
	if (Options.ModuleName.empty() || Options.ModuleDir.empty() || OutputDir.empty())
	{
		return Usage("--module, --module-dir and --output are required");
	}

	std::vector<OstrelHeaderTool::FHeaderModel> Headers;
	// Every header is parsed before anything is written, so a parse error leaves the output folder
	// untouched. The first error ends the run.
	for (const std::string& Path : HeaderPaths)
	{
		std::string Text;
		if (!ReadFile(Path, Text))
		{
			std::cerr << Path << ":1: error: cannot read the header\n";
			return 1;
		}
		OstrelHeaderTool::FParseResult Parsed = OstrelHeaderTool::ParseHeader(Text, Path);
		if (!Parsed.bSucceeded)
		{
			std::cerr << Parsed.Error.ToString() << "\n";
			return 1;
		}
		Headers.push_back(std::move(Parsed.Header));
	}

	const OstrelHeaderTool::FGenerateResult Generated = OstrelHeaderTool::GenerateModule(Headers, Options);
	if (!Generated.bSucceeded)
	{
		std::cerr << Generated.Error.ToString() << "\n";
		return 1;
	}

	std::error_code Error;
	// The error_code overload reports failure without throwing, and a folder that already exists
	// is no error.
	std::filesystem::create_directories(OutputDir, Error);
	if (Error)
	{
		std::cerr << OutputDir << ":1: error: cannot create the output folder: " << Error.message() << "\n";
		return 1;
	}
	for (const OstrelHeaderTool::FGeneratedFile& File : Generated.Files)
	{
		const std::string Path = (std::filesystem::path(OutputDir) / File.FileName).string();
		if (!WriteFileIfChanged(Path, File.Contents))
		{
			std::cerr << Path << ":1: error: cannot write the generated file\n";
			// Files written earlier in this loop stay in place when a later one fails.
			return 1;
		}
	}
	// Comes last, so a run that failed earlier does not refresh the stamp.
	if (!StampFile.empty())
	{
		std::ofstream Stamp(StampFile, std::ios::trunc);
		Stamp << Options.ModuleName << ": " << Generated.Files.size() << " files\n";
		if (!Stamp.flush())
		{
			std::cerr << StampFile << ":1: error: cannot write the stamp file\n";
			return 1;
		}
	}
	return 0;
}
