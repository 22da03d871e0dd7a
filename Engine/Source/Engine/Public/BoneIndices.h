// Stands for the engine's BoneIndices.h: typed bone indices of the mesh (skeleton) and compact (pose) numberings.
#pragma once

#include "CoreMinimal.h"

/** The int32 behind both index types; INDEX_NONE means no bone. Compares with int32 so that Idx != INDEX_NONE reads. */
struct FBoneIndexBase
{
	FORCEINLINE int32 GetInt() const { return BoneIndex; }
	/** Not INDEX_NONE. */
	FORCEINLINE bool IsValid() const { return BoneIndex != INDEX_NONE; }
	/** Index 0 is the root in both numberings. */
	FORCEINLINE bool IsRootBone() const { return BoneIndex == 0; }

	FORCEINLINE bool operator==(int32 Rhs) const { return BoneIndex == Rhs; }
	FORCEINLINE bool operator!=(int32 Rhs) const { return BoneIndex != Rhs; }
	FORCEINLINE bool operator<(int32 Rhs) const { return BoneIndex < Rhs; }
	FORCEINLINE bool operator<=(int32 Rhs) const { return BoneIndex <= Rhs; }
	FORCEINLINE bool operator>(int32 Rhs) const { return BoneIndex > Rhs; }
	FORCEINLINE bool operator>=(int32 Rhs) const { return BoneIndex >= Rhs; }

	friend FORCEINLINE uint32 GetTypeHash(const FBoneIndexBase& Index) { return uint32(Index.BoneIndex); }

protected:
	int32 BoneIndex = INDEX_NONE;
};

/** Generates the comparisons, increments and construction that each index type has for its own kind only. */
#define STANDIN_BONE_INDEX_TYPE(TIndex) \
	FORCEINLINE explicit TIndex(int32 InBoneIndex) { BoneIndex = InBoneIndex; } \
	using FBoneIndexBase::operator==; \
	using FBoneIndexBase::operator!=; \
	using FBoneIndexBase::operator<; \
	using FBoneIndexBase::operator<=; \
	using FBoneIndexBase::operator>; \
	using FBoneIndexBase::operator>=; \
	FORCEINLINE bool operator==(const TIndex& Rhs) const { return BoneIndex == Rhs.BoneIndex; } \
	FORCEINLINE bool operator!=(const TIndex& Rhs) const { return BoneIndex != Rhs.BoneIndex; } \
	FORCEINLINE bool operator<(const TIndex& Rhs) const { return BoneIndex < Rhs.BoneIndex; } \
	FORCEINLINE bool operator<=(const TIndex& Rhs) const { return BoneIndex <= Rhs.BoneIndex; } \
	FORCEINLINE bool operator>(const TIndex& Rhs) const { return BoneIndex > Rhs.BoneIndex; } \
	FORCEINLINE bool operator>=(const TIndex& Rhs) const { return BoneIndex >= Rhs.BoneIndex; } \
	FORCEINLINE TIndex& operator++() \
	{ \
		++BoneIndex; \
		return *this; \
	} \
	FORCEINLINE TIndex operator++(int) \
	{ \
		TIndex Previous(*this); \
		++BoneIndex; \
		return Previous; \
	} \
	FORCEINLINE TIndex& operator--() \
	{ \
		--BoneIndex; \
		return *this; \
	}

/** A bone index in the reference skeleton's (mesh) numbering. */
struct FMeshPoseBoneIndex : public FBoneIndexBase
{
	STANDIN_BONE_INDEX_TYPE(FMeshPoseBoneIndex)
};

/** A bone index in a compact pose's numbering: the position among the bones that the evaluation requires. */
struct FCompactPoseBoneIndex : public FBoneIndexBase
{
	STANDIN_BONE_INDEX_TYPE(FCompactPoseBoneIndex)
};

#undef STANDIN_BONE_INDEX_TYPE
