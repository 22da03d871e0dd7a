/*
 * Keeps command-line options as a list of rows, which Parse searches to apply arguments and
 * FormatHelp walks to print the help text. The Add methods append rows, so the order of calls is
 * the order of the printed help. Parse finds each argument's row by name, settles its value and
 * hands it to the row's Apply callback, which does the actual storing. Parsing does not change the
 * table itself, but options applied before a failing argument stay applied.
 */
#include "OptionTable.h"

#include <sstream>

namespace
{
	/** Words of Text laid into lines of at most Width - Indent characters, each line indented by Indent spaces. */
	std::string Wrap(const std::string& Text, size_t Indent, size_t FirstLineUsed, size_t Width)
	{
		std::istringstream Words(Text);
		std::string Result;
		size_t Column = FirstLineUsed;
		bool bLineEmpty = true;
		for (std::string Word; Words >> Word;)
		{
			// The 1 is the joining space. With Width 80 and Column 70, an 8-letter word ends at 79
			// and fits, while a 9-letter word reaches 80 and wraps. A word too long for any line
			// still gets one, because an empty line never wraps.
			if (!bLineEmpty && Column + 1 + Word.size() >= Width)
			{
				Result += "\n" + std::string(Indent, ' ');
				Column = Indent;
				bLineEmpty = true;
			}
			if (!bLineEmpty)
			{
				Result += ' ';
				++Column;
			}
			Result += Word;
			Column += Word.size();
			bLineEmpty = false;
		}
		return Result;
	}

	std::vector<std::string> SplitNames(const std::string& Names)
	{
		std::vector<std::string> Result;
		std::istringstream Stream(Names);
		for (std::string Name; std::getline(Stream, Name, ',');)
		{
			// Drops the spaces after a comma, so "-h, --help" gives "-h" and "--help".
			const size_t First = Name.find_first_not_of(' ');
			Result.push_back(First == std::string::npos ? std::string() : Name.substr(First));
		}
		return Result;
	}
} // namespace

FOptionTable::FOptionTable(const std::string& InUsage, const std::string& InIntro) : Usage(InUsage), Intro(InIntro) {}

FOptionTable::FApply FOptionTable::Flag(bool& Target)
{
	// Holds a reference to Target rather than a copy; repeating the flag just sets it again.
	return [&Target](const std::string&, const std::string&, std::string&)
	{
		Target = true;
		return true;
	};
}

void FOptionTable::AddSection(const std::string& Heading)
{
	FRow Row;
	Row.Kind = ERowKind::Section;
	Row.Text = Heading;
	Rows.push_back(Row);
}

void FOptionTable::AddOption(const std::string& Names, const std::string& ValueName, const std::string& Help,
                             FApply Apply)
{
	FRow Row;
	Row.Kind = ERowKind::Option;
	Row.Names = SplitNames(Names);
	Row.ValueName = ValueName;
	Row.Text = Help;
	Row.Apply = std::move(Apply);
	Rows.push_back(std::move(Row));
}

void FOptionTable::AddText(const std::string& Text, int Indent)
{
	FRow Row;
	Row.Kind = ERowKind::Text;
	Row.Text = Text;
	Row.Indent = Indent;
	Rows.push_back(Row);
}

const FOptionTable::FRow* FOptionTable::FindOption(const std::string& Name) const
{
	// If two rows share a name, the earlier one wins.
	for (const FRow& Row : Rows)
	{
		for (const std::string& Candidate : Row.Names)
		{
			if (Row.Kind == ERowKind::Option && Candidate == Name)
			{
				return &Row;
			}
		}
	}
	return nullptr;
}

bool FOptionTable::Parse(const std::vector<std::string>& Arguments, std::string& OutError) const
{
	std::string Previous;
	for (size_t Index = 0; Index < Arguments.size(); ++Index)
	{
		std::string Name = Arguments[Index];
		std::string Value;
		bool bInlineValue = false;
		const size_t Equals = Name.find('=');
		// Splits at the first '=', so "--a=b=c" has the value "b=c". Single-dash names are not
		// split.
		if (Name.rfind("--", 0) == 0 && Equals != std::string::npos)
		{
			Value = Name.substr(Equals + 1);
			Name.resize(Equals);
			bInlineValue = true;
		}
		const FRow* Option = FindOption(Name);
		if (Option == nullptr)
		{
			OutError = Name.rfind("-", 0) == 0 ? "unknown option '" + Name + "'" : "unexpected argument '" + Name + "'";
			return false;
		}
		if (Option->ValueName.empty() && bInlineValue)
		{
			OutError = "option " + Name + " takes no value";
			return false;
		}
		if (!Option->ValueName.empty() && !bInlineValue)
		{
			if (Index + 1 >= Arguments.size())
			{
				OutError = "option " + Name + " needs a value";
				return false;
			}
			// The next argument is taken whatever it looks like, even with a leading dash, and the
			// loop then skips it.
			Value = Arguments[++Index];
		}
		if (!Option->Apply(Value, Previous, OutError))
		{
			return false;
		}
		// Stores the last alias, so callbacks see "--help" even when "-h" was typed.
		Previous = Option->Names.back();
	}
	return true;
}

std::string FOptionTable::FormatHelp() const
{
	std::string Help = Usage + "\n\n" + Intro + "\n";
	for (const FRow& Row : Rows)
	{
		if (Row.Kind == ERowKind::Section)
		{
			Help += "\n" + Row.Text + "\n";
		}
		else if (Row.Kind == ERowKind::Text)
		{
			// getline yields no line for an empty text, so its blank line is added here.
			Help += Row.Text.empty() ? "\n" : "";
			std::istringstream Lines(Row.Text);
			for (std::string Line; std::getline(Lines, Line);)
			{
				Help += std::string(size_t(Row.Indent), ' ') + Line + "\n";
			}
		}
		else
		{
			std::string Left = "  ";
			for (size_t Index = 0; Index < Row.Names.size(); ++Index)
			{
				Left += (Index == 0 ? "" : ", ") + Row.Names[Index];
			}
			Left += Row.ValueName.empty() ? "" : " " + Row.ValueName;
			// A long name and value get the help on a line of their own.
			if (Left.size() + 2 > HelpColumn)
			{
				Left += "\n" + std::string(HelpColumn, ' ');
			}
			else
			{
				Left += std::string(HelpColumn - Left.size(), ' ');
			}
			Help += Left + Wrap(Row.Text, HelpColumn, HelpColumn, HelpWidth) + "\n";
		}
	}
	return Help;
}

std::vector<std::string> FOptionTable::GetOptionNames() const
{
	std::vector<std::string> Names;
	for (const FRow& Row : Rows)
	{
		// Section and text rows have no names and add nothing.
		Names.insert(Names.end(), Row.Names.begin(), Row.Names.end());
	}
	return Names;
}
