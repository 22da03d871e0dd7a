/*
 * Checks the JSON reader and the string quoter down to single bytes: which texts parse, what value
 * comes out, and where and why a bad text is refused. Parse is called through two overloads, one
 * giving a finished message and one giving a byte offset with a bare reason, and the table of
 * malformed texts runs through both so that they cannot drift apart. The last test feeds the
 * output of Quote back into Parse, which ties the two directions together.
 */
#include "JsonValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(JsonValue, ReadsMembersInOrderWithEscapesDecoded)
{
	// A byte order mark and all four kinds of whitespace around the value; "b" is repeated.
	const std::string Members = R"({"b": 1, "a": [true, false, null], "b": "second",
		"s": "\u00e9\ud83d\ude00\/\b\f\n\r\t\"\\", "": {}})";
	const std::string Text = "\xEF\xBB\xBF \t\r\n" + Members + "\n";
	FJsonValue Value;
	std::string Error;
	ASSERT_TRUE(FJsonValue::Parse(Text, Value, Error)) << Error;
	ASSERT_EQ(Value.Type, FJsonValue::EType::Object);
	ASSERT_EQ(Value.Object.size(), 5u);
	// Members stay in text order and a repeated name keeps both entries, so "b" appears at 0 and
	// 2. Find("b") below must return the first one, the number 1, and not the later string.
	const char* const Names[] = {"b", "a", "b", "s", ""};
	for (size_t Index = 0; Index < Value.Object.size(); ++Index)
	{
		EXPECT_EQ(Value.Object[Index].first, Names[Index]);
	}
	ASSERT_NE(Value.Find("b"), nullptr);
	EXPECT_EQ(Value.Find("b")->Type, FJsonValue::EType::Number);
	EXPECT_EQ(Value.Find("b")->Number, 1.0);
	EXPECT_EQ(Value.Find("missing"), nullptr);
	ASSERT_NE(Value.Find(""), nullptr);
	EXPECT_EQ(Value.Find("")->Type, FJsonValue::EType::Object);
	// The surrogate pair d83d/de00 joins into one code point, 0x10000 + 0x3D * 0x400 + 0x200 =
	// U+1F600, which is four bytes in UTF-8. Encoding each half separately would give six.
	EXPECT_EQ(Value.Find("s")->String, "\xC3\xA9\xF0\x9F\x98\x80/\b\f\n\r\t\"\\");

	const FJsonValue& Array = Value.Object[1].second;
	ASSERT_EQ(Array.Array.size(), 3u);
	EXPECT_TRUE(Array.Array[0].bBool);
	EXPECT_EQ(Array.Array[1].Type, FJsonValue::EType::Bool);
	EXPECT_FALSE(Array.Array[1].bBool);
	EXPECT_EQ(Array.Array[2].Type, FJsonValue::EType::Null);
	// Find on a value that is not an object answers null, so callers may look up a member without
	// checking the type first.
	EXPECT_EQ(Array.Find("b"), nullptr);
}

TEST(JsonValue, ReadsNumbersOfTheGrammarAndRoundsTinyOnesToZero)
{
	struct FCase
	{
		std::string Text;
		double Number;
	};
	// Underflow is accepted and keeps its sign, while the size of a number is judged with its
	// exponent applied: a 1 with 400 zeros and e-390 is 10^(400-390) = 1e10, although the digits
	// alone exceed a double.
	const FCase Cases[] = {
		{"0", 0.0},
		{"-0", -0.0},
		{"1E+2", 100.0},
		{"-12.5e-1", -1.25},
		{"0.1", 0.1},
		{"1e-400", 0.0},
		{"-100e-400", -0.0},
		{"0." + std::string(400, '0') + "1", 0.0},
		{"1" + std::string(400, '0') + "e-390", 1e10},
		{"4.9e-324", 4.9e-324},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text.substr(0, 40));
		FJsonValue Value;
		std::string Error;
		ASSERT_TRUE(FJsonValue::Parse(Case.Text, Value, Error)) << Error;
		ASSERT_EQ(Value.Type, FJsonValue::EType::Number);
		EXPECT_EQ(Value.Number, Case.Number);
		// -0.0 compares equal to 0.0, so the line above cannot see a lost minus sign; signbit can.
		EXPECT_EQ(std::signbit(Value.Number), std::signbit(Case.Number));
	}
}

TEST(JsonValue, RefusesMalformedTextAtTheByteOfTheFirstError)
{
	struct FCase
	{
		std::string Text;
		size_t Offset;
		const char* Reason;
	};
	// Offsets count from the first byte, a byte order mark included: its 3 bytes move the error in
	// "[1,]" from 3 to 6. An unknown escape or unpaired surrogate is reported at its backslash, a
	// bad hexadecimal digit at the digit itself, and a number out of range at its first character.
	const FCase Cases[] = {
		{"", 0, "unexpected end of text"},
		{"  ", 2, "unexpected end of text"},
		{"[1,]", 3, "expected a value"},
		{"[1,\v2]", 3, "expected a value"},
		{"[1 2]", 3, "expected ',' or ']'"},
		{"[1", 2, "expected ',' or ']'"},
		{R"({"a" 1})", 5, "expected ':'"},
		{R"({"a":1,})", 7, "expected a member name"},
		{"{'a':1}", 1, "expected a member name"},
		{R"({"a":1 "b":2})", 7, "expected ',' or '}'"},
		{"[tru]", 1, "unknown literal"},
		{"True", 0, "expected a value"},
		{"01", 1, "unexpected text after the JSON value"},
		{"[1] x", 4, "unexpected text after the JSON value"},
		{std::string("[1]\0", 4), 3, "unexpected text after the JSON value"},
		{"[1]\xEF\xBB\xBF", 3, "unexpected text after the JSON value"},
		{"\xEF\xBB\xBF[1,]", 6, "expected a value"},
		{"\xEF\xBB", 0, "expected a value"},
		{"+1", 0, "expected a value"},
		{".5", 0, "expected a value"},
		{"[-]", 2, "expected a digit after '-'"},
		{"1.", 2, "expected a digit after '.'"},
		{"1.e5", 2, "expected a digit after '.'"},
		{"1e+", 3, "expected a digit in the exponent"},
		{"[0, 1e309]", 4, "number out of range"},
		{"1" + std::string(400, '0') + "e-10", 0, "number out of range"},
		{"\"a\x01\"", 2, "control character in string"},
		{"[\"abc", 5, "unterminated string"},
		{"\"\\", 2, "unterminated string"},
		{"\"\\q\"", 1, "unknown escape in string"},
		{"\"\\u12G4\"", 5, "bad hexadecimal digit in \\u escape"},
		{"\"\\u12", 5, "truncated \\u escape"},
		{"\"\\uD800\"", 1, "unpaired surrogate in \\u escape"},
		{"\"x\\uD800\\u0041\"", 2, "unpaired surrogate in \\u escape"},
		{"\"\\uD800\\uD800\"", 1, "unpaired surrogate in \\u escape"},
		{"\"\\uDC00\\uD800\"", 1, "unpaired surrogate in \\u escape"},
		{"\"\\uD800\\u00\"", 11, "bad hexadecimal digit in \\u escape"},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Text.substr(0, 40));
		FJsonValue Value;
		// Starts as something other than Null, so the check below proves that a failed Parse
		// resets the value.
		Value.Type = FJsonValue::EType::String;
		size_t Offset = 0;
		std::string Reason;
		EXPECT_FALSE(FJsonValue::Parse(Case.Text, Value, Offset, Reason));
		EXPECT_EQ(Offset, Case.Offset);
		EXPECT_EQ(Reason, Case.Reason);
		EXPECT_EQ(Value.Type, FJsonValue::EType::Null);

		std::string Error;
		EXPECT_FALSE(FJsonValue::Parse(Case.Text, Value, Error));
		EXPECT_EQ(Error, std::string(Case.Reason) + " at byte " + std::to_string(Case.Offset));
	}
}

TEST(JsonValue, RefusesNestingPastTheLimitAtTheBracketTooMany)
{
	const std::string ArrayOpen = "[";
	const std::string ObjectOpen = R"({"a":)";
	for (const std::string& Open : {ArrayOpen, ObjectOpen})
	{
		const std::string Close = Open == ArrayOpen ? "]" : "}";
		const auto Nested = [&](int Depth)
		{
			std::string Text;
			for (int Level = 0; Level < Depth; ++Level)
			{
				Text += Open;
			}
			Text += "0";
			for (int Level = 0; Level < Depth; ++Level)
			{
				Text += Close;
			}
			return Text;
		};
		SCOPED_TRACE(Open);
		FJsonValue Value;
		size_t Offset = 0;
		std::string Reason;
		EXPECT_TRUE(FJsonValue::Parse(Nested(FJsonValue::MaxDepth), Value, Offset, Reason)) << Reason;
		EXPECT_FALSE(FJsonValue::Parse(Nested(FJsonValue::MaxDepth + 1), Value, Offset, Reason));
		EXPECT_EQ(Reason, "nesting too deep");
		// The refused bracket follows MaxDepth complete openings. An object level takes the 5
		// bytes of {"a": and so its offset is 5 * MaxDepth.
		EXPECT_EQ(Offset, FJsonValue::MaxDepth * Open.size());
	}
}

TEST(JsonValue, QuoteEscapesWhatJsonRequiresAndReadsBack)
{
	EXPECT_EQ(FJsonValue::Quote("a\"b\\c\n\r\t\x01\x1f/\x7f\xC3\xA9"),
		"\"a\\\"b\\\\c\\n\\r\\t\\u0001\\u001f/\x7f\xC3\xA9\"");

	// Holds the 128 ASCII characters, NUL among them, so neither Quote nor Parse may treat the
	// text as ending at a zero byte.
	std::string Every;
	for (int Char = 0; Char < 0x80; ++Char)
	{
		Every += char(Char);
	}
	Every += "\xF0\x9F\x98\x80";
	FJsonValue Value;
	std::string Error;
	ASSERT_TRUE(FJsonValue::Parse(FJsonValue::Quote(Every), Value, Error)) << Error;
	EXPECT_EQ(Value.String, Every);
}
