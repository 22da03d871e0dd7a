#include "BoneLists.h"
#include "UObject/Class.h"

namespace
{
	/**
	 * The bone names as reflection registers them, made once. The first use happens at module start-up on the game
	 * thread, so that the receive and animation threads never reach the reflection system: looking an object up
	 * while the editor saves a package is fatal.
	 */
	struct FBoneNameTable
	{
		/** One name per value from 0 to Invalid, so that every value the enumeration knows gives its rule's name. */
		FName Names[OstrelBones::Count + 1];

		FBoneNameTable()
		{
			static const FString EnumName(TEXT("EOstrelBones"));
			const UEnum* BoneEnum = StaticEnum<EOstrelBones>();
			for (int32 Value = 0; Value <= OstrelBones::Count; ++Value)
			{
				const FString Qualified = BoneEnum ? BoneEnum->GetNameByValue(int64(Value)).ToString() : FString(TEXT("Invalid"));
				// The registered names carry the qualifier "EOstrelBones::"; the fallback is shorter and so becomes empty.
				Names[Value] = FName(*Qualified.RightChop(EnumName.Len() + 2));
			}
		}
	};

	const FBoneNameTable& GetBoneNameTable()
	{
		static const FBoneNameTable Table;
		return Table;
	}
}

namespace OstrelBones
{
	const int32 Parents[Count] = {-1, 0, 1, 2, 0, 4, 5, 0, 7, 8, 9, 10, 11, 0, 13, 14, 15, 16, 17, 18, 16, 20, 21, 22, 16, 24, 25, 26, 16, 28, 29, 30, 16, 32, 33, 34, 0, 36, 37, 38, 39, 40, 41, 39, 43, 44, 45, 39, 47, 48, 49, 39, 51, 52, 53, 39, 55, 56, 57};

	void ResolveBoneNames()
	{
		GetBoneNameTable();
	}

	FName GetBoneName(uint8 BoneValue)
	{
		// Values the enumeration does not know have no registered name, which the rule turns into the empty name.
		return BoneValue <= Count ? GetBoneNameTable().Names[BoneValue] : FName();
	}
}
