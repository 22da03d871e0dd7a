#include "BoneLists.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"

namespace OstrelBones
{
	const int32 Parents[Count] = {-1, 0, 1, 2, 0, 4, 5, 0, 7, 8, 9, 10, 11, 0, 13, 14, 15, 16, 17, 18, 16, 20, 21, 22, 16, 24, 25, 26, 16, 28, 29, 30, 16, 32, 33, 34, 0, 36, 37, 38, 39, 40, 41, 39, 43, 44, 45, 39, 47, 48, 49, 39, 51, 52, 53, 39, 55, 56, 57};

	FName GetBoneName(uint8 BoneValue)
	{
		static const FString EnumName(TEXT("EOstrelBones"));
		const UEnum* BoneEnum = FindObject<UEnum>(ANY_PACKAGE, *EnumName, true);
		const FString Qualified = BoneEnum ? BoneEnum->GetNameByValue(int64(BoneValue)).ToString() : FString(TEXT("Invalid"));
		// The registered names carry the qualifier "EOstrelBones::"; the fallback is shorter and so becomes empty.
		return FName(*Qualified.RightChop(EnumName.Len() + 2));
	}
}
