#pragma once

#include "RotationMatrix.h"

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace VelcastEmulator
{
	struct FBvhLine;

	/** One channel of a BVH joint. */
	enum class EBvhChannel : uint8_t
	{
		XPosition,
		YPosition,
		ZPosition,
		XRotation,
		YRotation,
		ZRotation,
	};

	/** A joint of a BVH hierarchy (end sites are not joints). */
	struct FBvhJoint
	{
		std::string Name;
		/** Index of the parent joint, -1 for the root; always below the joint's own index. */
		int32_t Parent = -1;
		/** Number of joints above this one: 0 for the root. */
		int32_t Depth = 0;
		/** Offset from the parent joint in the parent's frame, in file units. */
		FTriple Offset{};
		/** Channels in file order; rotations compose in this order (the first is the outermost). */
		std::vector<EBvhChannel> Channels;
		/** Index of the joint's first channel within a frame. */
		int32_t FirstChannel = 0;
	};

	/**
	 * A BVH motion file: the joint hierarchy and the frames of channel values. Reads any channel order, 0 to 6
	 * channels per joint, LF, CRLF or CR line endings; the frames are the values that follow "Frame Time:", which
	 * the "Frames:" line must roughly agree with. The file's frame is right-handed; angles are in degrees.
	 */
	class FBvhFile
	{
	public:
		/**
		 * Parses Text. Returns false with a message naming the line in OutError when the text is not a BVH file;
		 * OutWarnings receives what was read but is odd (a "Frames:" count a little off the data, an incomplete last
		 * frame); a count far off the data is an error. Nothing is reserved from the declared count. Ends early with
		 * StoppedMessage once *StopRequested (when given) turns non-zero.
		 */
		bool Parse(const std::string& Text, std::string& OutError, std::vector<std::string>& OutWarnings,
			const volatile std::sig_atomic_t* StopRequested = nullptr);

		/** Reads and parses the file at Path; errors and warnings as Parse, prefixed with the path. */
		bool Load(const std::string& Path, std::string& OutError, std::vector<std::string>& OutWarnings,
			const volatile std::sig_atomic_t* StopRequested = nullptr);

		/** The error Parse and Load give when *StopRequested turned non-zero while they read. */
		static constexpr const char* StoppedMessage = "loading stopped by a signal";

		const std::vector<FBvhJoint>& GetJoints() const { return Joints; }
		int32_t GetChannelCount() const { return ChannelCount; }
		int32_t GetFrameCount() const;
		/** The count the "Frames:" line announced. */
		int64_t GetDeclaredFrameCount() const { return DeclaredFrameCount; }
		/** Seconds per frame, from "Frame Time:". */
		double GetFrameTime() const { return FrameTime; }
		double GetFrameRate() const { return 1.0 / FrameTime; }

		/** The channel values of frame Frame (0 <= Frame < GetFrameCount()), GetChannelCount() of them. */
		const double* GetFrame(int32_t Frame) const;

		/** The joint's rotation relative to its parent in frame Frame: its rotation channels composed in file order. */
		FRotationMatrix GetLocalRotation(int32_t Joint, int32_t Frame) const;

		/** The joint's translation from its parent in frame Frame: its offset plus its position channels. */
		FTriple GetLocalTranslation(int32_t Joint, int32_t Frame) const;

		/** Index of the first joint named Name, or -1. */
		int32_t FindJoint(const std::string& Name) const;

	private:
		/** Reads the joints from the line after HIERARCHY up to MOTION; LineIndex ends after MOTION. */
		bool ParseHierarchy(const std::vector<FBvhLine>& Lines, size_t& LineIndex, const volatile std::sig_atomic_t* StopRequested,
			std::string& OutError);
		/** Reads "Frames:" and "Frame Time:", in either order. */
		bool ParseMotionHeader(const std::vector<FBvhLine>& Lines, size_t& LineIndex, std::string& OutError);
		/** Reads every value that follows, however the lines are broken. */
		bool ParseFrames(const std::vector<FBvhLine>& Lines, size_t& LineIndex, const volatile std::sig_atomic_t* StopRequested,
			std::string& OutError);
		/** Drops an incomplete last frame and compares the frames with the declared count. */
		bool CheckFrameCount(std::string& OutError, std::vector<std::string>& OutWarnings);

		std::vector<FBvhJoint> Joints;
		int32_t ChannelCount = 0;
		int64_t DeclaredFrameCount = 0;
		double FrameTime = 0.0;
		/** All frames, GetChannelCount() values each. */
		std::vector<double> Values;
	};
}
