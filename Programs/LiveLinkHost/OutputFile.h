#pragma once

#include <cstdio>
#include <string>

/**
 * A file the host writes (frames, poses, log lines), whose every failure is caught: text is appended to a buffer
 * and handed to the file by Flush, and a write, flush or close that fails is kept as an error naming the file and
 * the reason ("cannot write 'frames.jsonl': No space left on device"). After a failure nothing more is written.
 * Game thread.
 */
class FOutputFile
{
public:
	FOutputFile() = default;
	/** Closes the file; an error at this point can no longer be reported, so call Close first. */
	~FOutputFile();

	FOutputFile(const FOutputFile&) = delete;
	FOutputFile& operator=(const FOutputFile&) = delete;

	/** Creates or truncates the file at Path; false with the reason in OutError. */
	bool Open(const std::string& Path, std::string& OutError);

	bool IsOpen() const { return File != nullptr; }

	/** Appends Text to what the next Flush writes. */
	void Append(const std::string& Text);

	/** Writes what was appended and flushes it to the system; false once anything has failed. */
	bool Flush();

	/** Flushes and closes; false once anything has failed, the close included. */
	bool Close();

	bool HasFailed() const { return !Error.empty(); }
	/** What failed, with the file name and the reason; empty while nothing has. */
	const std::string& GetError() const { return Error; }

private:
	void Fail(int ErrorNumber);

	std::FILE* File = nullptr;
	std::string Path;
	std::string Pending;
	std::string Error;
};
