#pragma once

#include <functional>
#include <string>
#include <vector>

/**
 * A program's command-line options in one table that both reads the arguments and writes --help, so that the two
 * cannot drift apart. Rows are section headings, options and free paragraphs, in the order --help prints them.
 * Arguments are "--name VALUE" or "--name=VALUE" for options with a value, "--name" for flags; anything else is an
 * error ("unknown option '--x'", "unexpected argument 'x'").
 */
class FOptionTable
{
public:
	/**
	 * Takes an option's value (empty for a flag). PreviousOption is the option given just before this one (empty
	 * for the first), for options that qualify another. Returns false with a message in OutError.
	 */
	typedef std::function<bool(const std::string& Value, const std::string& PreviousOption, std::string& OutError)>
	    FApply;

	/** Usage is the first line(s) of --help; Intro follows it, before the first section. */
	FOptionTable(const std::string& Usage, const std::string& Intro);

	/** A heading line before the options that follow. */
	void AddSection(const std::string& Heading);
	/**
	 * An option: Names is its name or "-h, --help" (the last name is the one reported), ValueName the placeholder of
	 * its value ("HOST:PORT"), empty for a flag. Help is wrapped to the help column.
	 */
	void AddOption(const std::string& Names, const std::string& ValueName, const std::string& Help, FApply Apply);
	/** A paragraph of --help at this place, printed as written (its own lines, indented by Indent spaces); "" is a
	 * blank line. */
	void AddText(const std::string& Text, int Indent = 0);

	/** The Apply of a flag: sets Target, which must outlive the table. */
	static FApply Flag(bool& Target);

	/** Applies every argument in order; false with a message in OutError at the first one that fails. */
	bool Parse(const std::vector<std::string>& Arguments, std::string& OutError) const;

	/** The text --help prints: usage, intro, then each row. */
	std::string FormatHelp() const;

	/** Every option name the table accepts, aliases included. */
	std::vector<std::string> GetOptionNames() const;

	/** Options' help starts at this column; lines end before HelpWidth. */
	static constexpr size_t HelpColumn = 26;
	static constexpr size_t HelpWidth = 80;

private:
	enum class ERowKind
	{
		Section,
		Option,
		Text,
	};

	struct FRow
	{
		ERowKind Kind = ERowKind::Text;
		std::vector<std::string> Names;
		std::string ValueName;
		std::string Text;
		int Indent = 0;
		FApply Apply;
	};

	const FRow* FindOption(const std::string& Name) const;

	std::string Usage;
	std::string Intro;
	std::vector<FRow> Rows;
};
