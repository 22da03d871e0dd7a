/*
 * Reads JSON text by recursive descent into a tree of FJsonValue, looks up object members and
 * quotes strings for output. The public Parse runs one FJsonParser, whose cursor Cur moves forward
 * through the text: ParseValue picks a reader from the next character, and the array and object
 * readers call ParseValue again for their contents. A reader returns false as soon as something
 * fails and its callers pass that on, so the recorded position and reason are those of the first
 * error. The tree grows in a local value that reaches the caller once the whole text has been
 * read.
 */
#include "JsonValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace
{
	/** A strict JSON (RFC 8259) reader over a byte range that remembers where and why it first failed. */
	class FJsonParser
	{
	public:
		// The range is borrowed, so the text must outlive the parser.
		FJsonParser(const char* InBegin, const char* InEnd) : Begin(InBegin), Cur(InBegin), End(InEnd)
		{
		}

		bool Parse(FJsonValue& Out)
		{
			if (End - Cur >= 3 && std::memcmp(Cur, "\xEF\xBB\xBF", 3) == 0)
			{
				Cur += 3;
			}
			if (!ParseValue(Out, 0))
			{
				return false;
			}
			SkipSpace();
			// ParseValue stops right after the value, so leftovers are caught here: "01" reads as
			// 0 and then fails at the 1, byte 1.
			if (Cur != End)
			{
				return Fail("unexpected text after the JSON value");
			}
			return true;
		}

		// Meaningful after a failed Parse; until then ErrorAt is null.
		size_t GetErrorOffset() const { return size_t(ErrorAt - Begin); }
		const char* GetErrorReason() const { return ErrorReason; }

	private:
		const char* Begin;
		const char* Cur;
		const char* End;
		const char* ErrorAt = nullptr;
		const char* ErrorReason = "";

		// Returns false so that a reader can record its error and leave in one statement.
		bool Fail(const char* Reason) { return FailAt(Cur, Reason); }

		bool FailAt(const char* At, const char* Reason)
		{
			ErrorAt = At;
			ErrorReason = Reason;
			return false;
		}

		static bool IsDigit(char Char) { return Char >= '0' && Char <= '9'; }

		void SkipSpace()
		{
			while (Cur < End && (*Cur == ' ' || *Cur == '\t' || *Cur == '\n' || *Cur == '\r'))
			{
				++Cur;
			}
		}

		// Matches a fixed word at Cur; a mismatch is reported at the word's first letter. Nothing
		// past the word is looked at, so in "nullx" the x is left for the caller to refuse.
		bool Literal(const char* Word)
		{
			const size_t Length = std::strlen(Word);
			if (size_t(End - Cur) < Length || std::memcmp(Cur, Word, Length) != 0)
			{
				return Fail("unknown literal");
			}
			Cur += Length;
			return true;
		}

		/** Depth counts the arrays and objects that enclose the value. */
		bool ParseValue(FJsonValue& Out, int Depth)
		{
			SkipSpace();
			if (Cur == End)
			{
				return Fail("unexpected end of text");
			}
			switch (*Cur)
			{
				case '{':
					return ParseObject(Out, Depth);
				case '[':
					return ParseArray(Out, Depth);
				case '"':
					Out.Type = FJsonValue::EType::String;
					return ParseString(Out.String);
				case 't':
					Out.Type = FJsonValue::EType::Bool;
					Out.bBool = true;
					return Literal("true");
				case 'f':
					Out.Type = FJsonValue::EType::Bool;
					Out.bBool = false;
					return Literal("false");
				case 'n':
					Out.Type = FJsonValue::EType::Null;
					return Literal("null");
				default:
					// Stray characters land here as well as numbers; ParseNumber refuses them with
					// "expected a value".
					return ParseNumber(Out);
			}
		}

		bool ParseObject(FJsonValue& Out, int Depth)
		{
			// The outermost value has depth 0, so with MaxDepth at 512 the 512th nested container
			// has depth 511 and is read, while a 513th is refused. The check comes before any
			// recursion because each level uses stack.
			if (Depth >= FJsonValue::MaxDepth)
			{
				return Fail("nesting too deep");
			}
			Out.Type = FJsonValue::EType::Object;
			++Cur;
			SkipSpace();
			if (Cur < End && *Cur == '}')
			{
				++Cur;
				return true;
			}
			for (;;)
			{
				SkipSpace();
				// A comma leads back here, so a name must follow it: {"a":1,} fails at the closing
				// brace.
				if (Cur == End || *Cur != '"')
				{
					return Fail("expected a member name");
				}
				// Filled in place: moving a finished member would move its whole subtree.
				std::pair<std::string, FJsonValue>& Member = Out.Object.emplace_back();
				if (!ParseString(Member.first))
				{
					return false;
				}
				SkipSpace();
				if (Cur == End || *Cur != ':')
				{
					return Fail("expected ':'");
				}
				++Cur;
				// The reference Member stays valid during the recursion, which appends to vectors
				// inside Member.second and not to Out.Object.
				if (!ParseValue(Member.second, Depth + 1))
				{
					return false;
				}
				SkipSpace();
				if (Cur < End && *Cur == ',')
				{
					++Cur;
					continue;
				}
				if (Cur < End && *Cur == '}')
				{
					++Cur;
					return true;
				}
				return Fail("expected ',' or '}'");
			}
		}

		bool ParseArray(FJsonValue& Out, int Depth)
		{
			if (Depth >= FJsonValue::MaxDepth)
			{
				return Fail("nesting too deep");
			}
			Out.Type = FJsonValue::EType::Array;
			++Cur;
			SkipSpace();
			if (Cur < End && *Cur == ']')
			{
				++Cur;
				return true;
			}
			for (;;)
			{
				// A value is required after a comma, so [1,] fails at the bracket with "expected a
				// value".
				if (!ParseValue(Out.Array.emplace_back(), Depth + 1))
				{
					return false;
				}
				SkipSpace();
				if (Cur < End && *Cur == ',')
				{
					++Cur;
					continue;
				}
				if (Cur < End && *Cur == ']')
				{
					++Cur;
					return true;
				}
				return Fail("expected ',' or ']'");
			}
		}

		// Reads four hexadecimal digits, most significant first, and leaves Cur after them. On
		// failure Cur stays at the character that did not fit, which is where the error points.
		bool ParseHex4(uint32_t& OutCode)
		{
			OutCode = 0;
			for (int Index = 0; Index < 4; ++Index, ++Cur)
			{
				if (Cur == End)
				{
					return Fail("truncated \\u escape");
				}
				const char Digit = *Cur;
				uint32_t Value;
				if (Digit >= '0' && Digit <= '9')
				{
					Value = uint32_t(Digit - '0');
				}
				else if (Digit >= 'a' && Digit <= 'f')
				{
					Value = uint32_t(Digit - 'a' + 10);
				}
				else if (Digit >= 'A' && Digit <= 'F')
				{
					Value = uint32_t(Digit - 'A' + 10);
				}
				else
				{
					return Fail("bad hexadecimal digit in \\u escape");
				}
				OutCode = OutCode * 16 + Value;
			}
			return true;
		}

		// Appends Code as one to four UTF-8 bytes, the lead byte carrying the top bits and each
		// later byte six more: 0xE9 becomes C3 A9 and 0x1F600 becomes F0 9F 98 80. ParseString
		// joins or refuses surrogates beforehand, so none arrive here.
		static void AppendUtf8(std::string& Out, uint32_t Code)
		{
			if (Code < 0x80)
			{
				Out += char(Code);
			}
			else if (Code < 0x800)
			{
				Out += char(0xC0 | (Code >> 6));
				Out += char(0x80 | (Code & 0x3F));
			}
			else if (Code < 0x10000)
			{
				Out += char(0xE0 | (Code >> 12));
				Out += char(0x80 | ((Code >> 6) & 0x3F));
				Out += char(0x80 | (Code & 0x3F));
			}
			else
			{
				Out += char(0xF0 | (Code >> 18));
				Out += char(0x80 | ((Code >> 12) & 0x3F));
				Out += char(0x80 | ((Code >> 6) & 0x3F));
				Out += char(0x80 | (Code & 0x3F));
			}
		}

		// Starts on the opening quote and ends after the closing one. Text is appended to Out, so
		// callers pass an empty string. Plain stretches are copied in one go, and the loop stops
		// for escapes and for the end.
		bool ParseString(std::string& Out)
		{
			++Cur;
			for (;;)
			{
				const char* Run = Cur;
				// Without the cast, bytes from 0x80 up would be negative where char is signed and
				// would count as control characters, breaking UTF-8 text.
				while (Cur < End && *Cur != '"' && *Cur != '\\' && uint8_t(*Cur) >= 0x20)
				{
					++Cur;
				}
				Out.append(Run, size_t(Cur - Run));
				if (Cur == End)
				{
					return Fail("unterminated string");
				}
				if (*Cur == '"')
				{
					++Cur;
					return true;
				}
				if (*Cur != '\\')
				{
					return Fail("control character in string");
				}
				// Errors in an escape point at its backslash.
				const char* Escape = Cur++;
				if (Cur == End)
				{
					return Fail("unterminated string");
				}
				switch (*Cur++)
				{
					case '"':
						Out += '"';
						break;
					case '\\':
						Out += '\\';
						break;
					case '/':
						Out += '/';
						break;
					case 'b':
						Out += '\b';
						break;
					case 'f':
						Out += '\f';
						break;
					case 'n':
						Out += '\n';
						break;
					case 'r':
						Out += '\r';
						break;
					case 't':
						Out += '\t';
						break;
					case 'u':
					{
						uint32_t Code;
						if (!ParseHex4(Code))
						{
							return false;
						}
						if (Code >= 0xD800 && Code <= 0xDBFF)
						{
							if (End - Cur < 2 || Cur[0] != '\\' || Cur[1] != 'u')
							{
								return FailAt(Escape, "unpaired surrogate in \\u escape");
							}
							Cur += 2;
							uint32_t Low;
							if (!ParseHex4(Low))
							{
								return false;
							}
							if (Low < 0xDC00 || Low > 0xDFFF)
							{
								return FailAt(Escape, "unpaired surrogate in \\u escape");
							}
							// Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 +
							// 0x200 = 0x1F600.
							Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
						}
						else if (Code >= 0xDC00 && Code <= 0xDFFF)
						{
							// A low surrogate is accepted after a high one, where the branch above
							// consumes it; here it stands alone.
							return FailAt(Escape, "unpaired surrogate in \\u escape");
						}
						AppendUtf8(Out, Code);
						break;
					}
					default:
						return FailAt(Escape, "unknown escape in string");
				}
			}
		}

		const char* SkipDigits(const char* Scan) const
		{
			while (Scan < End && IsDigit(*Scan))
			{
				++Scan;
			}
			return Scan;
		}

		// Finds the number's end by the grammar first, then has from_chars convert exactly that
		// stretch. Cur moves on success alone, so errors name their own position.
		bool ParseNumber(FJsonValue& Out)
		{
			// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
			const char* Start = Cur;
			const char* Scan = Cur;
			const bool bNegative = Scan < End && *Scan == '-';
			if (bNegative)
			{
				++Scan;
			}
			if (Scan == End || !IsDigit(*Scan))
			{
				return FailAt(Scan, bNegative ? "expected a digit after '-'" : "expected a value");
			}
			const char* IntBegin = Scan;
			// A leading zero ends the integer part, since JSON allows no digits after it.
			Scan = *Scan == '0' ? Scan + 1 : SkipDigits(Scan);
			const char* IntEnd = Scan;
			const char* FracBegin = Scan;
			const char* FracEnd = Scan;
			if (Scan < End && *Scan == '.')
			{
				FracBegin = ++Scan;
				if (Scan == End || !IsDigit(*Scan))
				{
					return FailAt(Scan, "expected a digit after '.'");
				}
				Scan = FracEnd = SkipDigits(Scan);
			}
			int64_t Exponent = 0;
			if (Scan < End && (*Scan == 'e' || *Scan == 'E'))
			{
				++Scan;
				const bool bNegativeExponent = Scan < End && *Scan == '-';
				if (Scan < End && (*Scan == '+' || *Scan == '-'))
				{
					++Scan;
				}
				if (Scan == End || !IsDigit(*Scan))
				{
					return FailAt(Scan, "expected a digit in the exponent");
				}
				for (; Scan < End && IsDigit(*Scan); ++Scan)
				{
					// Saturates: past this any number is out of a double's range either way.
					Exponent = std::min<int64_t>(Exponent * 10 + (*Scan - '0'), 1000000000);
				}
				Exponent = bNegativeExponent ? -Exponent : Exponent;
			}

			// from_chars reads the grammar above exactly and, unlike strtod, ignores the locale.
			double Value = 0.0;
			const std::from_chars_result Result = std::from_chars(Start, Scan, Value);
			if (Result.ec == std::errc::result_out_of_range)
			{
				// Out of range means too large or too small; the decimal exponent of the first significant digit
				// tells which. Too small reads as a zero of the same sign.
				int64_t Magnitude;
				const auto IsSignificant = [](char Char) { return Char != '0'; };
				const char* First = std::find_if(IntBegin, IntEnd, IsSignificant);
				if (First != IntEnd)
				{
					// Power of ten of the leading digit: 123 gives 2.
					Magnitude = int64_t(IntEnd - First) - 1;
				}
				else
				{
					First = std::find_if(FracBegin, FracEnd, IsSignificant);
					// The integer part is all zeros, so the leading digit is in the fraction:
					// 0.001 gives -3.
					Magnitude = -int64_t(First - FracBegin) - 1;
				}
				// For 123e400 the sum is 402, too large; for 0.001e-400 it is -403, too small.
				// Values near 1 are never out of range, so the sign is enough to decide.
				if (Magnitude + Exponent >= 0)
				{
					return FailAt(Start, "number out of range");
				}
				Value = bNegative ? -0.0 : 0.0;
			}
			else if (Result.ec != std::errc() || Result.ptr != Scan || !std::isfinite(Value))
			{
				return FailAt(Start, "number out of range");
			}
			Out.Type = FJsonValue::EType::Number;
			Out.Number = Value;
			Cur = Scan;
			return true;
		}
	};
}

// Searches linearly, so a repeated name yields its earliest occurrence. The pointer refers into
// Object and is invalidated when that vector reallocates or is destroyed.
const FJsonValue* FJsonValue::Find(std::string_view Name) const
{
	if (Type != EType::Object)
	{
		return nullptr;
	}
	for (const std::pair<std::string, FJsonValue>& Member : Object)
	{
		if (Member.first == Name)
		{
			return &Member.second;
		}
	}
	return nullptr;
}

bool FJsonValue::Parse(std::string_view Text, FJsonValue& OutValue, std::string& OutError)
{
	size_t ErrorOffset = 0;
	std::string Reason;
	if (!Parse(Text, OutValue, ErrorOffset, Reason))
	{
		OutError = Reason + " at byte " + std::to_string(ErrorOffset);
		return false;
	}
	return true;
}

bool FJsonValue::Parse(std::string_view Text, FJsonValue& OutValue, size_t& OutErrorOffset, std::string& OutErrorReason)
{
	// Read into a value of its own: Text may be a string inside OutValue.
	FJsonValue Value;
	FJsonParser Parser(Text.data(), Text.data() + Text.size());
	const bool bRead = Parser.Parse(Value);
	if (bRead)
	{
		// Parsing is over by now, so it does not matter if this assignment frees the string that
		// Text views.
		OutValue = std::move(Value);
	}
	else
	{
		OutValue = FJsonValue();
		OutErrorOffset = Parser.GetErrorOffset();
		OutErrorReason = Parser.GetErrorReason();
	}
	return bRead;
}

std::string FJsonValue::Quote(std::string_view Text)
{
	std::string Out;
	Out.reserve(Text.size() + 2);
	Out += '"';
	for (const char Char : Text)
	{
		switch (Char)
		{
			case '"':
				Out += "\\\"";
				break;
			case '\\':
				Out += "\\\\";
				break;
			case '\n':
				Out += "\\n";
				break;
			case '\r':
				Out += "\\r";
				break;
			case '\t':
				Out += "\\t";
				break;
			default:
				if (uint8_t(Char) < 0x20)
				{
					char Escaped[8];
					std::snprintf(Escaped, sizeof(Escaped), "\\u%04x", unsigned(uint8_t(Char)));
					Out += Escaped;
				}
				else
				{
					Out += Char;
				}
		}
	}
	Out += '"';
	return Out;
}
