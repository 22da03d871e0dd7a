// Stands for the engine's LiveLinkTypes.h: subject names and keys, the base static and frame data, and the owning
// container that carries them between sources, the client and evaluators.
#pragma once

#include "CoreMinimal.h"
#include "HAL/PlatformTime.h"
#include "Misc/QualifiedFrameTime.h"
#include "UObject/Class.h"
#include "UObject/ObjectMacros.h"

#include <new>
#include <type_traits>

/** The name of a Live Link subject. Converts to the FName it holds, and hashes and compares as that FName does. */
struct LIVELINKINTERFACE_API FLiveLinkSubjectName
{
	DECLARE_STANDIN_STRUCT(FLiveLinkSubjectName)

public:
	FLiveLinkSubjectName() = default;
	FLiveLinkSubjectName(FName InName) : Name(InName)
	{
	}
	FLiveLinkSubjectName(EName InName) : Name(InName)
	{
	}

	bool IsNone() const { return Name.IsNone(); }
	FString ToString() const { return Name.ToString(); }

	operator FName&() { return Name; }
	operator const FName&() const { return Name; }

	bool operator==(const FLiveLinkSubjectName& Other) const { return Name == Other.Name; }
	bool operator==(const FName& Other) const { return Name == Other; }
	bool operator!=(const FLiveLinkSubjectName& Other) const { return !(*this == Other); }
	bool operator!=(const FName& Other) const { return !(*this == Other); }

	friend uint32 GetTypeHash(const FLiveLinkSubjectName& SubjectName) { return GetTypeHash(SubjectName.Name); }

	FName Name;
};

/** Identifies one subject of one source: the source's GUID and the subject's name. */
struct LIVELINKINTERFACE_API FLiveLinkSubjectKey
{
	DECLARE_STANDIN_STRUCT(FLiveLinkSubjectKey)

public:
	FLiveLinkSubjectKey() = default;
	FLiveLinkSubjectKey(FGuid InSource, FName InSubjectName) : Source(InSource), SubjectName(InSubjectName)
	{
	}

	bool operator==(const FLiveLinkSubjectKey& Other) const
	{
		return SubjectName == Other.SubjectName && Source == Other.Source;
	}
	bool operator!=(const FLiveLinkSubjectKey& Other) const { return !(*this == Other); }

	friend uint32 GetTypeHash(const FLiveLinkSubjectKey& Key)
	{
		return HashCombine(GetTypeHash(Key.Source), GetTypeHash(Key.SubjectName));
	}

	FGuid Source;
	FLiveLinkSubjectName SubjectName;
};

/** When a frame happened, on this machine's clock (FPlatformTime::Seconds), as a source time plus an offset. */
struct FLiveLinkWorldTime
{
	/** Now, with no offset. */
	FLiveLinkWorldTime() : Time(FPlatformTime::Seconds()), Offset(0.0)
	{
	}
	/** A source time in seconds; the offset maps it to now on the local clock. */
	FLiveLinkWorldTime(double InTime) : Time(InTime), Offset(FPlatformTime::Seconds() - InTime)
	{
	}
	explicit FLiveLinkWorldTime(double InTime, double InOffset) : Time(InTime), Offset(InOffset)
	{
	}

	/** The time on the local clock, in seconds. */
	double GetOffsettedTime() const { return Time + Offset; }

private:
	double Time;
	double Offset;
};

/** Free-form information that travels with a frame. */
struct FLiveLinkMetaData
{
	TMap<FName, FString> StringMetaData;
	/** The frame's time in the scene's timecode. */
	FQualifiedFrameTime SceneTime;
};

/** What every frame carries: its time, metadata and the values of the properties that the static data names. */
struct LIVELINKINTERFACE_API FLiveLinkBaseFrameData
{
	DECLARE_STANDIN_STRUCT(FLiveLinkBaseFrameData)

public:
	FLiveLinkWorldTime WorldTime;
	FLiveLinkMetaData MetaData;
	/** One value per entry of the static data's PropertyNames, in the same order. */
	TArray<float> PropertyValues;
};

/** What a subject's frames share and is sent once: the names of the per-frame property values. */
struct LIVELINKINTERFACE_API FLiveLinkBaseStaticData
{
	DECLARE_STANDIN_STRUCT(FLiveLinkBaseStaticData)

public:
	/**
	 * The value of property PropertyName in FrameData. Fails, leaving OutValue as it was, when the name is unknown or
	 * the frame does not hold exactly one value per property name.
	 */
	bool FindPropertyValue(const FLiveLinkBaseFrameData& FrameData, const FName PropertyName, float& OutValue) const;

	TArray<FName> PropertyNames;
};

/** The base of the data that Blueprint code receives for a subject; this stand-in fills none. */
struct LIVELINKINTERFACE_API FLiveLinkBaseBlueprintData
{
	DECLARE_STANDIN_STRUCT(FLiveLinkBaseBlueprintData)
};

/**
 * Holds one instance of a reflected structure derived from BaseType, chosen at run time (for example an
 * FLiveLinkSkeletonStaticData in a container of FLiveLinkBaseStaticData). It either owns the instance, made through
 * the structure's C++ operations, or wraps memory that the caller keeps. It can be moved but not copied: copies are
 * made explicitly with InitializeWith or CloneData, and the Live Link pushes take it by rvalue so that the data
 * changes hands without a copy. Not thread-safe; one thread uses a container at a time.
 */
template <typename BaseType>
class FLiveLinkBaseDataStruct
{
public:
	/** Empty: no structure, no data. */
	FLiveLinkBaseDataStruct() = default;

	/** Owns a new, default-constructed instance of InType, which must be BaseType or derive from it; null stays empty. */
	FLiveLinkBaseDataStruct(const UScriptStruct* InType)
	{
		Allocate(InType);
	}

	/** Wraps InData, an instance of InType that the caller owns and keeps alive for as long as this container. */
	FLiveLinkBaseDataStruct(const UScriptStruct* InType, BaseType* InData)
		: ScriptStruct(InType), Memory(reinterpret_cast<uint8*>(InData)), bOwnsMemory(false)
	{
		check((InType == nullptr) == (InData == nullptr));
		check(InType == nullptr || InType->IsChildOf(BaseType::StaticStruct()));
	}

	FLiveLinkBaseDataStruct(FLiveLinkBaseDataStruct&& Other)
		: ScriptStruct(Other.ScriptStruct), Memory(Other.Memory), bOwnsMemory(Other.bOwnsMemory)
	{
		Other.Release();
	}

	FLiveLinkBaseDataStruct& operator=(FLiveLinkBaseDataStruct&& Other)
	{
		if (this != &Other)
		{
			Reset();
			ScriptStruct = Other.ScriptStruct;
			Memory = Other.Memory;
			bOwnsMemory = Other.bOwnsMemory;
			Other.Release();
		}
		return *this;
	}

	FLiveLinkBaseDataStruct(const FLiveLinkBaseDataStruct&) = delete;
	FLiveLinkBaseDataStruct& operator=(const FLiveLinkBaseDataStruct&) = delete;

	~FLiveLinkBaseDataStruct() { Reset(); }

	/** Whether the container holds data. */
	bool IsValid() const { return ScriptStruct != nullptr && Memory != nullptr; }

	/** Destroys owned data (wrapped memory is only let go) and leaves the container empty. */
	void Reset()
	{
		if (bOwnsMemory && Memory != nullptr)
		{
			ScriptStruct->GetCppStructOps()->Destruct(Memory);
			::operator delete(Memory, std::align_val_t(ScriptStruct->GetCppStructOps()->GetAlignment()));
		}
		Release();
	}

	/** The data as its base type, or null when empty. */
	BaseType* GetBaseData() { return reinterpret_cast<BaseType*>(Memory); }
	const BaseType* GetBaseData() const { return reinterpret_cast<const BaseType*>(Memory); }

	/** The structure of the data, or null when empty. */
	const UScriptStruct* GetStruct() const { return ScriptStruct; }

	/** Replaces the contents with a copy of InData, an instance of DataType (null: a default DataType). */
	template <typename DataType>
	void InitializeWith(const DataType* InData)
	{
		InitializeWith(DataType::StaticStruct(), InData);
	}

	/**
	 * Replaces the contents with a deep copy of InData, an instance of InType (null data: a default instance; null
	 * type: empty). The container then owns its data, also when it wrapped memory before.
	 */
	void InitializeWith(const UScriptStruct* InType, const BaseType* InData)
	{
		if (InType == nullptr)
		{
			Reset();
			return;
		}
		check(InType->IsChildOf(BaseType::StaticStruct()));
		if (InData != nullptr && bOwnsMemory && ScriptStruct == InType)
		{
			// Same type already owned: assign in place and keep the allocation.
			InType->GetCppStructOps()->Copy(Memory, InData, 1);
			return;
		}
		// Build the new instance before letting the old one go, since InData may point into it.
		FLiveLinkBaseDataStruct Fresh(InType);
		if (InData != nullptr)
		{
			InType->GetCppStructOps()->Copy(Fresh.Memory, InData, 1);
		}
		*this = MoveTemp(Fresh);
	}

	/** Replaces the contents with a deep copy of Other's (empty when Other is empty). */
	void InitializeWith(const FLiveLinkBaseDataStruct& Other)
	{
		InitializeWith(Other.ScriptStruct, Other.GetBaseData());
	}

	/** A new container that owns a deep copy of this one's data. */
	FLiveLinkBaseDataStruct CloneData() const
	{
		FLiveLinkBaseDataStruct Clone;
		Clone.InitializeWith(*this);
		return Clone;
	}

	/**
	 * The data as T, or null when the container is empty or its structure is not T or derived from T. T may be
	 * BaseType itself, which every non-empty container holds.
	 */
	template <typename T>
	T* Cast()
	{
		return const_cast<T*>(static_cast<const FLiveLinkBaseDataStruct*>(this)->template Cast<T>());
	}
	template <typename T>
	const T* Cast() const
	{
		if constexpr (std::is_same<T, BaseType>::value)
		{
			return GetBaseData();
		}
		else
		{
			return IsValid() && ScriptStruct->IsChildOf(T::StaticStruct()) ? static_cast<const T*>(GetBaseData()) : nullptr;
		}
	}

private:
	void Allocate(const UScriptStruct* InType)
	{
		if (InType == nullptr)
		{
			return;
		}
		check(InType->IsChildOf(BaseType::StaticStruct()));
		UScriptStruct::ICppStructOps* Ops = InType->GetCppStructOps();
		check(Ops != nullptr);
		Memory = static_cast<uint8*>(::operator new(size_t(Ops->GetSize()), std::align_val_t(Ops->GetAlignment())));
		Ops->Construct(Memory);
		ScriptStruct = InType;
		bOwnsMemory = true;
	}

	/** Forgets the data without destroying it. */
	void Release()
	{
		ScriptStruct = nullptr;
		Memory = nullptr;
		bOwnsMemory = false;
	}

	const UScriptStruct* ScriptStruct = nullptr;
	uint8* Memory = nullptr;
	bool bOwnsMemory = false;
};

using FLiveLinkStaticDataStruct = FLiveLinkBaseDataStruct<FLiveLinkBaseStaticData>;
using FLiveLinkFrameDataStruct = FLiveLinkBaseDataStruct<FLiveLinkBaseFrameData>;
using FLiveLinkBlueprintDataStruct = FLiveLinkBaseDataStruct<FLiveLinkBaseBlueprintData>;

/** A subject as an evaluation hands it out: its static data and one frame, both owned copies. */
struct FLiveLinkSubjectFrameData
{
	FLiveLinkStaticDataStruct StaticData;
	FLiveLinkFrameDataStruct FrameData;
};
