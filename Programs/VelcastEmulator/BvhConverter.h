#pragma once

#include "BoneTable.h"
#include "BvhFile.h"
#include "StreamPose.h"

#include <array>
#include <string>
#include <vector>

namespace VelcastEmulator
{
	/**
	 * Turns the frames of a BVH file into stream poses of the 59-bone skeleton.
	 *
	 * Mapping: the joint named like the hips (Hips, Pelvis, Hip, else Root; else the file's root joint) drives
	 * Hips. The joints between the hips and the neck (or head), whatever their names, are the spine; they are
	 * spread in order over Spine, Spine1 and Spine2 (one each for three; for four, the first two share Spine).
	 * Neck, Neck1, ... drive Neck, Head drives Head. Per side (Left/Right prefix, L/R before a capital, or an
	 * _L/_R suffix): collar/clavicle/shoulder -> Shoulder (shoulder -> Arm when the side also has a collar),
	 * arm/upperarm/shldr -> Arm, forearm/elbow -> ForeArm, hand/wrist/fingerbase -> Hand, upleg/thigh/hip -> UpLeg,
	 * leg/knee/shin -> Leg, foot/ankle -> Foot, thumb<N> -> HandThumb<N>, index/middle/ring/pinky<N> ->
	 * Hand<Finger><N>, a joint named just "fingers" -> the first segment of all four fingers. Hip joints, toes and
	 * end joints are known and not sent. Other names are unknown: reported once and not sent.
	 *
	 * When several joints drive one bone (Neck and Neck1; LeftHand and LeftFingerBase; a long spine), the bone
	 * takes the rotation of the deepest of them and the position of the topmost. A joint that drives no bone
	 * folds into the next bone below it, because rotations are sent relative to the chain parent's accumulated
	 * rotation, not as the joint's own channels.
	 *
	 * Conversion: the file's frame is the stream's frame (right-handed, Y up). Each joint's world rotation is the
	 * product of its ancestors' channel rotations, each built in the file's own channel order. A bone's rotation
	 * is the chain parent's world rotation inverted times the bone's world rotation (FBoneTable::ChainParents;
	 * Hips: its world rotation), decomposed as Ry(A) * Rx(B) * Rz(C). Spine3, the in-hand bones and every bone
	 * no joint drives get the identity. Positions: Hips gets its world position times the scale; every other
	 * bone gets its topmost joint's world position minus the hips' world position, times the scale, in world
	 * axes (a bone no joint drives takes its chain parent's). The reference block holds the hips of frame 0.
	 */
	class FBvhConverter
	{
	public:
		/** Maps the joints of File, which must outlive the converter. */
		explicit FBvhConverter(const FBvhFile& File);

		/** The pose of frame Frame (0 <= Frame < frame count) with positions multiplied by Scale. */
		void Convert(int32_t Frame, double Scale, FStreamPose& OutPose) const;

		/** Names of the joints that drive no bone and are not known to be skippable, once each, in file order. */
		const std::vector<std::string>& GetUnknownJoints() const { return UnknownJoints; }

		/** The joint whose world rotation bone Bone takes, or -1 when no joint drives it. */
		int32_t GetRotationJoint(int32_t Bone) const { return RotationJoints[Bone]; }

		/** The joint whose world position bone Bone takes, or -1. */
		int32_t GetPositionJoint(int32_t Bone) const { return PositionJoints[Bone]; }

		/** World rotation and position (file units) of every joint in frame Frame. */
		void ComputeWorld(int32_t Frame, std::vector<FRotationMatrix>& OutRotations, std::vector<FTriple>& OutPositions) const;

	private:
		const FBvhFile* File = nullptr;
		int32_t HipsJoint = 0;
		std::array<int32_t, BoneCount> RotationJoints{};
		std::array<int32_t, BoneCount> PositionJoints{};
		std::vector<std::string> UnknownJoints;
		/** The hips of frame 0, unscaled, for the reference block. */
		FTriple ReferenceRotation{};
		FTriple ReferencePosition{};
	};
}
