#include "LiveLinkHost.h"

#include "ChildProcess.h"
#include "CreationPanelSession.h"
#include "FrameRecorder.h"
#include "HAL/PlatformTime.h"
#include "HostLogDevice.h"
#include "HostView.h"
#include "LiveLinkClient.h"
#include "LiveLinkClientReference.h"
#include "Modules/ModuleManager.h"
#include "OstrelPluginAccess.h"
#include "RetargetPreview.h"
#include "UObject/UObjectGlobals.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
	/** The game thread's step: the client is ticked, and frames recorded and retargeted, about this often. */
	constexpr int TickMilliseconds = 10;
	/** Garbage is collected about this often, as the engine does; the plug-in's objects must survive it. */
	constexpr double GarbageCollectionInterval = 10.0;

	const char* const ExpectedForm = "\"LOCAL, ISUDP, REMOTE\", for example \"0.0.0.0:7002, 1, 127.0.0.1:7001\"";

	/** A UDP port on the loopback address that nothing uses now, chosen by the system; 0 when none is to be had. */
	int FindFreeUdpPort()
	{
		const int Socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		if (Socket < 0)
		{
			return 0;
		}
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		Address.sin_port = 0;
		socklen_t Length = sizeof(Address);
		int Port = 0;
		if (bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0
			&& getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
		{
			Port = ntohs(Address.sin_port);
		}
		close(Socket);
		return Port;
	}

	std::string SourceDir()
	{
		return LIVELINKHOST_SOURCE_DIR;
	}
}

FLiveLinkHost::FLiveLinkHost(const FHostOptions& InOptions, const std::string& InExecutableDirectory)
	: Options(InOptions), ExecutableDirectory(InExecutableDirectory)
{
}

FLiveLinkHost::~FLiveLinkHost()
{
	// The panel's factory and the retarget assets are objects of the plug-in's classes: they are reclaimed while
	// the plug-in is still loaded, as the engine does before it exits.
	Panel.reset();
	Retarget.reset();
	if (Client != nullptr)
	{
		CollectGarbage();
	}
	Client.reset();
	// As the engine does on exit: the module objects are shut down and deleted and the plug-in's library closed,
	// which removes its types (and the Blueprint classes derived from them).
	FModuleManager::Get().UnloadAllModules();
	View.reset();
	LogDevice.reset();
}

double FLiveLinkHost::GetSeconds() const
{
	return FPlatformTime::Seconds() - StartTime;
}

void FLiveLinkHost::Fail(const std::string& Message)
{
	ShowLogLines();
	std::fflush(stdout);
	std::fprintf(stderr, "LiveLinkHost: %s\n", Message.c_str());
}

void FLiveLinkHost::ShowLogLines()
{
	if (LogDevice != nullptr && View != nullptr)
	{
		View->AddLogLines(LogDevice->TakeLines());
	}
}

int FLiveLinkHost::Run(const volatile std::sig_atomic_t* StopRequested)
{
	StartTime = FPlatformTime::Seconds();
	View = std::make_unique<FHostView>(stdout, isatty(STDOUT_FILENO) != 0);
	// Attached before the plug-in loads, so that every line it logs is shown.
	LogDevice = std::make_unique<FHostLogDevice>();

	const int SetupResult = Setup();
	if (SetupResult != ExitSuccess)
	{
		Shutdown(false);
		return SetupResult;
	}

	double LastTick = FPlatformTime::Seconds();
	double NextGarbageCollection = LastTick + GarbageCollectionInterval;
	for (;;)
	{
		if (StopRequested != nullptr && *StopRequested != 0)
		{
			break;
		}
		if (Options.Seconds > 0.0 && GetSeconds() >= Options.Seconds)
		{
			break;
		}
		// Waits for the next step; the panel's input wakes it early, and so does a signal.
		pollfd Input{bPanelOpen ? STDIN_FILENO : -1, POLLIN, 0};
		poll(&Input, 1, TickMilliseconds);
		if (bPanelOpen && (Input.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
		{
			ReadPanelInput();
		}
		const double Now = FPlatformTime::Seconds();
		Tick(Now - LastTick);
		LastTick = Now;
		if (Now >= NextGarbageCollection)
		{
			CollectGarbage();
			NextGarbageCollection = Now + GarbageCollectionInterval;
		}
	}

	Shutdown(true);
	return ExitSuccess;
}

int FLiveLinkHost::Setup()
{
	// Everything the command line names is checked before anything starts.
	std::string Error;
	if (!Options.FramesOutPath.empty())
	{
		Recorder = std::make_unique<FFrameRecorder>();
		if (!Recorder->Open(Options.FramesOutPath, Error))
		{
			Fail(Error);
			return ExitBadInput;
		}
	}

	FString PluginError;
	if (!FOstrelPluginAccess::LoadPlugin(FString(ExecutableDirectory + "/../lib"), PluginError))
	{
		Fail(PluginError.GetStdString());
		return ExitFailure;
	}
	ShowLogLines();

	Client = std::make_unique<FLiveLinkClient>();
	FLiveLinkClientReference::SetClient(Client.get());
	Client->SetFrameObserver(FOnLiveLinkFrameAccepted::CreateRaw(this, &FLiveLinkHost::OnFrameAccepted));

	int ExitCode = ExitSuccess;
	if (!SetUpRetargeting(Error, ExitCode))
	{
		Fail(Error);
		return ExitCode;
	}

	for (const std::string& ConnectionString : Options.ConnectionStrings)
	{
		if (!CreateSourceFromString(ConnectionString, ExitCode))
		{
			return ExitCode;
		}
	}

	if (Options.bPanel)
	{
		Panel = std::make_unique<FCreationPanelSession>(
			*Client, [this](const std::string& Line) { View->AddMessage(Line); }, [this]() { PrintStatus(); });
		View->SetPaused(true);
		FString PanelError;
		if (!Panel->Open(PanelError))
		{
			Fail(PanelError.GetStdString());
			return ExitFailure;
		}
		bPanelOpen = true;
	}

	if (Options.IsDemo())
	{
		return StartDemo();
	}
	return ExitSuccess;
}

bool FLiveLinkHost::SetUpRetargeting(std::string& OutError, int& OutExitCode)
{
	FRetargetPreview::FNameRule Rule;
	FString Target;
	if (!Options.TargetPath.empty())
	{
		Target = FString(Options.TargetPath);
		if (Options.bHasBonePrefix)
		{
			Rule.BonePrefix = FString(Options.BonePrefix);
		}
		else
		{
			Rule.bUsePrefix = false;
			if (!FRetargetPreview::ReadBoneMap(Options.BoneMapPath, Rule.BoneMap, OutError))
			{
				OutExitCode = ExitBadInput;
				return false;
			}
		}
	}
	else if (Options.IsDemo())
	{
		Target = FString(SourceDir() + "/Tests/Data/idle.glb");
		Rule.BonePrefix = TEXT("Avatar_");
	}
	else
	{
		return true;
	}

	FString Error;
	Retarget = FRetargetPreview::Create(Target, Rule, Error);
	if (Retarget == nullptr)
	{
		if (Options.TargetPath.empty())
		{
			// The demo shows the stream all the same, without a target.
			View->AddMessage("No retargeting in the demo: " + Error.GetStdString());
			return true;
		}
		OutError = Error.GetStdString();
		OutExitCode = ExitBadInput;
		return false;
	}
	if (!Options.PoseOutPath.empty() && !Retarget->OpenPoseFile(Options.PoseOutPath, OutError))
	{
		OutExitCode = ExitBadInput;
		return false;
	}
	View->SetRetargetPreview(Retarget.get());
	View->AddMessage("Retargeting onto " + Target.GetStdString() + " (" + std::to_string(Retarget->GetSkeleton().GetNum()) + " bones"
		+ (Retarget->GetHipsBoneName().IsNone() ? ", no bone for the stream's hips: the pose stays the reference pose"
												  : ", hips on " + Retarget->GetHipsBoneName().ToString().GetStdString())
		+ ")");
	return true;
}

bool FLiveLinkHost::CreateSourceFromString(const std::string& ConnectionString, int& OutExitCode)
{
	FLiveLinkSourceHandle Handle;
	FString Error;
	if (!FOstrelPluginAccess::CallCreateSource(FString(ConnectionString), Handle, Error))
	{
		Fail(Error.GetStdString());
		OutExitCode = ExitFailure;
		return false;
	}
	ShowLogLines();
	if (!Handle.SourcePointer.IsValid())
	{
		Fail("the connection string \"" + ConnectionString + "\" makes no source; expected " + ExpectedForm);
		OutExitCode = ExitBadInput;
		return false;
	}
	View->AddMessage("Created source \"" + ConnectionString + "\" through the Blueprint node CreateSource");
	return true;
}

int FLiveLinkHost::StartDemo()
{
	const int Port = FindFreeUdpPort();
	if (Port == 0)
	{
		Fail("the demo found no free UDP port on the loopback address");
		return ExitFailure;
	}
	const std::string Endpoint = "127.0.0.1:" + std::to_string(Port);
	// The source is bound before the emulator sends its first packet, so that nothing is lost.
	int ExitCode = ExitSuccess;
	if (!CreateSourceFromString(Endpoint + ", 1, " + Endpoint, ExitCode))
	{
		return ExitCode;
	}

	const std::string Take = SourceDir() + "/Programs/VelcastEmulator/Data/01_01.bvh";
	Emulator = std::make_unique<FChildProcess>();
	std::string Error;
	// The take's units are about 1/5.6 cm; scaled, the performers have a human size on the target.
	if (!Emulator->Start(ExecutableDirectory + "/VelcastEmulator",
			{"--udp", Endpoint, "--bvh", Take, "--avatar", "Performer1", "--bvh", Take, "--avatar", "Performer2", "--loop", "--scale", "5.6"},
			Error, EChildErrors::MergedWithOutput))
	{
		Fail("the demo cannot start the emulator: " + Error);
		return ExitFailure;
	}
	View->SetTitle("Demo: VelcastEmulator streams 01_01.bvh for Performer1 and Performer2 to " + Endpoint
		+ " (UDP); retargeted onto idle.glb with the bone prefix Avatar_");
	return ExitSuccess;
}

void FLiveLinkHost::ReadPanelInput()
{
	char Buffer[4096];
	const ssize_t Count = read(STDIN_FILENO, Buffer, sizeof(Buffer));
	if (Count < 0 && (errno == EINTR || errno == EAGAIN))
	{
		return;
	}
	if (Count > 0)
	{
		PanelInput.append(Buffer, size_t(Count));
	}
	else
	{
		// The end of the input closes the panel, after whatever its last line asked for.
		PanelInput += '\n';
		PanelInput += "done\n";
	}
	size_t Start = 0;
	for (size_t End = PanelInput.find('\n'); End != std::string::npos && bPanelOpen; End = PanelInput.find('\n', Start))
	{
		const std::string Line = PanelInput.substr(Start, End - Start);
		Start = End + 1;
		if (!Panel->HandleCommand(Line))
		{
			bPanelOpen = false;
			View->SetPaused(false);
		}
		ShowLogLines();
	}
	PanelInput.erase(0, bPanelOpen ? Start : PanelInput.size());
}

void FLiveLinkHost::Tick(double DeltaTime)
{
	Client->Tick();
	if (Retarget != nullptr)
	{
		const double Seconds = GetSeconds();
		for (const std::string& Key : SubjectOrder)
		{
			FSubjectTally& Tally = Subjects[Key];
			if (Tally.Frames != Tally.RetargetedFrames
				&& Retarget->EvaluateSubject(*Client, FName(Tally.Name.c_str()), float(DeltaTime), Seconds))
			{
				Tally.RetargetedFrames = Tally.Frames;
			}
		}
		Retarget->Flush();
	}
	// After the poses: once a frame is in the file, the pose evaluated from it is in the pose file too.
	if (Recorder != nullptr)
	{
		Recorder->Flush();
	}
	ShowLogLines();
	if (Emulator != nullptr)
	{
		for (const std::string& Line : Emulator->ReadLines())
		{
			View->AddEmulatorLine(Line);
		}
		if (!bEmulatorEndReported && !Emulator->IsRunning())
		{
			bEmulatorEndReported = true;
			View->AddMessage("The emulator has ended (" + Emulator->GetExitDescription() + ")");
		}
	}
	View->Update(*Client, GetSeconds(), FPlatformTime::Seconds());
}

void FLiveLinkHost::OnFrameAccepted(const FLiveLinkAcceptedFrame& Frame)
{
	const double Seconds = Frame.AcceptedTime - StartTime;
	const std::string Guid = Frame.SubjectKey.Source.ToString().GetStdString();
	const std::string Name = Frame.SubjectKey.SubjectName.ToString().GetStdString();
	const std::string Key = Guid + "/" + Name;
	auto Found = Subjects.find(Key);
	if (Found == Subjects.end())
	{
		FSubjectTally Tally;
		Tally.Name = Name;
		Tally.SourceGuid = Guid;
		Tally.FirstTime = Seconds;
		Found = Subjects.emplace(Key, Tally).first;
		SubjectOrder.push_back(Key);
	}
	++Found->second.Frames;
	Found->second.LastTime = Seconds;
	if (Recorder != nullptr)
	{
		Recorder->Write(Frame, Seconds);
	}
}

void FLiveLinkHost::PrintStatus()
{
	for (const FLiveLinkSourceInfo& Info : Client->GetSourceInfos())
	{
		View->AddMessage("Source " + Info.SourceType.ToString().GetStdString() + " " + Info.MachineName.ToString().GetStdString() + " "
			+ Info.Status.ToString().GetStdString() + " " + (Info.bIsValid ? "valid" : "not valid"));
	}
	for (const std::string& Key : SubjectOrder)
	{
		const FSubjectTally& Tally = Subjects[Key];
		View->AddMessage("Subject " + Tally.Name + ": " + std::to_string(Tally.Frames) + " frames");
	}
}

void FLiveLinkHost::Shutdown(bool bPrintSummary)
{
	View->StopRedrawing();
	if (Emulator != nullptr)
	{
		Emulator->Stop();
		for (const std::string& Line : Emulator->ReadLines())
		{
			View->AddEmulatorLine(Line);
		}
	}
	if (Client == nullptr)
	{
		ShowLogLines();
		return;
	}

	// What the sources and subjects look like while they still run, for the summary.
	const TArray<FLiveLinkSourceInfo> Sources = Client->GetSourceInfos();
	for (const FLiveLinkSubjectKey& Key : Client->GetSubjects(true, false))
	{
		FLiveLinkSubjectStatistics Statistics;
		auto Found = Subjects.find(Key.Source.ToString().GetStdString() + "/" + Key.SubjectName.ToString().GetStdString());
		if (Found != Subjects.end() && Client->GetSubjectStatistics(Key, Statistics))
		{
			Found->second.Dropped = Statistics.FramesDropped;
		}
	}

	// Each source is asked to shut down and let go; the frames accepted until then still reach the observer.
	Client->RemoveAllSources();
	Client->Tick();
	if (Recorder != nullptr)
	{
		Recorder->Flush();
	}
	// Reclaims the network objects that the sources kept alive, which joins their receive threads.
	CollectGarbage();
	ShowLogLines();

	if (bPrintSummary)
	{
		char Line[512];
		std::string Summary;
		std::snprintf(Line, sizeof(Line), "Summary after %.1f s\n", GetSeconds());
		Summary += Line;
		for (const std::string& Key : SubjectOrder)
		{
			const FSubjectTally& Tally = Subjects[Key];
			const double Span = Tally.LastTime - Tally.FirstTime;
			const double MeanRate = Tally.Frames > 1 && Span > 0.0 ? double(Tally.Frames - 1) / Span : 0.0;
			std::snprintf(Line, sizeof(Line), "  Subject %s (source %s): %lld frames, mean rate %.1f Hz, %lld dropped\n",
				Tally.Name.c_str(), Tally.SourceGuid.c_str(), static_cast<long long>(Tally.Frames), MeanRate,
				static_cast<long long>(Tally.Dropped));
			Summary += Line;
		}
		if (SubjectOrder.empty())
		{
			Summary += "  No subject received a frame\n";
		}
		for (const FLiveLinkSourceInfo& Info : Sources)
		{
			std::snprintf(Line, sizeof(Line), "  Source %s %s (%s): %s\n", *Info.SourceType.ToString(), *Info.MachineName.ToString(),
				*Info.SourceGuid.ToString(), Info.bIsValid ? "valid" : "not valid");
			Summary += Line;
		}
		if (Sources.Num() == 0)
		{
			Summary += "  No source\n";
		}
		View->PrintBlock(Summary);
	}
	Client->ClearFrameObserver();
}
