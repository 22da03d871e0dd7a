#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/**
 * A JSON value read from text (RFC 8259), and the quoting of strings for writing JSON. Plain C++, so that programs
 * and tests that read JSON files can use it without the rest of the engine. Numbers are held as doubles.
 */
struct FJsonValue
{
	enum class EType
	{
		Null,
		Bool,
		Number,
		String,
		Array,
		Object,
	};

	/** Containers nested deeper than this are refused, so that hostile input cannot exhaust the stack. */
	static constexpr int MaxDepth = 512;

	EType Type = EType::Null;
	bool bBool = false;
	double Number = 0.0;
	/** UTF-8, escapes decoded. */
	std::string String;
	std::vector<FJsonValue> Array;
	/** Members in the order the text lists them; a repeated name keeps every occurrence. */
	std::vector<std::pair<std::string, FJsonValue>> Object;

	/** The first member of that name, or null when this is not an object or has no such member. */
	const FJsonValue* Find(std::string_view Name) const;

	/**
	 * Reads one value that fills Text: whitespace around it is allowed, and a UTF-8 byte order mark before it.
	 * Returns false with "<reason> at byte <offset>" in OutError for anything else, leaving OutValue null; the offset
	 * counts from the start of Text, mark included. Numbers too large for a double are refused, numbers too small read
	 * as zero.
	 */
	static bool Parse(std::string_view Text, FJsonValue& OutValue, std::string& OutError);

	/** As Parse, giving the byte offset of the first error and its reason apart. */
	static bool Parse(std::string_view Text, FJsonValue& OutValue, size_t& OutErrorOffset, std::string& OutErrorReason);

	/** Text as a JSON string literal, quotes included, with '"', '\\' and control characters escaped. */
	static std::string Quote(std::string_view Text);
};
