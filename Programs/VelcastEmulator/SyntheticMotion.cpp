/*
 * Computes the pose of a figure walking in a circle purely from the time and the performer index,
 * so moments can be sampled in any order and repeat exactly. The hips are placed first, then each
 * bone is hung on its chain parent using a fixed rest offset and a sine swing, and at last the
 * positions are made relative to the root. Offsets and swings are chosen by parts of the bone's
 * name.
 */
#include "SyntheticMotion.h"

#include <cmath>
#include <cstring>
#include <string>

namespace VelcastEmulator
{
	namespace
	{
		constexpr double TwoPi = 6.28318530717958647692;

		/** Offset of each bone from its chain parent in the rest pose, centimetres, left side towards +X. */
		FTriple RestOffset(int32_t Bone)
		{
			const std::string Name = FBoneTable::Names[Bone];
			// Names without "Left" in front get -1, central bones too, but the spine, neck and
			// head offsets don't use Side.
			const double Side = Name.rfind("Left", 0) == 0 ? 1.0 : -1.0;
			const auto Has = [&Name](const char* Part) { return Name.find(Part) != std::string::npos; };
			// The first match wins, so longer parts come before those they contain: "UpLeg" before
			// "Leg", "ForeArm" before "Arm", "Thumb1" before "Thumb".
			if (Has("UpLeg"))
			{
				return {9.0 * Side, -6.0, 0.0};
			}
			if (Has("Leg"))
			{
				return {0.0, -43.0, 0.0};
			}
			if (Has("Foot"))
			{
				return {0.0, -42.0, 0.0};
			}
			if (Has("Spine"))
			{
				return {0.0, Name == "Spine" ? 8.0 : 11.0, 0.0};
			}
			if (Has("Neck"))
			{
				return {0.0, 24.0, 0.0};
			}
			if (Has("Head"))
			{
				return {0.0, 10.0, 1.0};
			}
			if (Has("Shoulder"))
			{
				return {3.0 * Side, 21.0, 0.0};
			}
			if (Has("ForeArm"))
			{
				return {28.0 * Side, 0.0, 0.0};
			}
			if (Has("Arm"))
			{
				return {14.0 * Side, 0.0, 0.0};
			}
			if (Name == "LeftHand" || Name == "RightHand")
			{
				return {25.0 * Side, 0.0, 0.0};
			}
			if (Has("Thumb1"))
			{
				return {2.0 * Side, -1.0, 3.0};
			}
			if (Has("Thumb"))
			{
				return {3.0 * Side, 0.0, 0.0};
			}
			const double Spread = Has("Index") ? 2.5 : Has("Middle") ? 0.7 : Has("Ring") ? -1.0 : -2.6;
			if (Has("InHand"))
			{
				return {3.0 * Side, 0.0, Spread};
			}
			if (Has("1"))
			{
				return {6.0 * Side, 0.0, 0.0};
			}
			return {3.0 * Side, 0.0, 0.0};
		}

		/** Swing amplitudes in degrees about (Y, X, Z) for a bone. */
		FTriple Amplitude(int32_t Bone)
		{
			const std::string Name = FBoneTable::Names[Bone];
			const auto Has = [&Name](const char* Part) { return Name.find(Part) != std::string::npos; };
			if (Has("UpLeg"))
			{
				return {5.0, 30.0, 5.0};
			}
			if (Has("Leg"))
			{
				return {0.0, 35.0, 0.0};
			}
			if (Has("Foot"))
			{
				return {3.0, 15.0, 3.0};
			}
			// Must precede the "Spine" test, which would otherwise give Spine3 a swing.
			if (Name == "Spine3" || Has("InHand"))
			{
				return {0.0, 0.0, 0.0};
			}
			if (Has("Spine") || Has("Neck") || Has("Head"))
			{
				return {6.0, 5.0, 3.0};
			}
			if (Has("Shoulder"))
			{
				return {3.0, 2.0, 6.0};
			}
			if (Has("ForeArm"))
			{
				return {25.0, 0.0, 0.0};
			}
			if (Has("Arm"))
			{
				return {35.0, 10.0, 20.0};
			}
			if (Name == "LeftHand" || Name == "RightHand")
			{
				return {10.0, 15.0, 20.0};
			}
			return {0.0, 0.0, 20.0};
		}
	}

	FSyntheticMotion::FSyntheticMotion(int32_t InPerformerIndex)
		: PerformerIndex(InPerformerIndex)
	{
	}

	void FSyntheticMotion::SampleHips(double Seconds, FTriple& OutRotation, FTriple& OutPosition) const
	{
		const double Performer = static_cast<double>(PerformerIndex);
		// Each index gets its own circle and pace: performer 1 takes 11.5 s around a radius of 190
		// centred on X = 300.
		const double CirclePeriod = 9.0 + 2.5 * Performer;
		const double Radius = 150.0 + 40.0 * Performer;
		const double Heading = TwoPi * Seconds / CirclePeriod + 0.8 * Performer;
		const double Phase = TwoPi * GetGaitHz() * Seconds + 1.7 * Performer;
		// Facing along the direction of travel: forward (+Z) turned by Ry(A) is (sin A, 0, cos A).
		OutRotation = {std::remainder(Heading * 360.0 / TwoPi + 180.0, 360.0), 4.0 * std::sin(2.0 * Phase), 3.0 * std::sin(Phase)};
		// As Heading grows this point moves towards (-sin, -cos) in X and Z, where a yaw of
		// Heading + 180 faces. At 0 s performer 0 is at (150, 95, 0), facing -Z. The height bobs
		// twice per gait cycle, once per step.
		OutPosition = {300.0 * Performer + Radius * std::cos(Heading), 95.0 + 2.5 * std::sin(2.0 * Phase), -Radius * std::sin(Heading)};
	}

	// Shared by hips and limbs so that they keep one rhythm; performer 0 has 0.9 Hz, performer 1
	// has 1.03.
	double FSyntheticMotion::GetGaitHz() const
	{
		return 0.9 + 0.13 * static_cast<double>(PerformerIndex);
	}

	void FSyntheticMotion::Sample(double Seconds, FStreamPose& OutPose) const
	{
		const double Performer = static_cast<double>(PerformerIndex);
		std::array<FRotationMatrix, BoneCount> World;
		std::array<FTriple, BoneCount> WorldPositions;
		SampleHips(Seconds, OutPose.Rotations[0], WorldPositions[0]);
		World[0] = FRotationMatrix::FromYXZ(OutPose.Rotations[0]);
		for (int32_t Bone = 1; Bone < BoneCount; ++Bone)
		{
			const double Phase = TwoPi * GetGaitHz() * Seconds + 1.7 * Performer + 0.37 * Bone;
			// Left and right limbs swing in opposite phase.
			const double Mirror = std::strncmp(FBoneTable::Names[Bone], "Left", 4) == 0 ? -1.0 : 1.0;
			const FTriple Swing = Amplitude(Bone);
			// Ordered Y, X, Z. Only the X swing is mirrored, and the phase shifts keep the axes
			// from peaking together.
			OutPose.Rotations[Bone] = {Swing[0] * std::sin(Phase + 1.1), Mirror * Swing[1] * std::sin(Phase), Swing[2] * std::sin(Phase + 2.3)};

			// The parent's index must be lower than the bone's, since its world transform has to
			// be ready here.
			const int32_t Parent = FBoneTable::ChainParents[Bone];
			World[Bone] = World[Parent] * FRotationMatrix::FromYXZ(OutPose.Rotations[Bone]);
			// The parent's rotation carries the offset; a bone's own swing moves only its
			// descendants.
			const FTriple Moved = World[Parent].Rotate(RestOffset(Bone));
			for (int32_t Axis = 0; Axis < 3; ++Axis)
			{
				WorldPositions[Bone][Axis] = WorldPositions[Parent][Axis] + Moved[Axis];
			}
		}

		OutPose.Positions[0] = WorldPositions[0];
		for (int32_t Bone = 1; Bone < BoneCount; ++Bone)
		{
			for (int32_t Axis = 0; Axis < 3; ++Axis)
			{
				// Only the root's translation is removed, not its rotation, so these offsets still
				// turn with the performer.
				OutPose.Positions[Bone][Axis] = WorldPositions[Bone][Axis] - WorldPositions[0][Axis];
			}
		}
		// Sampled at time 0 whatever Seconds is, so the reference block stays constant for a
		// performer.
		SampleHips(0.0, OutPose.ReferenceRotation, OutPose.ReferencePosition);
	}
}
