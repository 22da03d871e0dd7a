/*
 * Collects text in memory and passes it to a C stream on Flush. The first failure is stored in
 * Error, and from then on Append and Flush do nothing, so the original reason survives later
 * calls.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstring>

FOutputFile::~FOutputFile()
{
	if (File != nullptr)
	{
		std::fclose(File);
	}
}

bool FOutputFile::Open(const std::string& InPath, std::string& OutError)
{
	Path = InPath;
	File = std::fopen(Path.c_str(), "w");
	if (File == nullptr)
	{
		OutError = "cannot write '" + Path + "': " + std::strerror(errno);
		return false;
	}
	return true;
}

void FOutputFile::Append(const std::string& Text)
{
	if (File != nullptr && !HasFailed())
	{
		Pending += Text;
	}
}

void FOutputFile::Fail(int ErrorNumber)
{
	if (!HasFailed())
	{
		// errno may still be 0 after a failed stream call; EIO then supplies a reason.
		Error = "cannot write '" + Path + "': " + std::strerror(ErrorNumber != 0 ? ErrorNumber : EIO);
	}
	Pending.clear();
}

bool FOutputFile::Flush()
{
	if (File == nullptr || HasFailed())
	{
		return !HasFailed();
	}
	errno = 0;
	if (!Pending.empty() && std::fwrite(Pending.data(), 1, Pending.size(), File) != Pending.size())
	{
		Fail(errno);
		return false;
	}
	Pending.clear();
	errno = 0;
	if (std::fflush(File) != 0)
	{
		Fail(errno);
		return false;
	}
	return true;
}

bool FOutputFile::Close()
{
	if (File == nullptr)
	{
		return !HasFailed();
	}
	Flush();
	errno = 0;
	const bool bClosed = std::fclose(File) == 0;
	// fclose ends the stream even when it fails, so the pointer is dropped either way and the
	// destructor cannot close it again.
	File = nullptr;
	if (!bClosed)
	{
		Fail(errno);
	}
	return !HasFailed();
}
