/*
 * Makes arbitrary bytes printable and lays text out in columns. Escape walks the bytes and asks
 * GetSequenceLength which of them form real UTF-8 characters. Pad builds on Clip, and both on
 * GetWidth, which counts characters without checking them; text from the network therefore goes
 * through Escape first, then through the layout helpers.
 */
#include "TerminalText.h"

#include <cstdio>

namespace
{
	// Three bytes in UTF-8 but one column wide.
	const char* const Ellipsis = "\xE2\x80\xA6";

	std::string HexByte(unsigned char Byte)
	{
		char Text[8];
		std::snprintf(Text, sizeof(Text), "\\x%02x", Byte);
		return Text;
	}

	/** The length of the well-formed UTF-8 sequence at Text[Index] (2 to 4), or 0 when there is none. */
	size_t GetSequenceLength(const std::string& Text, size_t Index)
	{
		const unsigned char Lead = static_cast<unsigned char>(Text[Index]);
		size_t Length = 0;
		unsigned int Minimum = 0;
		unsigned int CodePoint = 0;
		// C0 and C1 could only begin overlong forms, and leads above F4 only code points beyond
		// Unicode, so they match no branch and keep Length 0.
		if (Lead >= 0xC2 && Lead <= 0xDF)
		{
			Length = 2;
			Minimum = 0x80;
			CodePoint = Lead & 0x1F;
		}
		else if (Lead >= 0xE0 && Lead <= 0xEF)
		{
			Length = 3;
			Minimum = 0x800;
			CodePoint = Lead & 0x0F;
		}
		else if (Lead >= 0xF0 && Lead <= 0xF4)
		{
			Length = 4;
			Minimum = 0x10000;
			CodePoint = Lead & 0x07;
		}
		// Must come before the loop, which reads up to Length bytes: the text may end inside a
		// sequence.
		if (Length == 0 || Index + Length > Text.size())
		{
			return 0;
		}
		for (size_t Offset = 1; Offset < Length; ++Offset)
		{
			const unsigned char Next = static_cast<unsigned char>(Text[Index + Offset]);
			if ((Next & 0xC0) != 0x80)
			{
				return 0;
			}
			// Each continuation byte adds six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
			CodePoint = (CodePoint << 6) | (Next & 0x3F);
		}
		// Overlong forms, surrogates and code points beyond Unicode are not UTF-8.
		if (CodePoint < Minimum || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF) || CodePoint > 0x10FFFF)
		{
			return 0;
		}
		return Length;
	}
} // namespace

std::string FTerminalText::Escape(const std::string& Text)
{
	std::string Result;
	Result.reserve(Text.size());
	for (size_t Index = 0; Index < Text.size();)
	{
		const unsigned char Byte = static_cast<unsigned char>(Text[Index]);
		if (Byte >= 0x20 && Byte < 0x7F)
		{
			Result += char(Byte);
			++Index;
			continue;
		}
		if (Byte < 0x80)
		{
			Result += Byte == '\n'   ? std::string("\\n")
			          : Byte == '\r' ? std::string("\\r")
			          : Byte == '\t' ? std::string("\\t")
			          : Byte == 0x1B ? std::string("\\e")
			                         : HexByte(Byte);
			++Index;
			continue;
		}
		const size_t Length = GetSequenceLength(Text, Index);
		// U+0080 to U+009F are the C1 controls (CSI among them): as dangerous as ESC on many terminals.
		const bool bC1Control = Length == 2 && Byte == 0xC2 && static_cast<unsigned char>(Text[Index + 1]) < 0xA0;
		if (Length == 0 || bC1Control)
		{
			// A malformed byte is written out alone, so the scan resumes at the very next byte and
			// keeps a valid character there. A C1 control loses both bytes: U+009B becomes
			// "\xc2\x9b".
			const size_t Count = Length == 0 ? 1 : Length;
			for (size_t Offset = 0; Offset < Count; ++Offset)
			{
				Result += HexByte(static_cast<unsigned char>(Text[Index + Offset]));
			}
			Index += Count;
			continue;
		}
		Result.append(Text, Index, Length);
		Index += Length;
	}
	return Result;
}

size_t FTerminalText::GetWidth(const std::string& Text)
{
	size_t Width = 0;
	for (const char Character : Text)
	{
		Width += (static_cast<unsigned char>(Character) & 0xC0) != 0x80 ? 1 : 0;
	}
	return Width;
}

std::string FTerminalText::Clip(const std::string& Text, size_t Width)
{
	if (GetWidth(Text) <= Width)
	{
		return Text;
	}
	if (Width == 0)
	{
		return std::string();
	}
	// Keeps Width - 1 characters and ends with the ellipsis.
	size_t Columns = 0;
	size_t End = 0;
	for (; End < Text.size(); ++End)
	{
		if ((static_cast<unsigned char>(Text[End]) & 0xC0) != 0x80)
		{
			// The cut is made only at the start of a character, never inside a sequence. "abcdef"
			// at Width 4 stops before "d" and gives "abc…".
			if (Columns == Width - 1)
			{
				break;
			}
			++Columns;
		}
	}
	return Text.substr(0, End) + Ellipsis;
}

std::string FTerminalText::Pad(const std::string& Text, size_t Width, bool bAlignRight)
{
	const std::string Clipped = Clip(Text, Width);
	// Clip leaves at most Width columns, so this unsigned subtraction cannot wrap.
	const std::string Spaces(Width - GetWidth(Clipped), ' ');
	return bAlignRight ? Spaces + Clipped : Clipped + Spaces;
}

std::string FTerminalText::FormatCount(int64 Count)
{
	const bool bNegative = Count < 0;
	// The lowest int64 has no positive counterpart, so one is added before negating and given back
	// as unsigned: -5 becomes 4 + 1.
	std::string Digits = std::to_string(bNegative ? -(Count + 1) + uint64(1) : uint64(Count));
	std::string Result;
	for (size_t Index = 0; Index < Digits.size(); ++Index)
	{
		// A comma goes where a multiple of three digits remains: in "1204" three are left at index
		// 1, hence "1,204".
		if (Index > 0 && (Digits.size() - Index) % 3 == 0)
		{
			Result += ',';
		}
		Result += Digits[Index];
	}
	return bNegative ? "-" + Result : Result;
}

std::string FTerminalText::CountOf(int64 Count, const std::string& Noun)
{
	return FormatCount(Count) + " " + Noun + (Count == 1 ? "" : "s");
}
