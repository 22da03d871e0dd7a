/*
 * Turns accepted animation frames into JSON text, one line each, and hands them to the output file
 * in batches. Open must come first, since Write drops frames while no file is open. Write only
 * appends to Pending; Flush passes the whole batch on and empties it whether or not the file
 * reports success.
 */
#include "FrameRecorder.h"

#include "JsonValue.h"
#include "LiveLinkClient.h"
#include "Roles/LiveLinkAnimationTypes.h"

#include <cmath>

bool FFrameRecorder::Open(const std::string& Path, std::string& OutError)
{
	return File.Open(Path, OutError);
}

void FFrameRecorder::AppendFloat(std::string& Out, float Value)
{
	if (!std::isfinite(Value))
	{
		// JSON has no notation for NaN or infinity. A finite 0.1f, by contrast, prints as
		// 0.100000001.
		Out += "null";
		return;
	}
	char Text[32];
	std::snprintf(Text, sizeof(Text), "%.9g", static_cast<double>(Value));
	Out += Text;
}

void FFrameRecorder::Write(const FLiveLinkAcceptedFrame& Frame, double Seconds)
{
	const FLiveLinkAnimationFrameData* Animation =
		Frame.FrameData.IsValid() ? Frame.FrameData->Cast<FLiveLinkAnimationFrameData>() : nullptr;
	if (!File.IsOpen() || Animation == nullptr)
	{
		return;
	}
	// An alias, not a copy: the frame is built directly behind those already held.
	std::string& Line = Pending;
	Line += "{\"subject\": ";
	Line += FJsonValue::Quote(Frame.SubjectKey.SubjectName.ToString().GetStdString());
	Line += ", \"source\": ";
	Line += FJsonValue::Quote(Frame.SubjectKey.Source.ToString().GetStdString());
	char Time[32];
	std::snprintf(Time, sizeof(Time), "%.6f", Seconds);
	Line += ", \"time\": ";
	Line += Time;
	Line += ", \"transforms\": [";
	for (int32 Index = 0; Index < Animation->Transforms.Num(); ++Index)
	{
		const FTransform& Transform = Animation->Transforms[Index];
		const FQuat& Rotation = Transform.GetRotation();
		const FVector& Translation = Transform.GetTranslation();
		const FVector& Scale = Transform.GetScale3D();
		const float Values[10] = {Rotation.X, Rotation.Y, Rotation.Z, Rotation.W, Translation.X, Translation.Y, Translation.Z,
			Scale.X, Scale.Y, Scale.Z};
		Line += Index == 0 ? "[" : ", [";
		for (int32 Value = 0; Value < 10; ++Value)
		{
			if (Value > 0)
			{
				Line += ", ";
			}
			AppendFloat(Line, Values[Value]);
		}
		Line += "]";
	}
	Line += "]}\n";
}

bool FFrameRecorder::Flush()
{
	File.Append(Pending);
	Pending.clear();
	return File.Flush();
}
