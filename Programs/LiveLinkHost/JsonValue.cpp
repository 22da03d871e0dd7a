/*
 * Reads JSON text into a tree of values by recursive descent, and quotes strings for writing.
 * Parse clears the result and hands it to a parser that walks the text once with a single byte
 * position, filling values in place. Each construct is entered at its first character and, on
 * success, left just after its last one. A failure records a message and returns false through
 * every caller, so the position still shows where reading stopped.
 */
#include "JsonValue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
	/** Nesting deeper than this is refused, so that hostile input cannot exhaust the stack. */
	constexpr int MaxDepth = 64;

	// Holds a reference to the text, which must outlive the parser. One instance reads one
	// document, since Position is never reset.
	class FJsonParser
	{
	public:
		explicit FJsonParser(const std::string& InText) : Text(InText)
		{
		}

		bool ParseDocument(FJsonValue& OutValue, std::string& OutError)
		{
			SkipSpace();
			if (!ParseValue(OutValue, 0))
			{
				// Offsets count from zero: "[1,]" gives "expected a value at byte 3", the place of
				// the bracket.
				OutError = Error + " at byte " + std::to_string(Position);
				return false;
			}
			SkipSpace();
			if (Position != Text.size())
			{
				OutError = "unexpected text after the value at byte " + std::to_string(Position);
				return false;
			}
			return true;
		}

	private:
		const std::string& Text;
		size_t Position = 0;
		std::string Error;

		bool Fail(const char* Message)
		{
			Error = Message;
			return false;
		}

		void SkipSpace()
		{
			while (Position < Text.size() && (Text[Position] == ' ' || Text[Position] == '\t' || Text[Position] == '\n' || Text[Position] == '\r'))
			{
				++Position;
			}
		}

		bool Consume(const char* Word)
		{
			const size_t Length = std::strlen(Word);
			// Position never exceeds the text's size, which compare requires; near the end it
			// compares only what is left, so a cut-off word does not match. Just the prefix is
			// checked: in "nullx" the x is left for the caller to refuse.
			if (Text.compare(Position, Length, Word) == 0)
			{
				Position += Length;
				return true;
			}
			return false;
		}

		bool ParseValue(FJsonValue& Out, int Depth)
		{
			// The outermost value has depth 0, so 65 nested arrays are read and a 66th, at depth
			// 65, is refused.
			if (Depth > MaxDepth)
			{
				return Fail("nesting too deep");
			}
			if (Position >= Text.size())
			{
				return Fail("unexpected end of text");
			}
			const char First = Text[Position];
			if (First == '{')
			{
				return ParseObject(Out, Depth);
			}
			if (First == '[')
			{
				return ParseArray(Out, Depth);
			}
			if (First == '"')
			{
				Out.Type = FJsonValue::EType::String;
				// ParseString appends, so it relies on Out being a fresh value, as Parse,
				// ParseObject and ParseArray provide.
				return ParseString(Out.String);
			}
			if (Consume("true"))
			{
				Out.Type = FJsonValue::EType::Bool;
				Out.bBool = true;
				return true;
			}
			if (Consume("false"))
			{
				Out.Type = FJsonValue::EType::Bool;
				Out.bBool = false;
				return true;
			}
			if (Consume("null"))
			{
				Out.Type = FJsonValue::EType::Null;
				return true;
			}
			// Whatever matched nothing above ends up here, and ParseNumber reports "expected a
			// value" if it is no number either.
			return ParseNumber(Out);
		}

		bool ParseObject(FJsonValue& Out, int Depth)
		{
			Out.Type = FJsonValue::EType::Object;
			++Position;
			SkipSpace();
			// The empty object is handled before the loop, because the loop insists on a member
			// name; that is also what refuses a comma before the closing brace.
			if (Position < Text.size() && Text[Position] == '}')
			{
				++Position;
				return true;
			}
			for (;;)
			{
				SkipSpace();
				if (Position >= Text.size() || Text[Position] != '"')
				{
					return Fail("expected a member name");
				}
				std::pair<std::string, FJsonValue> Member;
				if (!ParseString(Member.first))
				{
					return false;
				}
				SkipSpace();
				if (Position >= Text.size() || Text[Position] != ':')
				{
					return Fail("expected ':'");
				}
				++Position;
				SkipSpace();
				if (!ParseValue(Member.second, Depth + 1))
				{
					return false;
				}
				Out.Object.push_back(std::move(Member));
				SkipSpace();
				if (Position < Text.size() && Text[Position] == ',')
				{
					++Position;
					continue;
				}
				if (Position < Text.size() && Text[Position] == '}')
				{
					++Position;
					return true;
				}
				return Fail("expected ',' or '}'");
			}
		}

		bool ParseArray(FJsonValue& Out, int Depth)
		{
			Out.Type = FJsonValue::EType::Array;
			++Position;
			SkipSpace();
			if (Position < Text.size() && Text[Position] == ']')
			{
				++Position;
				return true;
			}
			for (;;)
			{
				SkipSpace();
				// The element is parsed in place. The reference stays valid because nested parsing
				// grows only the element's own containers, not this array.
				Out.Array.emplace_back();
				if (!ParseValue(Out.Array.back(), Depth + 1))
				{
					return false;
				}
				SkipSpace();
				if (Position < Text.size() && Text[Position] == ',')
				{
					++Position;
					continue;
				}
				if (Position < Text.size() && Text[Position] == ']')
				{
					++Position;
					return true;
				}
				return Fail("expected ',' or ']'");
			}
		}

		bool ParseHex4(unsigned& OutCode)
		{
			// Checked once for all four digits, so the loop can index without further tests.
			if (Position + 4 > Text.size())
			{
				return Fail("truncated \\u escape");
			}
			OutCode = 0;
			for (int Digit = 0; Digit < 4; ++Digit)
			{
				const char Char = Text[Position++];
				// Each digit shifts the earlier ones up by four bits: 00e9 runs through 0, 0, 0xE
				// and 0xE9.
				OutCode <<= 4;
				if (Char >= '0' && Char <= '9')
				{
					OutCode |= unsigned(Char - '0');
				}
				else if (Char >= 'a' && Char <= 'f')
				{
					OutCode |= unsigned(Char - 'a' + 10);
				}
				else if (Char >= 'A' && Char <= 'F')
				{
					OutCode |= unsigned(Char - 'A' + 10);
				}
				else
				{
					return Fail("bad \\u escape");
				}
			}
			return true;
		}

		// Code must be no surrogate and at most 0x10FFFF, which the caller ensures. The lead byte
		// carries the top bits and each following byte six more: 0xE9 becomes C3 A9, and 0x20AC
		// becomes E2 82 AC.
		static void AppendUtf8(std::string& Out, unsigned Code)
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

		bool ParseString(std::string& Out)
		{
			// Skips the opening quote, which the caller has already seen.
			++Position;
			for (;;)
			{
				if (Position >= Text.size())
				{
					return Fail("unterminated string");
				}
				const char Char = Text[Position++];
				if (Char == '"')
				{
					return true;
				}
				// Without the cast, UTF-8 bytes from 0x80 up would be negative where char is
				// signed, and would be refused as control characters.
				if (static_cast<unsigned char>(Char) < 0x20)
				{
					return Fail("control character in a string");
				}
				if (Char != '\\')
				{
					Out += Char;
					continue;
				}
				if (Position >= Text.size())
				{
					return Fail("unterminated string");
				}
				const char Escape = Text[Position++];
				switch (Escape)
				{
				case '"': Out += '"'; break;
				case '\\': Out += '\\'; break;
				case '/': Out += '/'; break;
				case 'b': Out += '\b'; break;
				case 'f': Out += '\f'; break;
				case 'n': Out += '\n'; break;
				case 'r': Out += '\r'; break;
				case 't': Out += '\t'; break;
				case 'u':
				{
					unsigned Code = 0;
					if (!ParseHex4(Code))
					{
						return false;
					}
					if (Code >= 0xD800 && Code < 0xDC00)
					{
						unsigned Low = 0;
						// The second escape must follow directly. The tests run left to right, so
						// Low is compared only once it has been read, and this message replaces
						// one that ParseHex4 set.
						if (!Consume("\\u") || !ParseHex4(Low) || Low < 0xDC00 || Low >= 0xE000)
						{
							return Fail("unpaired surrogate");
						}
						// Each half gives ten bits: D83D and DE00 make 0x10000 + (0x3D << 10) +
						// 0x200 = 0x1F600.
						Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
					}
					else if (Code >= 0xDC00 && Code < 0xE000)
					{
						return Fail("unpaired surrogate");
					}
					AppendUtf8(Out, Code);
					break;
				}
				default:
					return Fail("bad escape");
				}
			}
		}

		bool ParseNumber(FJsonValue& Out)
		{
			// The JSON grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
			const size_t Start = Position;
			// Returns how many digits were passed; zero means that a required digit is missing.
			const auto Digits = [this]()
			{
				const size_t Begin = Position;
				while (Position < Text.size() && Text[Position] >= '0' && Text[Position] <= '9')
				{
					++Position;
				}
				return Position - Begin;
			};
			if (Position < Text.size() && Text[Position] == '-')
			{
				++Position;
			}
			// A leading zero ends the integer part, so "01" stops after the 0 and the caller
			// refuses the 1.
			if (Position < Text.size() && Text[Position] == '0')
			{
				++Position;
			}
			else if (Digits() == 0)
			{
				return Fail("expected a value");
			}
			if (Position < Text.size() && Text[Position] == '.')
			{
				++Position;
				if (Digits() == 0)
				{
					return Fail("expected digits after '.'");
				}
			}
			if (Position < Text.size() && (Text[Position] == 'e' || Text[Position] == 'E'))
			{
				++Position;
				if (Position < Text.size() && (Text[Position] == '+' || Text[Position] == '-'))
				{
					++Position;
				}
				if (Digits() == 0)
				{
					return Fail("expected digits in the exponent");
				}
			}
			Out.Type = FJsonValue::EType::Number;
			// Only the checked characters are copied out, so strtod cannot read on into forms that
			// JSON lacks, such as the hexadecimal "0x10".
			Out.Number = std::strtod(Text.substr(Start, Position - Start).c_str(), nullptr);
			return true;
		}
	};
}

const FJsonValue* FJsonValue::Find(const std::string& Name) const
{
	if (Type != EType::Object)
	{
		return nullptr;
	}
	for (const std::pair<std::string, FJsonValue>& Member : Object)
	{
		if (Member.first == Name)
		{
			// The pointer leads into this value's own members and is valid only while Object is
			// unchanged.
			return &Member.second;
		}
	}
	return nullptr;
}

bool FJsonValue::Parse(const std::string& Text, FJsonValue& OutValue, std::string& OutError)
{
	// Clears what an earlier use left behind, as the parser only appends. After a failure OutValue
	// may hold the part read so far.
	OutValue = FJsonValue();
	FJsonParser Parser(Text);
	return Parser.ParseDocument(OutValue, OutError);
}

std::string FJsonValue::Quote(const std::string& Text)
{
	std::string Out = "\"";
	for (const char Char : Text)
	{
		switch (Char)
		{
		case '"': Out += "\\\""; break;
		case '\\': Out += "\\\\"; break;
		case '\n': Out += "\\n"; break;
		case '\r': Out += "\\r"; break;
		case '\t': Out += "\\t"; break;
		default:
			if (static_cast<unsigned char>(Char) < 0x20)
			{
				char Escaped[8];
				std::snprintf(Escaped, sizeof(Escaped), "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(Char)));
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
