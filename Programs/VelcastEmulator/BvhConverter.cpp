/*
 * Maps the joints of a BVH file to the fixed bones of the stream and converts its frames to stream
 * poses. The constructor does the matching once: it classifies the joint names, finds hips and
 * spine from names and hierarchy, and picks for each bone one joint for rotation and one for
 * position. Convert then computes the world transforms of a frame and expresses them relative to
 * the chain parents. Bones without a joint follow their chain parent, so a sparse skeleton still
 * gives a full pose.
 */
#include "BvhConverter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_set>

namespace VelcastEmulator
{
	namespace
	{
		// What a joint's name alone tells. The constructor has the last word: it picks one Hips
		// joint, builds the spine from the hierarchy and settles the ambiguous shoulders.
		enum class EJointKind
		{
			Unknown,
			/** Known, drives no bone: hip joints, toes, end joints. */
			Skipped,
			Hips,
			Spine,
			Neck,
			Head,
			/** A bone of one side, named by the rest of its stream name ("Arm", "HandIndex2"). */
			Limb,
			/** A "shoulder" that is the Shoulder, or the Arm when the side also has a collar. */
			AmbiguousShoulder,
			/** A joint for all four fingers' first segments. */
			AllFingers,
		};

		// The values also index bHasCollar in the constructor, so they must stay 0 to 2.
		enum class ESide
		{
			None,
			Left,
			Right,
		};

		struct FJointClass
		{
			EJointKind Kind = EJointKind::Unknown;
			ESide Side = ESide::None;
			/** For Limb: the stream bone name without the side ("UpLeg", "HandThumb1", "InHandRing"). */
			std::string Part;
			/** For Hips: lower is a better match. */
			int32_t HipsRank = 0;
			/** For Limb: whether it came from collar or clavicle. */
			bool bCollar = false;
		};

		std::string Lower(const std::string& Text)
		{
			std::string Result = Text;
			for (char& Character : Result)
			{
				// The cast to unsigned char is needed because tolower is undefined for negative
				// values, which char can hold for non-ASCII names.
				Character = static_cast<char>(std::tolower(static_cast<unsigned char>(Character)));
			}
			return Result;
		}

		bool IsSeparator(char Character)
		{
			return Character == ' ' || Character == '_' || Character == '.' || Character == '-';
		}

		bool StartsWith(const std::string& Text, const char* Prefix)
		{
			return Text.rfind(Prefix, 0) == 0;
		}

		bool EndsWith(const std::string& Text, const std::string& Suffix)
		{
			return Text.size() >= Suffix.size() && Text.compare(Text.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
		}

		bool IsOneOf(const std::string& Text, std::initializer_list<const char*> Words)
		{
			return std::any_of(Words.begin(), Words.end(), [&Text](const char* Word) { return Text == Word; });
		}

		/** Splits Word into a leading word and a trailing number ("index02" -> "index", 2); -1 when there is none. */
		int32_t SplitNumber(std::string& Word)
		{
			size_t Digits = Word.size();
			while (Digits > 0 && std::isdigit(static_cast<unsigned char>(Word[Digits - 1])))
			{
				--Digits;
			}
			if (Digits == Word.size())
			{
				return -1;
			}
			// Word still holds its digits here; they are cut off afterwards. A word of digits
			// alone becomes empty.
			const int32_t Number = std::atoi(Word.c_str() + Digits);
			Word.resize(Digits);
			return Number;
		}

		// Takes a lower-case name without side or separators. "handindex2" and "index2" both give
		// "HandIndex2", "little" gives "HandPinky1", and "inhandring" gives "InHandRing". A finger
		// name with no matching bone, such as "index4" or "inhandthumb", stays Skipped and is not
		// reported as unknown.
		FJointClass ClassifyFinger(std::string Base)
		{
			FJointClass Result;
			Result.Kind = EJointKind::Skipped;
			bool bInHand = false;
			if (StartsWith(Base, "inhand"))
			{
				bInHand = true;
				Base.erase(0, 6);
			}
			if (StartsWith(Base, "hand"))
			{
				Base.erase(0, 4);
			}
			// The size test keeps a bare "finger" from being cut down to nothing.
			if (StartsWith(Base, "finger") && Base.size() > 6)
			{
				Base.erase(0, 6);
			}
			const int32_t Segment = SplitNumber(Base);
			static const char* const Fingers[][2] = {
				{"thumb", "Thumb"}, {"index", "Index"}, {"middle", "Middle"}, {"ring", "Ring"}, {"pinky", "Pinky"}, {"little", "Pinky"}};
			for (const auto& Finger : Fingers)
			{
				if (Base != Finger[0])
				{
					continue;
				}
				const std::string Name = Finger[1];
				if (bInHand && Name != "Thumb" && Segment < 0)
				{
					Result.Kind = EJointKind::Limb;
					Result.Part = "InHand" + Name;
				}
				else if (!bInHand && (Segment < 0 || (Segment >= 1 && Segment <= 3)))
				{
					Result.Kind = EJointKind::Limb;
					// A finger without a number is taken as its first segment.
					Result.Part = "Hand" + Name + std::to_string(Segment < 0 ? 1 : Segment);
				}
				return Result;
			}
			Result.Kind = EJointKind::Unknown;
			return Result;
		}

		// Whole words are tried before the finger patterns. With a side, "hip" means the thigh;
		// without one, Classify takes it for the pelvis.
		FJointClass ClassifySided(const std::string& Base)
		{
			FJointClass Result;
			const auto Limb = [&Result](const char* Part)
			{
				Result.Kind = EJointKind::Limb;
				Result.Part = Part;
				return Result;
			};
			// These sit beside or beyond the bones of the stream. "toe" is matched as a prefix, so
			// "toebase" is covered.
			if (IsOneOf(Base, {"hipjoint"}) || StartsWith(Base, "toe") || IsOneOf(Base, {"ball", "footend", "heel"}))
			{
				Result.Kind = EJointKind::Skipped;
				return Result;
			}
			if (IsOneOf(Base, {"upleg", "thigh", "upperleg", "femur", "hip"}))
			{
				return Limb("UpLeg");
			}
			if (IsOneOf(Base, {"leg", "knee", "shin", "lowerleg", "calf", "tibia"}))
			{
				return Limb("Leg");
			}
			if (IsOneOf(Base, {"foot", "ankle"}))
			{
				return Limb("Foot");
			}
			if (IsOneOf(Base, {"collar", "clavicle"}))
			{
				// Must be set before Limb is called, since Limb returns a copy of Result.
				Result.bCollar = true;
				return Limb("Shoulder");
			}
			if (Base == "shoulder")
			{
				// The name cannot settle this: in collar, shoulder, elbow the shoulder is the
				// upper arm, while in shoulder, arm, forearm it is the collar bone. The
				// constructor decides once it has seen all joints.
				Result.Kind = EJointKind::AmbiguousShoulder;
				return Result;
			}
			if (IsOneOf(Base, {"arm", "upperarm", "shldr", "humerus"}))
			{
				return Limb("Arm");
			}
			if (IsOneOf(Base, {"forearm", "elbow", "lowerarm", "radius"}))
			{
				return Limb("ForeArm");
			}
			if (IsOneOf(Base, {"hand", "wrist", "fingerbase", "handbase"}))
			{
				return Limb("Hand");
			}
			if (IsOneOf(Base, {"fingers", "finger"}))
			{
				Result.Kind = EJointKind::AllFingers;
				return Result;
			}
			return ClassifyFinger(Base);
		}

		// Strips prefixes, splits off the side, then compares what is left in lower case without
		// separators. "Bip01 L Thigh" becomes "L Thigh", then side Left with " Thigh", then
		// "thigh", which is the limb "UpLeg".
		FJointClass Classify(const std::string& Name)
		{
			// Drop namespaces ("rig:LeftArm") and a rig prefix ("Bip01 L Thigh").
			std::string Raw = Name.substr(Name.find_last_of(":|") == std::string::npos ? 0 : Name.find_last_of(":|") + 1);
			if (StartsWith(Lower(Raw), "bip0"))
			{
				const size_t Separator = Raw.find_first_of(" _");
				// A bare "Bip01" becomes empty and ends as Unknown.
				Raw = Separator == std::string::npos ? std::string() : Raw.substr(Separator + 1);
			}
			while (!Raw.empty() && IsSeparator(Raw.front()))
			{
				Raw.erase(Raw.begin());
			}

			ESide Side = ESide::None;
			std::string Rest = Raw;
			const std::string LowerRaw = Lower(Raw);
			if (StartsWith(LowerRaw, "left") || StartsWith(LowerRaw, "right"))
			{
				// The full words come before the single letters: "LEFTARM" would otherwise pass as
				// an L followed by a capital and leave "EFTARM".
				Side = LowerRaw[0] == 'l' ? ESide::Left : ESide::Right;
				Rest = Raw.substr(Side == ESide::Left ? 4 : 5);
			}
			else if (Raw.size() > 1 && (LowerRaw[0] == 'l' || LowerRaw[0] == 'r')
				&& (std::isupper(static_cast<unsigned char>(Raw[1])) || IsSeparator(Raw[1])))
			{
				// A single letter counts only before a capital or a separator, so "RThigh" and
				// "r_thigh" have a side but "root" and "lowerback" do not.
				Side = LowerRaw[0] == 'l' ? ESide::Left : ESide::Right;
				Rest = Raw.substr(1);
			}
			else
			{
				for (const char* Suffix : {"left", "right", "l", "r"})
				{
					for (const char Separator : {'_', '.', ' ', '-'})
					{
						// A side at the end needs a separator before it: "thigh.L" is a left
						// thigh, while the l of "pedestal" means nothing.
						const std::string Full = std::string(1, Separator) + Suffix;
						if (EndsWith(LowerRaw, Full))
						{
							Side = Suffix[0] == 'l' ? ESide::Left : ESide::Right;
							Rest = Raw.substr(0, Raw.size() - Full.size());
							break;
						}
					}
					if (Side != ESide::None)
					{
						break;
					}
				}
			}

			std::string Base;
			for (const char Character : Rest)
			{
				if (!IsSeparator(Character))
				{
					Base.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(Character))));
				}
			}

			FJointClass Result;
			Result.Side = Side;
			// Tested before the side and finger rules, so the end joint of a finger or foot is
			// skipped instead of reported as unknown.
			if (EndsWith(Base, "end") || EndsWith(Base, "nub") || EndsWith(Base, "site") || Base == "headtop")
			{
				Result.Kind = EJointKind::Skipped;
				return Result;
			}
			if (Side != ESide::None)
			{
				FJointClass Sided = ClassifySided(Base);
				Sided.Side = Side;
				return Sided;
			}
			if (IsOneOf(Base, {"hips", "pelvis", "hip", "root"}))
			{
				Result.Kind = EJointKind::Hips;
				// Lets a file with several candidates settle on the best one: with "root" above
				// "hips", the hips are chosen.
				Result.HipsRank = Base == "hips" ? 0 : Base == "pelvis" ? 1 : Base == "hip" ? 2 : 3;
				return Result;
			}
			if (StartsWith(Base, "spine") || StartsWith(Base, "chest")
				|| IsOneOf(Base, {"back", "lowerback", "upperback", "abdomen", "abs", "torso", "thorax", "waist"}))
			{
				Result.Kind = EJointKind::Spine;
				return Result;
			}
			// Works on a copy, so "neck1" counts as a neck while Base keeps its number for the
			// tests that follow.
			std::string Numbered = Base;
			SplitNumber(Numbered);
			if (Numbered == "neck" || Base == "lowerneck" || Base == "upperneck")
			{
				Result.Kind = EJointKind::Neck;
				return Result;
			}
			if (Base == "head")
			{
				Result.Kind = EJointKind::Head;
				return Result;
			}
			return Result;
		}

		/** For every joint, whether Ancestor is above it; one pass, since parents come before their children. */
		std::vector<bool> FindDescendants(const std::vector<FBvhJoint>& Joints, int32_t Ancestor)
		{
			std::vector<bool> bBelow(Joints.size(), false);
			for (size_t Joint = 0; Joint < Joints.size(); ++Joint)
			{
				const int32_t Parent = Joints[Joint].Parent;
				// The ancestor itself is not marked. With an ancestor at 2, its child 3 matches
				// directly and 4, a child of 3, through the mark of 3.
				bBelow[Joint] = Parent >= 0 && (Parent == Ancestor || bBelow[static_cast<size_t>(Parent)]);
			}
			return bBelow;
		}
	}

	// Keeps a pointer to InFile, which must outlive the converter because Convert reads it again.
	// The file must have at least one joint, since joint 0 is used when no name fits the hips.
	FBvhConverter::FBvhConverter(const FBvhFile& InFile)
		: File(&InFile)
	{
		const std::vector<FBvhJoint>& Joints = File->GetJoints();
		const int32_t JointCount = static_cast<int32_t>(Joints.size());
		std::vector<FJointClass> Classes;
		Classes.reserve(Joints.size());
		for (const FBvhJoint& Joint : Joints)
		{
			Classes.push_back(Classify(Joint.Name));
		}

		HipsJoint = 0;
		int32_t BestRank = 1000;
		for (int32_t Joint = 0; Joint < JointCount; ++Joint)
		{
			// The strict comparison keeps the first joint in file order among equal names.
			if (Classes[Joint].Kind == EJointKind::Hips && Classes[Joint].HipsRank < BestRank)
			{
				BestRank = Classes[Joint].HipsRank;
				HipsJoint = Joint;
			}
		}

		// Bones driven by each joint; a joint may drive several (all four fingers) or none.
		std::vector<std::vector<int32_t>> Driven(Joints.size());
		std::vector<bool> bKnown(Joints.size(), false);
		Driven[HipsJoint].push_back(static_cast<int32_t>(EBone::Hips));
		bKnown[HipsJoint] = true;

		// The spine is the chain from the hips to the first neck (or head) below them, whatever its joints' names.
		const std::vector<bool> bBelowHips = FindDescendants(Joints, HipsJoint);
		int32_t NeckJoint = -1;
		for (const EJointKind Wanted : {EJointKind::Neck, EJointKind::Head})
		{
			// All joints are searched for a neck before any head is considered, so the head counts
			// only when there is no neck below the hips.
			for (int32_t Joint = 0; Joint < JointCount && NeckJoint < 0; ++Joint)
			{
				if (Classes[Joint].Kind == Wanted && bBelowHips[Joint])
				{
					NeckJoint = Joint;
				}
			}
		}
		std::vector<int32_t> SpineChain;
		if (NeckJoint >= 0)
		{
			// Walks up from the neck and collects each joint on the way, leaving out both neck and
			// hips. The result runs from top to bottom, hence the reversal.
			for (int32_t Current = Joints[NeckJoint].Parent; Current >= 0 && Current != HipsJoint; Current = Joints[Current].Parent)
			{
				SpineChain.push_back(Current);
			}
			std::reverse(SpineChain.begin(), SpineChain.end());
		}
		else
		{
			// Without neck or head there is no end to walk up from, so the names decide, in file
			// order.
			for (int32_t Joint = 0; Joint < JointCount; ++Joint)
			{
				if (Classes[Joint].Kind == EJointKind::Spine && bBelowHips[Joint])
				{
					SpineChain.push_back(Joint);
				}
			}
		}
		const int32_t SpineBones[] = {static_cast<int32_t>(EBone::Spine), static_cast<int32_t>(EBone::Spine1), static_cast<int32_t>(EBone::Spine2)};
		const int32_t SpineCount = static_cast<int32_t>(SpineChain.size());
		for (int32_t Index = 0; Index < SpineCount; ++Index)
		{
			// Spreads any number of joints over three bones: two joints give slots 0, 1; three
			// give 0, 1, 2; four give 0, 0, 1, 2; five give 0, 0, 1, 1, 2.
			const int32_t Slot = std::min(2, Index * 3 / SpineCount);
			Driven[SpineChain[Index]].push_back(SpineBones[Slot]);
			bKnown[SpineChain[Index]] = true;
		}

		bool bHasCollar[3] = {false, false, false};
		for (const FJointClass& Class : Classes)
		{
			bHasCollar[static_cast<int32_t>(Class.Side)] = bHasCollar[static_cast<int32_t>(Class.Side)] || Class.bCollar;
		}

		for (int32_t Joint = 0; Joint < JointCount; ++Joint)
		{
			if (bKnown[Joint])
			{
				continue;
			}
			const FJointClass& Class = Classes[Joint];
			// "Right" also stands for no side, which does no harm: the kinds that use SideName
			// come from ClassifySided, and that is called only with a side.
			const std::string SideName = Class.Side == ESide::Left ? "Left" : "Right";
			switch (Class.Kind)
			{
			case EJointKind::Skipped:
			case EJointKind::Hips:
			case EJointKind::Spine:
				// Spare hips and spine joints drive no bone, but their motion is not lost: it is
				// part of the world transforms of the joints below them.
				bKnown[Joint] = true;
				break;
			case EJointKind::Neck:
				Driven[Joint].push_back(static_cast<int32_t>(EBone::Neck));
				break;
			case EJointKind::Head:
				Driven[Joint].push_back(static_cast<int32_t>(EBone::Head));
				break;
			case EJointKind::Limb:
				Driven[Joint].push_back(FBoneTable::FindBone((SideName + Class.Part).c_str()));
				break;
			case EJointKind::AmbiguousShoulder:
				// With a collar on this side the collar already drives the Shoulder bone, so this
				// joint is the Arm.
				Driven[Joint].push_back(FBoneTable::FindBone((SideName + (bHasCollar[static_cast<int32_t>(Class.Side)] ? "Arm" : "Shoulder")).c_str()));
				break;
			case EJointKind::AllFingers:
				// One joint turns the first segment of four fingers. Segments without a joint of
				// their own follow their chain parent and stay straight.
				for (const char* Finger : {"Index1", "Middle1", "Ring1", "Pinky1"})
				{
					Driven[Joint].push_back(FBoneTable::FindBone((SideName + "Hand" + Finger).c_str()));
				}
				break;
			case EJointKind::Unknown:
				break;
			}
			// Removes FindBone's -1 for names not in the table; it would be used as an array index
			// below.
			Driven[Joint].erase(std::remove(Driven[Joint].begin(), Driven[Joint].end(), -1), Driven[Joint].end());
			bKnown[Joint] = bKnown[Joint] || !Driven[Joint].empty();
			if (!bKnown[Joint])
			{
				UnknownJoints.push_back(Joints[Joint].Name);
			}
		}
		// Joints appear once each in the hierarchy, but two joints may share a name.
		std::vector<std::string> Unique;
		std::unordered_set<std::string> Seen;
		for (std::string& Name : UnknownJoints)
		{
			// Keeps the first of equal names and the file order.
			if (Seen.insert(Name).second)
			{
				Unique.push_back(std::move(Name));
			}
		}
		UnknownJoints = std::move(Unique);

		RotationJoints.fill(-1);
		PositionJoints.fill(-1);
		for (int32_t Joint = 0; Joint < JointCount; ++Joint)
		{
			for (const int32_t Bone : Driven[Joint])
			{
				// When several joints drive one bone, the deepest gives the rotation, as its world
				// rotation includes those above it, and the shallowest gives the position, where
				// the bone begins. With neck1 above neck2, Neck turns like neck2 and sits at
				// neck1.
				if (RotationJoints[Bone] < 0 || Joints[Joint].Depth > Joints[RotationJoints[Bone]].Depth)
				{
					RotationJoints[Bone] = Joint;
				}
				if (PositionJoints[Bone] < 0 || Joints[Joint].Depth < Joints[PositionJoints[Bone]].Depth)
				{
					PositionJoints[Bone] = Joint;
				}
			}
		}
		// Spine3 and the in-hand bones stay identity so that meshes without them lose nothing.
		for (int32_t Bone = 0; Bone < BoneCount; ++Bone)
		{
			const std::string Name = FBoneTable::Names[Bone];
			if (Bone == static_cast<int32_t>(EBone::Spine3) || Name.find("InHand") != std::string::npos)
			{
				// Without a rotation joint a bone takes its chain parent's world rotation, which
				// makes its relative rotation identity. Its position joint is kept, and a turn of
				// the in-hand joint shows up in the finger below it.
				RotationJoints[Bone] = -1;
			}
		}

		std::vector<FRotationMatrix> WorldRotations;
		std::vector<FTriple> WorldPositions;
		// The hips in frame 0 are the reference that Convert puts into each pose, whatever frame
		// it converts.
		ComputeWorld(0, WorldRotations, WorldPositions);
		ReferenceRotation = WorldRotations[HipsJoint].ToYXZ();
		ReferencePosition = WorldPositions[HipsJoint];
	}

	void FBvhConverter::ComputeWorld(int32_t Frame, std::vector<FRotationMatrix>& OutRotations, std::vector<FTriple>& OutPositions) const
	{
		const std::vector<FBvhJoint>& Joints = File->GetJoints();
		OutRotations.resize(Joints.size());
		OutPositions.resize(Joints.size());
		// Relies on parents standing before their children: the parent's world transform must
		// already be filled in.
		for (size_t Joint = 0; Joint < Joints.size(); ++Joint)
		{
			const int32_t Parent = Joints[Joint].Parent;
			const FRotationMatrix Local = File->GetLocalRotation(static_cast<int32_t>(Joint), Frame);
			const FTriple Translation = File->GetLocalTranslation(static_cast<int32_t>(Joint), Frame);
			if (Parent < 0)
			{
				OutRotations[Joint] = Local;
				OutPositions[Joint] = Translation;
				continue;
			}
			OutRotations[Joint] = OutRotations[Parent] * Local;
			// The offset is given in the parent's axes, so it is turned by the parent's world
			// rotation before it is added.
			const FTriple Moved = OutRotations[Parent].Rotate(Translation);
			for (int32_t Axis = 0; Axis < 3; ++Axis)
			{
				OutPositions[Joint][Axis] = OutPositions[Parent][Axis] + Moved[Axis];
			}
		}
	}

	// Scale applies to positions, including the reference position; rotations are not affected.
	void FBvhConverter::Convert(int32_t Frame, double Scale, FStreamPose& OutPose) const
	{
		for (int32_t Axis = 0; Axis < 3; ++Axis)
		{
			OutPose.ReferencePosition[Axis] = ReferencePosition[Axis] * Scale;
		}
		OutPose.ReferenceRotation = ReferenceRotation;

		std::vector<FRotationMatrix> WorldRotations;
		std::vector<FTriple> WorldPositions;
		ComputeWorld(Frame, WorldRotations, WorldPositions);
		const FTriple& HipsPosition = WorldPositions[HipsJoint];
		std::array<FRotationMatrix, BoneCount> BoneRotations;
		std::array<FTriple, BoneCount> BonePositions;
		// Index order matters: each chain parent has a lower index, so its entries are ready when
		// a bone without a joint copies them. Bone 0 has chain parent -1 and therefore takes the
		// hips joint directly.
		for (int32_t Bone = 0; Bone < BoneCount; ++Bone)
		{
			const int32_t ChainParent = FBoneTable::ChainParents[Bone];
			const int32_t RotationJoint = Bone == 0 ? HipsJoint : RotationJoints[Bone];
			const int32_t PositionJoint = Bone == 0 ? HipsJoint : PositionJoints[Bone];
			BoneRotations[Bone] = RotationJoint >= 0 ? WorldRotations[RotationJoint] : BoneRotations[ChainParent];
			BonePositions[Bone] = PositionJoint >= 0 ? WorldPositions[PositionJoint] : BonePositions[ChainParent];
			if (Bone == 0)
			{
				// The hips keep their world rotation and world position, as they have no parent to
				// be relative to.
				OutPose.Rotations[Bone] = BoneRotations[Bone].ToYXZ();
				for (int32_t Axis = 0; Axis < 3; ++Axis)
				{
					OutPose.Positions[Bone][Axis] = HipsPosition[Axis] * Scale;
				}
				continue;
			}
			// The transpose of a rotation matrix is its inverse, so this removes the chain
			// parent's world rotation and leaves the local one.
			OutPose.Rotations[Bone] = (BoneRotations[ChainParent].Transposed() * BoneRotations[Bone]).ToYXZ();
			for (int32_t Axis = 0; Axis < 3; ++Axis)
			{
				// An offset from the hips along the world axes, not turned into the hips' own
				// frame. A head at height 150 over hips at 100 gives 0.5 with a scale of 0.01.
				OutPose.Positions[Bone][Axis] = (BonePositions[Bone][Axis] - HipsPosition[Axis]) * Scale;
			}
		}
	}
}
