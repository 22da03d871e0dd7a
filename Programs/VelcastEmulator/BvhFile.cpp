/*
 * Loads motion capture text into a flat list of joints and one flat array of numbers, then answers
 * per-frame questions about a joint's local rotation and translation. Loading runs in a fixed
 * order: the text is split into lines, the hierarchy fills the joints, the motion header gives the
 * declared frame count and frame time, the remaining lines give the values, and a last check
 * compares the counts. These stages share one line cursor, so each starts where the previous one
 * stopped. ChannelCount, summed when the hierarchy ends, is the stride that cuts the values into
 * frames, so the lookups need a successful load first.
 */
#include "BvhFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace VelcastEmulator
{
	/** One line of the file split at blanks, with its 1-based line number. */
	struct FBvhLine
	{
		int32_t Number = 0;
		// Never empty in the lines SplitLines returns, so the parsing stages read Tokens[0]
		// without checking.
		std::vector<std::string> Tokens;
		/** The line as written, trimmed, for joint names that contain blanks. */
		std::string Text;
	};

	namespace
	{

		bool IsBlank(char Character)
		{
			return Character == ' ' || Character == '\t' || Character == '\f' || Character == '\v';
		}

		std::vector<FBvhLine> SplitLines(const std::string& Text)
		{
			std::vector<FBvhLine> Lines;
			int32_t Number = 1;
			size_t Start = 0;
			// Start may equal the text size when the text ends in a line break. That last pass
			// finds an empty line, stores nothing and leaves through the break below.
			while (Start <= Text.size())
			{
				size_t End = Start;
				while (End < Text.size() && Text[End] != '\n' && Text[End] != '\r')
				{
					++End;
				}
				FBvhLine Line;
				Line.Number = Number;
				size_t Position = Start;
				while (Position < End)
				{
					while (Position < End && IsBlank(Text[Position]))
					{
						++Position;
					}
					const size_t TokenStart = Position;
					while (Position < End && !IsBlank(Text[Position]))
					{
						++Position;
					}
					if (Position > TokenStart)
					{
						Line.Tokens.emplace_back(Text, TokenStart, Position - TokenStart);
					}
				}
				if (!Line.Tokens.empty())
				{
					// Text is trimmed at both ends so that it begins exactly with Tokens[0];
					// ReadJoint relies on this when it cuts the keyword off by its length.
					size_t First = Start;
					size_t Last = End;
					while (First < Last && IsBlank(Text[First]))
					{
						++First;
					}
					while (Last > First && IsBlank(Text[Last - 1]))
					{
						--Last;
					}
					Line.Text.assign(Text, First, Last - First);
					Lines.push_back(std::move(Line));
				}
				if (End >= Text.size())
				{
					break;
				}
				// CRLF counts as one line break.
				Start = End + ((Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ? 2 : 1);
				++Number;
			}
			return Lines;
		}

		bool EqualsNoCase(const std::string& Left, const char* Right)
		{
			const size_t Length = std::strlen(Right);
			if (Left.size() != Length)
			{
				return false;
			}
			for (size_t Index = 0; Index < Length; ++Index)
			{
				// tolower is undefined for negative values other than EOF, and a plain char above
				// 127 may be negative, hence the casts.
				if (std::tolower(static_cast<unsigned char>(Left[Index])) != std::tolower(static_cast<unsigned char>(Right[Index])))
				{
					return false;
				}
			}
			return true;
		}

		// Accepts a token only if strtod consumes all of it: "1.5" passes, "1.5x" fails. OutValue
		// is written even when the result is false.
		bool ParseNumber(const std::string& Token, double& OutValue)
		{
			// strtod leaves errno alone on success, so an old ERANGE would otherwise make a good
			// number fail.
			errno = 0;
			char* End = nullptr;
			OutValue = std::strtod(Token.c_str(), &End);
			return End != Token.c_str() && *End == '\0' && errno != ERANGE;
		}

		bool ParseChannel(const std::string& Token, EBvhChannel& OutChannel)
		{
			static const char* const ChannelNames[] = {"Xposition", "Yposition", "Zposition", "Xrotation", "Yrotation", "Zrotation"};
			for (int32_t Index = 0; Index < 6; ++Index)
			{
				if (EqualsNoCase(Token, ChannelNames[Index]))
				{
					// The index becomes the enum value, so the order of ChannelNames must match
					// EBvhChannel: three positions, then three rotations, each in X, Y, Z order.
					// GetLocalRotation and GetLocalTranslation calculate axes from the same order.
					OutChannel = static_cast<EBvhChannel>(Index);
					return true;
				}
			}
			return false;
		}

		/** A file that says more frames than this is refused before any are read. */
		constexpr double MaxDeclaredFrames = 2147483647.0;
		/** A declared frame count this far from the data (or a tenth of it, if more) is only a warning. */
		constexpr int64_t MismatchTolerance = 16;

		/** Looks at the stop flag every few thousand lines, so that a signal ends the loading of a large file. */
		bool IsStopRequested(const volatile std::sig_atomic_t* StopRequested, size_t LineIndex)
		{
			return StopRequested != nullptr && LineIndex % 4096 == 0 && *StopRequested != 0;
		}

		std::string AtLine(int32_t Number, const std::string& Message)
		{
			return "line " + std::to_string(Number) + ": " + Message;
		}

		/**
		 * Reads the HIERARCHY section one line at a time into joints: each '{' opens the block of the joint or end site
		 * named just before it (or on the same line), and MOTION ends the section.
		 */
		class FHierarchyReader
		{
		public:
			explicit FHierarchyReader(std::vector<FBvhJoint>& InJoints)
				: Joints(InJoints)
			{
			}

			/** Takes the next line; false with OutError naming the line. */
			bool ReadLine(const FBvhLine& Line, std::string& OutError)
			{
				const std::string& Keyword = Line.Tokens[0];
				if (EqualsNoCase(Keyword, "ROOT") || EqualsNoCase(Keyword, "JOINT"))
				{
					return ReadJoint(Line, OutError);
				}
				if (EqualsNoCase(Keyword, "End"))
				{
					return ReadEndSite(Line, OutError);
				}
				if (Keyword == "{")
				{
					return OpenBlock(Line, OutError);
				}
				if (Keyword == "}")
				{
					return CloseBlock(Line, OutError);
				}
				if (EqualsNoCase(Keyword, "OFFSET"))
				{
					return ReadOffset(Line, OutError);
				}
				if (EqualsNoCase(Keyword, "CHANNELS"))
				{
					return ReadChannels(Line, OutError);
				}
				if (EqualsNoCase(Keyword, "MOTION"))
				{
					return ReadMotion(Line, OutError);
				}
				OutError = AtLine(Line.Number, "unexpected '" + Keyword + "' in the hierarchy");
				return false;
			}

			/** Whether MOTION has been read. */
			bool IsDone() const { return bDone; }

		private:
			// What the next '{' will open. While this is not None, another joint, an end site or
			// MOTION is refused.
			enum class EPending
			{
				None,
				Joint,
				EndSite,
			};

			// Appends the joint before its block opens. Since a parent is appended before its
			// children, a parent's index is always lower than its child's, and the root is joint 0
			// with parent -1.
			bool ReadJoint(const FBvhLine& Line, std::string& OutError)
			{
				const std::string& Keyword = Line.Tokens[0];
				const bool bRoot = EqualsNoCase(Keyword, "ROOT");
				if (Pending != EPending::None || bInEndSite)
				{
					OutError = AtLine(Line.Number, "expected '{'");
					return false;
				}
				if (bRoot && !Joints.empty())
				{
					OutError = AtLine(Line.Number, "a second ROOT is not supported");
					return false;
				}
				if (!bRoot && Stack.empty())
				{
					OutError = AtLine(Line.Number, "JOINT outside the ROOT block");
					return false;
				}
				// The name is the rest of the line, blanks inside it included, without a '{' that opens its block.
				std::string Name = Line.Text.substr(Keyword.size());
				bool bOpens = false;
				// Strips blanks and braces from the end together. "JOINT Left Arm {" leaves " Left
				// Arm {" after the keyword, then " Left Arm" with bOpens set, and the erase below
				// gives "Left Arm".
				while (!Name.empty() && (IsBlank(Name.back()) || Name.back() == '{'))
				{
					bOpens = bOpens || Name.back() == '{';
					Name.pop_back();
				}
				// For an empty name find_first_not_of returns npos; the min turns that into 0, so
				// nothing is erased and the empty check below reports the line.
				Name.erase(0, std::min(Name.size(), Name.find_first_not_of(" \t\f\v")));
				if (Name.empty())
				{
					OutError = AtLine(Line.Number, Keyword + " without a name");
					return false;
				}
				FBvhJoint Joint;
				Joint.Name = Name;
				Joint.Parent = Stack.empty() ? -1 : Stack.back();
				// The number of open blocks is the depth: 0 for the root, 1 for its direct
				// children.
				Joint.Depth = static_cast<int32_t>(Stack.size());
				Joints.push_back(std::move(Joint));
				Pending = EPending::Joint;
				if (bOpens)
				{
					Stack.push_back(static_cast<int32_t>(Joints.size()) - 1);
					Pending = EPending::None;
				}
				return true;
			}

			// End sites add no joint and are not pushed on the stack; bInEndSite alone marks their
			// block as open.
			bool ReadEndSite(const FBvhLine& Line, std::string& OutError)
			{
				if (Pending != EPending::None || bInEndSite || Stack.empty())
				{
					OutError = AtLine(Line.Number, "unexpected End Site");
					return false;
				}
				Pending = EPending::EndSite;
				if (Line.Tokens.back() == "{")
				{
					bInEndSite = true;
					Pending = EPending::None;
				}
				return true;
			}

			bool OpenBlock(const FBvhLine& Line, std::string& OutError)
			{
				if (Pending == EPending::None)
				{
					OutError = AtLine(Line.Number, "'{' without a joint");
					return false;
				}
				if (Pending == EPending::Joint)
				{
					// The pending joint is still the last one in the list, because ReadJoint
					// refuses to add another until this brace arrives.
					Stack.push_back(static_cast<int32_t>(Joints.size()) - 1);
				}
				bInEndSite = Pending == EPending::EndSite;
				Pending = EPending::None;
				return true;
			}

			bool CloseBlock(const FBvhLine& Line, std::string& OutError)
			{
				// Must come before the stack is popped: the brace closes the end site, and the
				// joint around it stays open.
				if (bInEndSite)
				{
					bInEndSite = false;
					return true;
				}
				if (Stack.empty())
				{
					OutError = AtLine(Line.Number, "unbalanced '}'");
					return false;
				}
				Stack.pop_back();
				return true;
			}

			// The three numbers are checked for end sites too, so a malformed offset there still
			// stops the load.
			bool ReadOffset(const FBvhLine& Line, std::string& OutError)
			{
				FTriple Offset{};
				if (Line.Tokens.size() != 4 || !ParseNumber(Line.Tokens[1], Offset[0]) || !ParseNumber(Line.Tokens[2], Offset[1])
					|| !ParseNumber(Line.Tokens[3], Offset[2]))
				{
					OutError = AtLine(Line.Number, "OFFSET needs three numbers");
					return false;
				}
				if (bInEndSite)
				{
					// End sites are not joints: their offset only closes the chain.
					return true;
				}
				if (Stack.empty())
				{
					OutError = AtLine(Line.Number, "OFFSET outside a joint");
					return false;
				}
				Joints[Stack.back()].Offset = Offset;
				return true;
			}

			bool ReadChannels(const FBvhLine& Line, std::string& OutError)
			{
				double Count = 0.0;
				// "CHANNELS 3 Zrotation Xrotation Yrotation" has 5 tokens, and 5 - 2 matches the
				// count 3. The size test comes first because the subtraction is unsigned and would
				// wrap for a single token. A fractional or NaN count matches no token count and is
				// refused.
				if (bInEndSite || Stack.empty() || Line.Tokens.size() < 2 || !ParseNumber(Line.Tokens[1], Count)
					|| Count != static_cast<double>(Line.Tokens.size() - 2) || Count > 6)
				{
					OutError = AtLine(Line.Number, "CHANNELS needs a count from 0 to 6 followed by that many channel names");
					return false;
				}
				FBvhJoint& Joint = Joints[Stack.back()];
				// A second CHANNELS line in the same joint replaces the first instead of adding to
				// it.
				Joint.Channels.clear();
				for (size_t Index = 2; Index < Line.Tokens.size(); ++Index)
				{
					EBvhChannel Channel;
					if (!ParseChannel(Line.Tokens[Index], Channel))
					{
						OutError = AtLine(Line.Number, "unknown channel '" + Line.Tokens[Index] + "'");
						return false;
					}
					Joint.Channels.push_back(Channel);
				}
				return true;
			}

			bool ReadMotion(const FBvhLine& Line, std::string& OutError)
			{
				// Complete means that at least one joint was read, all blocks are closed and no
				// joint or end site still waits for its brace.
				if (!Stack.empty() || bInEndSite || Pending != EPending::None || Joints.empty())
				{
					OutError = AtLine(Line.Number, "MOTION before the hierarchy is complete");
					return false;
				}
				bDone = true;
				return true;
			}

			// Refers to the caller's list, which is filled in place and must outlive the reader.
			std::vector<FBvhJoint>& Joints;
			EPending Pending = EPending::None;
			/** The joints whose blocks are open, outermost first. */
			std::vector<int32_t> Stack;
			bool bInEndSite = false;
			bool bDone = false;
		};
	}

	// Discards anything loaded earlier before it starts. When it returns false the object may be
	// partly filled, so its contents should not be used.
	bool FBvhFile::Parse(const std::string& Text, std::string& OutError, std::vector<std::string>& OutWarnings,
		const volatile std::sig_atomic_t* StopRequested)
	{
		*this = FBvhFile();
		if (IsStopRequested(StopRequested, 0))
		{
			OutError = StoppedMessage;
			return false;
		}
		const std::vector<FBvhLine> Lines = SplitLines(Text);
		if (Lines.empty() || !EqualsNoCase(Lines[0].Tokens[0], "HIERARCHY"))
		{
			OutError = "not a BVH file: it does not begin with HIERARCHY";
			return false;
		}
		size_t LineIndex = 1;
		// The order matters: each stage moves LineIndex on, and the frame values can be cut up
		// only once the hierarchy has set ChannelCount. The first failure skips the later stages
		// and keeps its own error.
		if (!ParseHierarchy(Lines, LineIndex, StopRequested, OutError) || !ParseMotionHeader(Lines, LineIndex, OutError)
			|| !ParseFrames(Lines, LineIndex, StopRequested, OutError))
		{
			return false;
		}
		return CheckFrameCount(OutError, OutWarnings);
	}

	bool FBvhFile::ParseHierarchy(const std::vector<FBvhLine>& Lines, size_t& LineIndex, const volatile std::sig_atomic_t* StopRequested,
		std::string& OutError)
	{
		FHierarchyReader Reader(Joints);
		// The increment still runs after the MOTION line is read, so LineIndex ends on the line
		// below it, where the header stage begins.
		for (; LineIndex < Lines.size() && !Reader.IsDone(); ++LineIndex)
		{
			if (IsStopRequested(StopRequested, LineIndex))
			{
				OutError = StoppedMessage;
				return false;
			}
			if (!Reader.ReadLine(Lines[LineIndex], OutError))
			{
				return false;
			}
		}
		if (!Reader.IsDone())
		{
			OutError = "no MOTION section";
			return false;
		}
		for (FBvhJoint& Joint : Joints)
		{
			// Done after the whole hierarchy is read, when the channel lists are final. Joints
			// with 6, 3 and 3 channels start at 0, 6 and 9, and ChannelCount becomes 12. This file
			// order is also the order of the values within a frame.
			Joint.FirstChannel = ChannelCount;
			ChannelCount += static_cast<int32_t>(Joint.Channels.size());
		}
		return true;
	}

	bool FBvhFile::ParseMotionHeader(const std::vector<FBvhLine>& Lines, size_t& LineIndex, std::string& OutError)
	{
		// "Frames:" and "Frame Time:" in either order, each with its value on the same line.
		bool bHaveFrames = false;
		bool bHaveFrameTime = false;
		for (; LineIndex < Lines.size() && !(bHaveFrames && bHaveFrameTime); ++LineIndex)
		{
			const FBvhLine& Line = Lines[LineIndex];
			double Value = 0.0;
			if (EqualsNoCase(Line.Tokens[0], "Frames:") && Line.Tokens.size() == 2 && ParseNumber(Line.Tokens[1], Value))
			{
				// Written as a negated condition so that NaN, which fails every comparison, is
				// refused before the cast to an integer.
				if (!(Value >= 0.0 && Value <= MaxDeclaredFrames && Value == std::floor(Value)))
				{
					OutError = AtLine(Line.Number, "'Frames:' needs a whole number from 0 to " + std::to_string(static_cast<int64_t>(MaxDeclaredFrames)));
					return false;
				}
				DeclaredFrameCount = static_cast<int64_t>(Value);
				bHaveFrames = true;
			}
			else if (Line.Tokens.size() == 3 && EqualsNoCase(Line.Tokens[0], "Frame") && EqualsNoCase(Line.Tokens[1], "Time:")
				&& ParseNumber(Line.Tokens[2], Value))
			{
				// The negation refuses NaN as well as zero and negative times.
				if (!(Value > 0.0))
				{
					OutError = AtLine(Line.Number, "Frame Time must be positive");
					return false;
				}
				FrameTime = Value;
				bHaveFrameTime = true;
			}
			else
			{
				OutError = AtLine(Line.Number, "expected 'Frames: N' and 'Frame Time: SECONDS'");
				return false;
			}
		}
		if (!bHaveFrames || !bHaveFrameTime)
		{
			OutError = "the MOTION section lacks 'Frames:' or 'Frame Time:'";
			return false;
		}
		return true;
	}

	bool FBvhFile::ParseFrames(const std::vector<FBvhLine>& Lines, size_t& LineIndex, const volatile std::sig_atomic_t* StopRequested,
		std::string& OutError)
	{
		// Every value after "Frame Time:", ChannelCount per frame, however the lines are broken. Nothing is reserved
		// from the declared count: the file may claim any number of frames it does not hold.
		for (; LineIndex < Lines.size(); ++LineIndex)
		{
			if (IsStopRequested(StopRequested, LineIndex))
			{
				OutError = StoppedMessage;
				return false;
			}
			for (const std::string& Token : Lines[LineIndex].Tokens)
			{
				double Value = 0.0;
				if (!ParseNumber(Token, Value))
				{
					OutError = AtLine(Lines[LineIndex].Number, "'" + Token + "' is not a number");
					return false;
				}
				Values.push_back(Value);
			}
		}
		// CheckFrameCount divides by ChannelCount, so zero has to stop here.
		if (ChannelCount == 0)
		{
			OutError = "the hierarchy has no channels";
			return false;
		}
		return true;
	}

	bool FBvhFile::CheckFrameCount(std::string& OutError, std::vector<std::string>& OutWarnings)
	{
		// With 6 channels and 20 values the remainder is 2; the array shrinks to 18 values, which
		// is 3 whole frames.
		const size_t Remainder = Values.size() % static_cast<size_t>(ChannelCount);
		if (Remainder != 0)
		{
			OutWarnings.push_back("the last frame has " + std::to_string(Remainder) + " of " + std::to_string(ChannelCount)
				+ " values; it is dropped");
			Values.resize(Values.size() - Remainder);
		}
		// Also reached when the file holds less than one full frame, since dropping the remainder
		// leaves no values.
		if (GetFrameCount() == 0)
		{
			OutError = "the file holds no frame";
			return false;
		}
		const int64_t Difference =
			DeclaredFrameCount > GetFrameCount() ? DeclaredFrameCount - GetFrameCount() : GetFrameCount() - DeclaredFrameCount;
		// For 100 frames held the limit is max(16, 10) = 16. For 1000 it is 100, so a declared
		// 1100 gives a warning and 1101 an error.
		if (Difference > std::max<int64_t>(MismatchTolerance, GetFrameCount() / 10))
		{
			OutError = "'Frames:' says " + std::to_string(DeclaredFrameCount) + " but the file holds " + std::to_string(GetFrameCount())
				+ " frames: the file is cut short or its count is wrong";
			return false;
		}
		if (Difference != 0)
		{
			OutWarnings.push_back("'Frames:' says " + std::to_string(DeclaredFrameCount) + " but the file holds "
				+ std::to_string(GetFrameCount()) + " frames; playing " + std::to_string(GetFrameCount()));
		}
		return true;
	}

	// If the file cannot be opened or read, Parse is not called and earlier contents stay as they
	// were. Warnings are passed on even when parsing fails.
	bool FBvhFile::Load(const std::string& Path, std::string& OutError, std::vector<std::string>& OutWarnings,
		const volatile std::sig_atomic_t* StopRequested)
	{
		// Binary mode hands line breaks over unchanged; SplitLines deals with the different kinds.
		std::ifstream Stream(Path, std::ios::binary);
		if (!Stream)
		{
			OutError = Path + ": cannot open: " + std::strerror(errno);
			return false;
		}
		std::ostringstream Contents;
		Contents << Stream.rdbuf();
		if (Stream.bad())
		{
			OutError = Path + ": cannot read";
			return false;
		}
		// Collected separately so that the path is put before the new warnings and not before
		// those already in OutWarnings.
		std::vector<std::string> Warnings;
		const bool bParsed = Parse(Contents.str(), OutError, Warnings, StopRequested);
		if (!bParsed)
		{
			OutError = Path + ": " + OutError;
		}
		for (const std::string& Warning : Warnings)
		{
			OutWarnings.push_back(Path + ": " + Warning);
		}
		return bParsed;
	}

	// Counts the frames actually held, not the declared number. It is 0 before a hierarchy has
	// been read, which also avoids dividing by zero.
	int32_t FBvhFile::GetFrameCount() const
	{
		return ChannelCount == 0 ? 0 : static_cast<int32_t>(Values.size() / static_cast<size_t>(ChannelCount));
	}

	// Frame is not checked and must be from 0 to GetFrameCount() - 1. With 12 channels, frame 2
	// starts at value 24. The pointer goes into Values, so a new Parse or Load invalidates it.
	const double* FBvhFile::GetFrame(int32_t Frame) const
	{
		return Values.data() + static_cast<size_t>(Frame) * static_cast<size_t>(ChannelCount);
	}

	FRotationMatrix FBvhFile::GetLocalRotation(int32_t Joint, int32_t Frame) const
	{
		const FBvhJoint& Info = Joints[Joint];
		const double* Channel = GetFrame(Frame) + Info.FirstChannel;
		FRotationMatrix Result;
		for (const EBvhChannel Kind : Info.Channels)
		{
			if (Kind >= EBvhChannel::XRotation)
			{
				// Multiplying on the right keeps the file's channel order: Zrotation Xrotation
				// Yrotation gives Rz * Rx * Ry. Subtracting XRotation turns the channel kind into
				// an axis index from 0 to 2.
				Result = Result * FRotationMatrix::AboutAxis(static_cast<int>(Kind) - static_cast<int>(EBvhChannel::XRotation), *Channel);
			}
			// Advances for position channels too, since their values lie between or before the
			// rotations; skipping them would pair later channels with the wrong numbers.
			++Channel;
		}
		return Result;
	}

	FTriple FBvhFile::GetLocalTranslation(int32_t Joint, int32_t Frame) const
	{
		const FBvhJoint& Info = Joints[Joint];
		const double* Channel = GetFrame(Frame) + Info.FirstChannel;
		FTriple Result = Info.Offset;
		for (const EBvhChannel Kind : Info.Channels)
		{
			if (Kind <= EBvhChannel::ZPosition)
			{
				// Position channels add to the joint's offset rather than replace it: an offset Y
				// of 10 with a Yposition of 85 gives 95. Axes without a position channel keep the
				// offset.
				Result[static_cast<int>(Kind)] += *Channel;
			}
			++Channel;
		}
		return Result;
	}

	// Compares names exactly, including case. If several joints share a name, the first in file
	// order is returned; -1 means there is none.
	int32_t FBvhFile::FindJoint(const std::string& Name) const
	{
		for (size_t Index = 0; Index < Joints.size(); ++Index)
		{
			if (Joints[Index].Name == Name)
			{
				return static_cast<int32_t>(Index);
			}
		}
		return -1;
	}
}
