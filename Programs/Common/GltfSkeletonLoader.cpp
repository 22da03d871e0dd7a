/*
 * Turns glTF 2.x data, as plain JSON or in a .glb container, into a reference skeleton.
 * LoadFromFile reads the bytes and passes them to LoadFromMemory, which clears the outputs and
 * runs BuildSkeleton. There the JSON is located and parsed, nodes are read and linked to their
 * parents, ordered parents first, and marked as bones or not; the bones are then converted and
 * added. Only node transforms shape the pose: a skin contributes its joint list and nothing else.
 * Each failing step returns false with its reason in OutError.
 */
#include "GltfSkeletonLoader.h"

#include "JsonValue.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace
{
	/** Rotation arithmetic in double precision, so that deep hierarchies compose without float drift. */
	struct FVec3d
	{
		double X = 0.0, Y = 0.0, Z = 0.0;

		FVec3d operator+(const FVec3d& V) const { return {X + V.X, Y + V.Y, Z + V.Z}; }
		FVec3d operator-(const FVec3d& V) const { return {X - V.X, Y - V.Y, Z - V.Z}; }
		FVec3d operator*(const FVec3d& V) const { return {X * V.X, Y * V.Y, Z * V.Z}; }
		FVec3d operator*(double S) const { return {X * S, Y * S, Z * S}; }
		double Length() const { return std::sqrt(X * X + Y * Y + Z * Z); }
		static FVec3d Cross(const FVec3d& A, const FVec3d& B)
		{
			return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
		}
		static double Dot(const FVec3d& A, const FVec3d& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
	};

	struct FQuatd
	{
		double X = 0.0, Y = 0.0, Z = 0.0, W = 1.0;

		/** Rotates by B first, then by this. */
		FQuatd operator*(const FQuatd& B) const
		{
			return {W * B.X + X * B.W + Y * B.Z - Z * B.Y, W * B.Y - X * B.Z + Y * B.W + Z * B.X,
				W * B.Z + X * B.Y - Y * B.X + Z * B.W, W * B.W - X * B.X - Y * B.Y - Z * B.Z};
		}
		// Equals the inverse only for a unit quaternion, so rotations are normalised before this
		// is used.
		FQuatd Conjugate() const { return {-X, -Y, -Z, W}; }
		FVec3d Rotate(const FVec3d& V) const
		{
			// Computes V + 2W(Q x V) + 2Q x (Q x V), valid for unit quaternions. For a quarter
			// turn about Z, (0, 0, 0.707, 0.707), and V = (1, 0, 0), T is (0, 1.414, 0) and the
			// result (0, 1, 0).
			const FVec3d Q{X, Y, Z};
			const FVec3d T = FVec3d::Cross(Q, V) * 2.0;
			return V + T * W + FVec3d::Cross(Q, T);
		}
		/** False when the quaternion has no direction to keep. */
		bool Normalize()
		{
			const double Size = std::sqrt(X * X + Y * Y + Z * Z + W * W);
			// Written as a negated comparison so that a NaN length is refused too.
			if (!(Size > 1e-12))
			{
				return false;
			}
			X /= Size;
			Y /= Size;
			Z /= Size;
			W /= Size;
			return true;
		}
	};

	/** A node's transform as translation, rotation and scale. */
	struct FNodeTransform
	{
		FVec3d Translation;
		FQuatd Rotation;
		FVec3d Scale{1.0, 1.0, 1.0};
	};

	/** The rotation of an orthonormal matrix given by its columns. */
	FQuatd QuatFromColumns(const FVec3d& C0, const FVec3d& C1, const FVec3d& C2)
	{
		// M[row][col]: column i is the image of axis i.
		const double M00 = C0.X, M10 = C0.Y, M20 = C0.Z;
		const double M01 = C1.X, M11 = C1.Y, M21 = C1.Z;
		const double M02 = C2.X, M12 = C2.Y, M22 = C2.Z;
		FQuatd Q;
		// Each branch solves first for a component that is well away from zero, because the others
		// are divided by it. A half turn about X has the diagonal 1, -1, -1 and trace -1, so the
		// second branch runs: S is 4 and the result is X = 1 with the rest 0.
		const double Trace = M00 + M11 + M22;
		if (Trace > 0.0)
		{
			const double S = 2.0 * std::sqrt(Trace + 1.0);
			Q = {(M21 - M12) / S, (M02 - M20) / S, (M10 - M01) / S, 0.25 * S};
		}
		else if (M00 > M11 && M00 > M22)
		{
			const double S = 2.0 * std::sqrt(1.0 + M00 - M11 - M22);
			Q = {0.25 * S, (M01 + M10) / S, (M02 + M20) / S, (M21 - M12) / S};
		}
		else if (M11 > M22)
		{
			const double S = 2.0 * std::sqrt(1.0 + M11 - M00 - M22);
			Q = {(M01 + M10) / S, 0.25 * S, (M12 + M21) / S, (M02 - M20) / S};
		}
		else
		{
			const double S = 2.0 * std::sqrt(1.0 + M22 - M00 - M11);
			Q = {(M02 + M20) / S, (M12 + M21) / S, 0.25 * S, (M10 - M01) / S};
		}
		if (!Q.Normalize())
		{
			Q = FQuatd();
		}
		return Q;
	}

	/** Splits a column-major 4x4 matrix into translation, rotation and scale; a mirror goes into the X scale. */
	FNodeTransform DecomposeMatrix(const double (&M)[16])
	{
		FNodeTransform Result;
		// Each column takes four entries, of which the first three are used; M[3], M[7], M[11] and
		// M[15] are not looked at.
		FVec3d C0{M[0], M[1], M[2]};
		FVec3d C1{M[4], M[5], M[6]};
		FVec3d C2{M[8], M[9], M[10]};
		Result.Translation = {M[12], M[13], M[14]};
		Result.Scale = {C0.Length(), C1.Length(), C2.Length()};
		// A negative determinant means a mirror, which no quaternion can express. Negating one
		// scale also flips C0 in the division below, leaving a proper rotation. For the diagonal
		// 1, 1, -1 the scale becomes (-1, 1, 1) and the rotation a half turn about Y.
		if (FVec3d::Dot(FVec3d::Cross(C0, C1), C2) < 0.0)
		{
			Result.Scale.X = -Result.Scale.X;
		}
		// An axis scaled to nothing has no direction and would divide by zero; the rotation then
		// stays identity while translation and scale are kept.
		if (std::fabs(Result.Scale.X) > 1e-12 && std::fabs(Result.Scale.Y) > 1e-12 && std::fabs(Result.Scale.Z) > 1e-12)
		{
			Result.Rotation =
				QuatFromColumns(C0 * (1.0 / Result.Scale.X), C1 * (1.0 / Result.Scale.Y), C2 * (1.0 / Result.Scale.Z));
		}
		return Result;
	}

	/** What the loader keeps of one node. */
	struct FGltfNode
	{
		FString Name;
		FNodeTransform Local;
		std::vector<int32> Children;
		// Not filled by ReadNode: BuildSkeleton sets it from the parents' child lists. INDEX_NONE
		// marks a top-level node.
		int32 Parent = INDEX_NONE;
		bool bHasMesh = false;
	};

	// Value must not be null, and the array length must equal Count exactly. On false, Out may
	// already be partly overwritten.
	bool ReadNumbers(const FJsonValue* Value, double* Out, size_t Count)
	{
		if (Value->Type != FJsonValue::EType::Array || Value->Array.size() != Count)
		{
			return false;
		}
		for (size_t Index = 0; Index < Count; ++Index)
		{
			if (Value->Array[Index].Type != FJsonValue::EType::Number)
			{
				return false;
			}
			Out[Index] = Value->Array[Index].Number;
		}
		return true;
	}

	/** A non-negative integer below Limit, or INDEX_NONE. */
	int32 ReadIndex(const FJsonValue& Value, size_t Limit)
	{
		// With a limit of 5, the numbers 3 and 3.0 give 3, while -1, 2.5 and 5 are refused.
		if (Value.Type != FJsonValue::EType::Number || Value.Number < 0.0 || Value.Number >= double(Limit) ||
			Value.Number != std::floor(Value.Number))
		{
			return INDEX_NONE;
		}
		return int32(Value.Number);
	}

	// Out must be freshly constructed, since a property absent from the JSON leaves its default in
	// place: no translation, identity rotation, unit scale.
	bool ReadNode(const FJsonValue& Json, int32 NodeIndex, size_t NumNodes, FGltfNode& Out, FString& OutError)
	{
		if (Json.Type != FJsonValue::EType::Object)
		{
			OutError = FString::Printf(TEXT("node %d is not an object"), NodeIndex);
			return false;
		}
		const FJsonValue* Name = Json.Find("name");
		if (Name && Name->Type != FJsonValue::EType::String)
		{
			OutError = FString::Printf(TEXT("node %d has a name that is not a string"), NodeIndex);
			return false;
		}
		// Bones are identified by name, so a node with a missing or empty name gets one from its
		// index, such as "Node7".
		Out.Name = Name && !Name->String.empty() ? FString(Name->String) : FString::Printf(TEXT("Node%d"), NodeIndex);
		Out.bHasMesh = Json.Find("mesh") != nullptr;

		if (const FJsonValue* Children = Json.Find("children"))
		{
			if (Children->Type != FJsonValue::EType::Array)
			{
				OutError = FString::Printf(TEXT("node %d has children that are not an array"), NodeIndex);
				return false;
			}
			for (const FJsonValue& Child : Children->Array)
			{
				const int32 ChildIndex = ReadIndex(Child, NumNodes);
				if (ChildIndex == INDEX_NONE)
				{
					OutError = FString::Printf(TEXT("node %d has a child that is not a node index"), NodeIndex);
					return false;
				}
				Out.Children.push_back(ChildIndex);
			}
		}

		const FJsonValue* Matrix = Json.Find("matrix");
		const FJsonValue* Translation = Json.Find("translation");
		const FJsonValue* Rotation = Json.Find("rotation");
		const FJsonValue* Scale = Json.Find("scale");
		if (Matrix)
		{
			double M[16];
			if (!ReadNumbers(Matrix, M, 16))
			{
				OutError = FString::Printf(TEXT("node %d: \"matrix\" must be 16 numbers"), NodeIndex);
				return false;
			}
			// The two forms are alternatives, so a node with both is refused instead of letting
			// one win silently.
			if (Translation || Rotation || Scale)
			{
				OutError =
					FString::Printf(TEXT("node %d has both \"matrix\" and translation, rotation or scale"), NodeIndex);
				return false;
			}
			Out.Local = DecomposeMatrix(M);
			return true;
		}
		double Values[4];
		if (Translation)
		{
			if (!ReadNumbers(Translation, Values, 3))
			{
				OutError = FString::Printf(TEXT("node %d: \"translation\" must be 3 numbers"), NodeIndex);
				return false;
			}
			Out.Local.Translation = {Values[0], Values[1], Values[2]};
		}
		if (Rotation)
		{
			if (!ReadNumbers(Rotation, Values, 4))
			{
				OutError = FString::Printf(TEXT("node %d: \"rotation\" must be 4 numbers"), NodeIndex);
				return false;
			}
			// glTF stores x, y, z, w, the member order of FQuatd. Normalising afterwards absorbs
			// rounding in the file and meets the unit length that Rotate and Conjugate need.
			Out.Local.Rotation = {Values[0], Values[1], Values[2], Values[3]};
			if (!Out.Local.Rotation.Normalize())
			{
				OutError = FString::Printf(TEXT("node %d has a zero rotation quaternion"), NodeIndex);
				return false;
			}
		}
		if (Scale)
		{
			if (!ReadNumbers(Scale, Values, 3))
			{
				OutError = FString::Printf(TEXT("node %d: \"scale\" must be 3 numbers"), NodeIndex);
				return false;
			}
			Out.Local.Scale = {Values[0], Values[1], Values[2]};
		}
		return true;
	}

	/** Marks the bones: the first skin's joints and their ancestors, or every node without a mesh. */
	bool SelectBones(
		const FJsonValue& Root, const std::vector<FGltfNode>& Nodes, std::vector<uint8>& OutIsBone, FString& OutError)
	{
		OutIsBone.assign(Nodes.size(), 0);
		const FJsonValue* Skins = Root.Find("skins");
		if (Skins && Skins->Type != FJsonValue::EType::Array)
		{
			OutError = TEXT("\"skins\" is not an array");
			return false;
		}
		if (Skins && !Skins->Array.empty())
		{
			// Later skins are not consulted; their joints become bones only if they are also
			// joints or ancestors of joints of this one.
			const FJsonValue* Joints = Skins->Array[0].Find("joints");
			if (!Joints || Joints->Type != FJsonValue::EType::Array || Joints->Array.empty())
			{
				OutError = TEXT("the first skin has no joints");
				return false;
			}
			for (const FJsonValue& Joint : Joints->Array)
			{
				const int32 JointIndex = ReadIndex(Joint, Nodes.size());
				if (JointIndex == INDEX_NONE)
				{
					OutError = TEXT("the first skin has a joint that is not a node index");
					return false;
				}
				// The climb may stop at a marked node because whoever marked it went on to the
				// root. Parent links must already be set and free of cycles here.
				for (int32 Node = JointIndex; Node != INDEX_NONE && OutIsBone[size_t(Node)] == 0;
					 Node = Nodes[size_t(Node)].Parent)
				{
					OutIsBone[size_t(Node)] = 1;
				}
			}
			return true;
		}
		for (size_t Node = 0; Node < Nodes.size(); ++Node)
		{
			// A mesh node can sit between two bones in this mode; BuildSkeleton bridges such gaps
			// through NearestBoneAncestor.
			OutIsBone[Node] = Nodes[Node].bHasMesh ? 0 : 1;
		}
		return true;
	}

	// Walks the container: a 12-byte header, then chunks of an 8-byte header and their data. The
	// returned range points into Data, which must outlive its use. The caller has already matched
	// the magic bytes.
	bool ParseGlb(
		const uint8* Data, int64 NumBytes, const char*& OutJsonBegin, const char*& OutJsonEnd, FString& OutError)
	{
		// Assembles a little-endian value byte by byte, so neither alignment nor the host's byte
		// order matters. The caller must first make sure that four bytes are there.
		auto ReadU32 = [Data](int64 Offset)
		{
			return uint32(Data[Offset]) | (uint32(Data[Offset + 1]) << 8) | (uint32(Data[Offset + 2]) << 16) |
				(uint32(Data[Offset + 3]) << 24);
		};
		if (NumBytes < 12)
		{
			OutError = TEXT("truncated .glb header");
			return false;
		}
		const uint32 Version = ReadU32(4);
		const int64 Length = int64(ReadU32(8));
		if (Version != 2)
		{
			OutError = FString::Printf(TEXT("unsupported .glb version %u (only 2 is read)"), Version);
			return false;
		}
		// Length may be smaller than the buffer; bytes after it are ignored, since the walk below
		// is bounded by Length.
		if (Length > NumBytes || Length < 12)
		{
			OutError = FString::Printf(TEXT("the .glb header gives a length of %lld bytes but the file has %lld"),
				(long long)Length, (long long)NumBytes);
			return false;
		}
		bool bFirst = true;
		for (int64 Offset = 12; Offset < Length;)
		{
			if (Length - Offset < 8)
			{
				OutError = TEXT("truncated .glb chunk header");
				return false;
			}
			const int64 ChunkLength = int64(ReadU32(Offset));
			const uint32 ChunkType = ReadU32(Offset + 4);
			// The check above keeps the right side from going negative. With Length 100 and Offset
			// 12, a chunk may hold at most 80 bytes.
			if (ChunkLength > Length - Offset - 8)
			{
				OutError = TEXT("a .glb chunk runs past the end of the file");
				return false;
			}
			if (bFirst)
			{
				if (ChunkType != 0x4E4F534Au)
				{
					OutError = TEXT("the first .glb chunk is not JSON");
					return false;
				}
				OutJsonBegin = reinterpret_cast<const char*>(Data + Offset + 8);
				OutJsonEnd = OutJsonBegin + ChunkLength;
				bFirst = false;
			}
			// Chunks after the first are stepped over; the walk continues only to check that they
			// fit.
			Offset += 8 + ChunkLength;
		}
		if (bFirst)
		{
			OutError = TEXT("the .glb file has no JSON chunk");
			return false;
		}
		return true;
	}

	bool BuildSkeleton(const uint8* Data, int64 NumBytes, FReferenceSkeleton& OutSkeleton, FString& OutError)
	{
		const char* JsonBegin = reinterpret_cast<const char*>(Data);
		const char* JsonEnd = JsonBegin + NumBytes;
		// The content decides the format, not the file name: without the magic, the whole buffer
		// is taken as JSON text.
		const bool bBinary = NumBytes >= 4 && std::memcmp(Data, "glTF", 4) == 0;
		if (bBinary && !ParseGlb(Data, NumBytes, JsonBegin, JsonEnd, OutError))
		{
			return false;
		}

		const std::string_view JsonText(JsonBegin, size_t(JsonEnd - JsonBegin));
		FJsonValue Root;
		size_t ErrorOffset = 0;
		std::string ErrorReason;
		if (!FJsonValue::Parse(JsonText, Root, ErrorOffset, ErrorReason))
		{
			OutError =
				FString::Printf(TEXT("invalid JSON at byte %lld: %s"), (long long)ErrorOffset, ErrorReason.c_str());
			return false;
		}
		if (Root.Type != FJsonValue::EType::Object)
		{
			OutError = TEXT("the JSON is not an object");
			return false;
		}
		const FJsonValue* Asset = Root.Find("asset");
		const FJsonValue* Version = Asset ? Asset->Find("version") : nullptr;
		if (!Version || Version->Type != FJsonValue::EType::String)
		{
			OutError = TEXT("no asset version: not a glTF file");
			return false;
		}
		// Accepts "2.0" or "2.1" and refuses "2" and "20.0".
		if (Version->String.compare(0, 2, "2.") != 0)
		{
			OutError = FString::Printf(TEXT("unsupported glTF version %s (only 2.x is read)"), Version->String.c_str());
			return false;
		}
		const FJsonValue* NodesJson = Root.Find("nodes");
		if (!NodesJson || NodesJson->Type != FJsonValue::EType::Array || NodesJson->Array.empty())
		{
			OutError = TEXT("the file has no nodes");
			return false;
		}

		const size_t NumNodes = NodesJson->Array.size();
		std::vector<FGltfNode> Nodes(NumNodes);
		for (size_t Node = 0; Node < NumNodes; ++Node)
		{
			if (!ReadNode(NodesJson->Array[Node], int32(Node), NumNodes, Nodes[Node], OutError))
			{
				return false;
			}
		}
		// A second pass is needed because a child may come later in the array than its parent.
		// Refusing a second claim on a node, including a repeated entry in one list, leaves each
		// node at most one parent.
		for (size_t Node = 0; Node < NumNodes; ++Node)
		{
			for (const int32 Child : Nodes[Node].Children)
			{
				if (Nodes[size_t(Child)].Parent != INDEX_NONE || Child == int32(Node))
				{
					OutError = FString::Printf(TEXT("node %d has more than one parent"), Child);
					return false;
				}
				Nodes[size_t(Child)].Parent = int32(Node);
			}
		}

		// Depth first from the top-level nodes: parents come before children, and a node on a cycle is never reached.
		std::vector<int32> Order;
		Order.reserve(NumNodes);
		std::vector<int32> Stack;
		for (size_t Top = 0; Top < NumNodes; ++Top)
		{
			if (Nodes[Top].Parent != INDEX_NONE)
			{
				continue;
			}
			Stack.push_back(int32(Top));
			while (!Stack.empty())
			{
				const int32 Node = Stack.back();
				Stack.pop_back();
				Order.push_back(Node);
				const std::vector<int32>& Children = Nodes[size_t(Node)].Children;
				// Pushed in reverse so that siblings are visited in file order: for children 4 and
				// 7, 4 is popped first and its whole subtree precedes 7.
				Stack.insert(Stack.end(), Children.rbegin(), Children.rend());
			}
		}
		// With at most one parent per node, the nodes not reached are those on a cycle or below
		// one.
		if (Order.size() != NumNodes)
		{
			OutError = TEXT("the node hierarchy has a cycle");
			return false;
		}

		std::vector<uint8> IsBone;
		if (!SelectBones(Root, Nodes, IsBone, OutError))
		{
			return false;
		}

		// Component space in the file's frame, then converted: the mirror swapping Y and Z, metres to centimetres.
		std::vector<FNodeTransform> Component(NumNodes);
		std::vector<int32> BoneOf(NumNodes, INDEX_NONE);
		// Holds bone indices, not node indices, as BoneOf does.
		std::vector<int32> NearestBoneAncestor(NumNodes, INDEX_NONE);
		FReferenceSkeletonModifier Modifier(OutSkeleton);
		std::vector<FQuatd> BoneRotations;
		std::vector<FVec3d> BonePositions;
		for (const int32 Node : Order)
		{
			const FGltfNode& Info = Nodes[size_t(Node)];
			FNodeTransform& CS = Component[size_t(Node)];
			if (Info.Parent == INDEX_NONE)
			{
				CS = Info.Local;
			}
			else
			{
				const FNodeTransform& ParentCS = Component[size_t(Info.Parent)];
				// The parent's transform is final by now because Order puts parents first.
				CS.Rotation = ParentCS.Rotation * Info.Local.Rotation;
				CS.Rotation.Normalize();
				CS.Scale = ParentCS.Scale * Info.Local.Scale;
				// Scale is not stored in the bones; it acts only through descendants' positions.
				// Under a parent scale of 0.01, a child translation of 100 moves it 1 metre, which
				// becomes 100 centimetres.
				CS.Translation =
					ParentCS.Translation + ParentCS.Rotation.Rotate(ParentCS.Scale * Info.Local.Translation);
				// If the parent is not a bone, its own nearest bone ancestor is passed down, so
				// chains of skipped nodes are bridged.
				const int32 ParentBone = BoneOf[size_t(Info.Parent)];
				NearestBoneAncestor[size_t(Node)] =
					ParentBone != INDEX_NONE ? ParentBone : NearestBoneAncestor[size_t(Info.Parent)];
			}
			if (IsBone[size_t(Node)] == 0)
			{
				continue;
			}

			// A mirror maps the axis like a vector but reverses the turn, so Y and Z swap and the
			// vector part changes sign. The position (1, 2, 3) becomes (100, 300, 200), and a
			// quarter turn about Y becomes one about Z by the opposite angle.
			const FQuatd Rotation{-CS.Rotation.X, -CS.Rotation.Z, -CS.Rotation.Y, CS.Rotation.W};
			const FVec3d Position = FVec3d{CS.Translation.X, CS.Translation.Z, CS.Translation.Y} * 100.0;
			const int32 ParentBone = NearestBoneAncestor[size_t(Node)];
			// The first bone without a parent becomes the root; a second one would start another
			// tree.
			if (ParentBone == INDEX_NONE && OutSkeleton.GetNum() > 0)
			{
				OutError = FString::Printf(TEXT("the bones form more than one tree (%s and %s have no parent bone)"),
					*OutSkeleton.GetBoneName(0).ToString(), *Info.Name);
				return false;
			}
			const FName BoneName(*Info.Name);
			if (BoneName.IsNone())
			{
				OutError = FString::Printf(TEXT("node %d is named None, which no bone may be"), Node);
				return false;
			}
			if (OutSkeleton.FindBoneIndex(BoneName) != INDEX_NONE)
			{
				OutError = FString::Printf(TEXT("two bones are named %s"), *Info.Name);
				return false;
			}

			// Bones are stored relative to their parent, derived here from component-space values
			// that are already converted, so the axis swap is applied once. The root keeps its
			// component-space transform.
			FQuatd LocalRotation = Rotation;
			FVec3d LocalTranslation = Position;
			if (ParentBone != INDEX_NONE)
			{
				const FQuatd ParentInverse = BoneRotations[size_t(ParentBone)].Conjugate();
				LocalRotation = ParentInverse * Rotation;
				LocalTranslation = ParentInverse.Rotate(Position - BonePositions[size_t(ParentBone)]);
			}
			LocalRotation.Normalize();
			const FQuat BoneRotation(
				float(LocalRotation.X), float(LocalRotation.Y), float(LocalRotation.Z), float(LocalRotation.W));
			const FVector BoneTranslation(
				float(LocalTranslation.X), float(LocalTranslation.Y), float(LocalTranslation.Z));
			// Both vectors below are indexed by bone index, so exactly one entry must be pushed to
			// each for every bone added.
			BoneOf[size_t(Node)] = Modifier.Add(BoneName, ParentBone, FTransform(BoneRotation, BoneTranslation));
			BoneRotations.push_back(Rotation);
			BonePositions.push_back(Position);
		}
		if (OutSkeleton.GetNum() == 0)
		{
			OutError = TEXT("the file has no bones");
			return false;
		}
		return true;
	}
}

bool FGltfSkeletonLoader::LoadFromMemory(
	const uint8* Data, int64 NumBytes, FReferenceSkeleton& OutSkeleton, FString& OutError)
{
	OutSkeleton.Empty();
	OutError.Empty();
	if (Data == nullptr || NumBytes <= 0)
	{
		OutError = TEXT("the file is empty");
		return false;
	}
	if (!BuildSkeleton(Data, NumBytes, OutSkeleton, OutError))
	{
		// BuildSkeleton adds bones as it goes and can fail midway, so a partial skeleton is
		// discarded here.
		OutSkeleton.Empty();
		return false;
	}
	return true;
}

bool FGltfSkeletonLoader::LoadFromFile(const FString& Filename, FReferenceSkeleton& OutSkeleton, FString& OutError)
{
	OutSkeleton.Empty();
	std::vector<uint8> Contents;
	std::FILE* File = std::fopen(*Filename, "rb");
	bool bRead = File != nullptr;
	if (bRead)
	{
		uint8 Buffer[65536];
		size_t Count;
		while ((Count = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0)
		{
			Contents.insert(Contents.end(), Buffer, Buffer + Count);
		}
		// The stream's error state must be read before fclose. A zero count alone does not tell
		// the end of the file from a failed read.
		bRead = std::ferror(File) == 0;
		std::fclose(File);
	}
	if (!bRead)
	{
		OutError = FString::Printf(TEXT("%s: cannot read the file: %s"), *Filename, std::strerror(errno));
		return false;
	}
	// An empty file passes the read above and is reported by LoadFromMemory.
	if (!LoadFromMemory(Contents.data(), int64(Contents.size()), OutSkeleton, OutError))
	{
		OutError = Filename + TEXT(": ") + OutError;
		return false;
	}
	return true;
}
