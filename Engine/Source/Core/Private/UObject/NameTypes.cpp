/*
 * Turns names into a table index plus a number, so that text is stored once per process and
 * compared without regard to case. Constructing a name from text splits off a numeric suffix, then
 * finds or adds the rest in the table; ToString joins the two again. Entries are never removed, so
 * an index stays valid for the life of the process.
 */
#include "UObject/NameTypes.h"

#include <deque>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace
{
	/** The one name table of the process: texts by index and indices by lower-case text. */
	class FNameTable
	{
	public:
		// The order fixes the indices: None gets 0, DGram 1 and Stream 2.
		FNameTable()
		{
			Add("None");
			Add("DGram");
			Add("Stream");
		}

		int32 FindOrAdd(const std::string& Text, bool bAdd)
		{
			const std::string Key = Lower(Text);
			{
				// Existing names need only the shared lock, so threads can look them up at the
				// same time.
				std::shared_lock<std::shared_mutex> Lock(Mutex);
				auto Found = Indices.find(Key);
				if (Found != Indices.end())
				{
					return Found->second;
				}
			}
			if (!bAdd)
			{
				return INDEX_NONE;
			}
			std::unique_lock<std::shared_mutex> Lock(Mutex);
			// Looks again because another thread may have added the name between the two locks.
			auto Found = Indices.find(Key);
			if (Found != Indices.end())
			{
				return Found->second;
			}
			return AddLocked(Text, Key);
		}

		std::string Get(int32 Index)
		{
			std::shared_lock<std::shared_mutex> Lock(Mutex);
			// Returns a copy made under the lock; an index outside the table reads as None.
			return Index >= 0 && size_t(Index) < Texts.size() ? Texts[size_t(Index)] : std::string("None");
		}

		int32 Num()
		{
			std::shared_lock<std::shared_mutex> Lock(Mutex);
			return int32(Texts.size());
		}

	private:
		static std::string Lower(const std::string& Text)
		{
			std::string Result = Text;
			for (char& Char : Result)
			{
				Char = FChar::ToLower(Char);
			}
			return Result;
		}

		void Add(const std::string& Text) { AddLocked(Text, Lower(Text)); }

		int32 AddLocked(const std::string& Text, const std::string& Key)
		{
			// Keeps the spelling of the first caller: once "Foo" is added, "FOO" gets the same
			// index and prints as "Foo".
			Texts.push_back(Text);
			const int32 Index = int32(Texts.size() - 1);
			Indices.emplace(Key, Index);
			return Index;
		}

		std::shared_mutex Mutex;
		std::deque<std::string> Texts;
		std::unordered_map<std::string, int32> Indices;
	};

	FNameTable& GetTable()
	{
		// Never deleted, so names remain usable by static objects during start-up and exit.
		static FNameTable* Table = new FNameTable();
		return *Table;
	}

	/** Splits "Base_123" into "Base" and the internal number 124; leaves other texts whole. */
	void SplitNumber(const std::string& Text, std::string& OutBase, int32& OutNumber)
	{
		OutBase = Text;
		OutNumber = NAME_NO_NUMBER_INTERNAL;
		size_t Digits = 0;
		while (Digits < Text.size() && FChar::IsDigit(Text[Text.size() - 1 - Digits]))
		{
			++Digits;
		}
		// Needs at least one character before the underscore, so "_5" and "123" stay whole. The
		// length test also keeps the index in range when every character is a digit.
		if (Digits == 0 || Digits >= Text.size() - 1 || Text[Text.size() - 1 - Digits] != '_')
		{
			return;
		}
		const std::string DigitText = Text.substr(Text.size() - Digits);
		// A leading zero would be lost when the name is printed again, so "Bone_07" stays whole
		// while "Bone_0" is split. The digit limit keeps stoll within range.
		if ((Digits > 1 && DigitText[0] == '0') || Digits > 10)
		{
			return;
		}
		const long long Value = std::stoll(DigitText);
		// The internal number is one higher than the printed one, so the largest int32 would
		// overflow.
		if (Value >= std::numeric_limits<int32>::max())
		{
			return;
		}
		OutBase = Text.substr(0, Text.size() - Digits - 1);
		OutNumber = NAME_EXTERNAL_TO_INTERNAL(int32(Value));
	}
}

FName::FName(const TCHAR* Name, EFindName FindType) : ComparisonIndex(NAME_None), Number(NAME_NO_NUMBER_INTERNAL)
{
	if (!Name || !*Name)
	{
		return;
	}
	std::string Base;
	int32 SplitNumberValue = NAME_NO_NUMBER_INTERNAL;
	SplitNumber(Name, Base, SplitNumberValue);
	const int32 Index = GetTable().FindOrAdd(Base, FindType == FNAME_Add);
	// When the caller only searches and the text is unknown, the name stays None and the parsed
	// number is dropped.
	if (Index != INDEX_NONE)
	{
		ComparisonIndex = Index;
		Number = SplitNumberValue;
	}
}

// Takes the text whole, without splitting a suffix, and expects InNumber in the internal form that
// ToString converts back.
FName::FName(const TCHAR* Name, int32 InNumber) : ComparisonIndex(NAME_None), Number(InNumber)
{
	if (Name && *Name)
	{
		ComparisonIndex = GetTable().FindOrAdd(Name, true);
	}
}

FString FName::GetPlainNameString() const
{
	return FString(GetTable().Get(ComparisonIndex));
}

FString FName::ToString() const
{
	if (Number == NAME_NO_NUMBER_INTERNAL)
	{
		return GetPlainNameString();
	}
	// Undoes SplitNumber: "Base" with the internal number 124 prints as "Base_123".
	return FString::Printf(TEXT("%s_%d"), *GetPlainNameString(), NAME_INTERNAL_TO_EXTERNAL(Number));
}

int32 FName::GetNameTableSize()
{
	return GetTable().Num();
}
