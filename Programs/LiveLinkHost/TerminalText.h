#pragma once

#include "CoreMinimal.h"

#include <string>

/**
 * Text as the host shows it on a terminal or in a summary. Text that comes from the network (subject names, log
 * lines that quote them) may hold anything; Escape makes it safe to print, and the other helpers lay text out in
 * columns of a fixed width. Widths count characters (UTF-8 code points), one column each.
 */
class FTerminalText
{
public:
	/**
	 * Text with every control character written out, so that nothing in it moves the cursor, changes colours or
	 * breaks a line: "\n", "\r", "\t" and "\e" (escape) by name, other C0 and C1 controls and DEL as "\xNN", and
	 * bytes that are not UTF-8 as "\xNN" too. A backslash stays as it is. Printable text, UTF-8 included, is kept.
	 */
	static std::string Escape(const std::string& Text);

	/** The number of columns Text takes: one per UTF-8 code point. */
	static size_t GetWidth(const std::string& Text);

	/** Text cut to at most Width columns, its last column "…" when something was cut. */
	static std::string Clip(const std::string& Text, size_t Width);

	/** Text clipped to Width columns and padded with spaces to exactly Width, on the right or (bAlignRight) the left.
	 */
	static std::string Pad(const std::string& Text, size_t Width, bool bAlignRight = false);

	/** A count with thousands separated by commas: "1,204". */
	static std::string FormatCount(int64 Count);

	/** "1 bone", "2 bones": Count, a space and the noun, with "s" unless Count is 1. */
	static std::string CountOf(int64 Count, const std::string& Noun);
};
