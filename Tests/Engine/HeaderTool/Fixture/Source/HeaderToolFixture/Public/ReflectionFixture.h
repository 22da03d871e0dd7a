// Reflected types that use every construct the header tool understands, registered by the generated code.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "FixtureTemplates.h"
#include "ReflectionFixture.generated.h"

/** Modes of the fixture. */
UENUM(BlueprintType)
enum class EFixtureMode : uint8
{
	// The first mode
	First,
	/** The second mode */
	Second UMETA(DisplayName = "Second Mode"),
	Last = 7 UMETA(ToolTip = "Explicit tool tip"), // Trailing comments describe nothing.
};

UENUM()
enum EFixtureLegacy
{
	FL_Zero,
	FL_Ten = 10,
};

USTRUCT()
struct FFixtureInner
{
	GENERATED_BODY()

	UPROPERTY()
	int32 Value = 0;
};

/**
 * One member of each kind of property.
 * Both lines are kept.
 */
USTRUCT()
struct FFixtureStruct
{
	GENERATED_BODY()

	UPROPERTY()
	uint8 Byte = 0;
	UPROPERTY()
	int8 SmallInt = 0;
	UPROPERTY()
	int16 ShortInt = 0;
	UPROPERTY()
	uint16 ShortUnsigned = 0;
	UPROPERTY()
	int32 Int = 0;
	UPROPERTY()
	uint32 Unsigned = 0xFFFFFFFF;
	UPROPERTY()
	int64 LongInt = 0;
	UPROPERTY()
	uint64 LongUnsigned = 0;
	UPROPERTY()
	float Single = 0.f;
	UPROPERTY()
	double Double = 0.0;
	UPROPERTY()
	bool bFlag = false;
	UPROPERTY()
	FName Name;
	UPROPERTY()
	FString String;
	UPROPERTY()
	FText Text;
	UPROPERTY()
	UObject* Object = nullptr;
	UPROPERTY()
	TSubclassOf<UObject> Class;
	UPROPERTY()
	FVector Vector{0.f, 0.f, 0.f};
	UPROPERTY()
	FFixtureInner Inner;
	UPROPERTY()
	TArray<FQuat> Rotations;
	UPROPERTY()
	TMap<FName, float> Curves;
	UPROPERTY()
	TEnumAsByte<EFixtureLegacy> Legacy = FL_Zero;
	UPROPERTY()
	EFixtureMode Mode = EFixtureMode::First;
};

UCLASS(Blueprintable, ClassGroup = Fixture, meta = (ShortTooltip = "A fixture"))
class UFixtureObject : public UObject
{
	GENERATED_BODY()

public:
	/** Joins Prefix and the object's label. */
	UFUNCTION(BlueprintNativeEvent, Category = "Fixture|Events")
	FName MakeLabel(FName Prefix) const;

	/**
	 * Multiplies every value of Values by Factor, in place.
	 * Returns how many values there were.
	 */
	UFUNCTION(BlueprintNativeEvent, Category = "Fixture")
	int32 ScaleValues(UPARAM(ref) TMap<FName, float>& Values, float Factor);

	/** Repeats Source Count times: "ab", 2 gives "abab". */
	UFUNCTION(BlueprintCallable, meta = (DisplayName = "Repeat Fixture Text", Keywords = "fixture repeat"), Category = "Fixture")
	static void RepeatText(const FString& Source, int32 Count, FString& Result);

	UFUNCTION(BlueprintCallable, Category = "Fixture")
	int32 GetCount() const { return Count; }

	virtual int32 ScaleValues_Implementation(TMap<FName, float>& Values, float Factor);

	const FString& GetLabel() const { return Label; }
	const TArray<FVector>& GetPoints() const { return Points; }

	UPROPERTY(meta = (ClampMin = "0"))
	int32 Count = 0;

protected:
	UPROPERTY()
	FString Label = TEXT("Fixture {label}");

private:
	UPROPERTY()
	TArray<FVector> Points;

	// Code the header tool steps over: nested types, templates, bodies with braces and markers in text.
	struct FHelper
	{
		int32 Depth = 0;
		void Deepen()
		{
			if (Depth < 3)
			{
				++Depth;
			}
		}
	};
	TMap<int32, TArray<int32>> NotReflected;
	static constexpr const char* Text = "} UPROPERTY() {";
	static constexpr char Brace = '}';
};

/** A class that takes the constructor of GENERATED_UCLASS_BODY and derives from another reflected class. */
UCLASS(Transient, NotBlueprintable)
class UFixtureChild : public UFixtureObject
{
	GENERATED_UCLASS_BODY()

	UPROPERTY()
	UFixtureObject* Sibling = nullptr;
};
