#pragma once

#include <string>
#include <utility>
#include <vector>

/**
 * A JSON value read from text (RFC 8259), and the quoting of strings for writing JSON. Plain C++, so that tools and
 * tests that read the host's files can use it without the engine. Numbers are held as doubles.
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

	EType Type = EType::Null;
	bool bBool = false;
	double Number = 0.0;
	std::string String;
	std::vector<FJsonValue> Array;
	/** Members in the order the text lists them; a repeated name keeps every occurrence. */
	std::vector<std::pair<std::string, FJsonValue>> Object;

	/** The first member of that name, or null when this is not an object or has no such member. */
	const FJsonValue* Find(const std::string& Name) const;

	/**
	 * Reads one value that fills Text (whitespace around it allowed). Returns false with the reason and the byte
	 * offset in OutError for anything else.
	 */
	static bool Parse(const std::string& Text, FJsonValue& OutValue, std::string& OutError);

	/** Text as a JSON string literal, quotes included, with '"', '\\' and control characters escaped. */
	static std::string Quote(const std::string& Text);
};
