#include "LiveLinkHost.h"

#include "ChildProcess.h"
#include "CreationPanelSession.h"
#include "FrameRecorder.h"
#include "FreeUdpPort.h"
#include "HAL/PlatformTime.h"
#include "HostLogDevice.h"
#include "HostView.h"
#include "LiveLinkClient.h"
#include "LiveLinkClientReference.h"
#include "Modules/ModuleManager.h"
#include "OstrelPluginAccess.h"
#include "OutputFile.h"
#include "RetargetPreview.h"
#include "TerminalText.h"
#include "UObject/UObjectGlobals.h"
#include "WebView.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace
{
	/** The game thread's step: the client is ticked, and frames recorded and retargeted, about this often. */
	constexpr int TickMilliseconds = 10;
	/** Garbage is collected about this often, as the engine does; the plug-in's objects must survive it. */
	constexpr double GarbageCollectionInterval = 10.0;

	const char* const ExpectedForm = "\"LOCAL, ISUDP, REMOTE\", for example \"0.0.0.0:7002, 1, 127.0.0.1:7001\"";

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
	// The web view shows the retarget preview and the client's state.
	Web.reset();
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
	if (LogDevice == nullptr || View == nullptr)
	{
		return;
	}
	const std::vector<FHostLogLine> Lines = LogDevice->TakeLines();
	for (const FHostLogLine& Line : Lines)
	{
		Diagnosis.Observe(Line);
		if (LogFile != nullptr)
		{
			// The file keeps every line as it was logged, unescaped and uncollapsed.
			LogFile->Append(Line.Format() + "\n");
		}
	}
	if (Web != nullptr)
	{
		Web->AddLogLines(Lines);
	}
	View->AddLogLines(Lines);
}

std::vector<FOutputFile*> FLiveLinkHost::GetOutputFiles() const
{
	std::vector<FOutputFile*> Files;
	if (Recorder != nullptr)
	{
		Files.push_back(&Recorder->GetFile());
	}
	if (Retarget != nullptr && Retarget->GetPoseFile().IsOpen())
	{
		Files.push_back(&Retarget->GetPoseFile());
	}
	if (LogFile != nullptr)
	{
		Files.push_back(LogFile.get());
	}
	return Files;
}

bool FLiveLinkHost::CheckOutputFiles()
{
	bool bAllWell = true;
	for (FOutputFile* File : GetOutputFiles())
	{
		if (File->HasFailed())
		{
			bAllWell = false;
			if (!bOutputFailureReported)
			{
				Fail(File->GetError());
			}
		}
	}
	bOutputFailureReported = bOutputFailureReported || !bAllWell;
	return bAllWell;
}

bool FLiveLinkHost::CloseOutputFiles()
{
	for (FOutputFile* File : GetOutputFiles())
	{
		File->Close();
	}
	return CheckOutputFiles();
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
	int ExitCode = ExitSuccess;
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
		// A recording that cannot be written ends the run at once: it must never read as a success.
		if (!CheckOutputFiles())
		{
			ExitCode = ExitFailure;
			break;
		}
		if (Now >= NextGarbageCollection)
		{
			CollectGarbage();
			NextGarbageCollection = Now + GarbageCollectionInterval;
		}
	}

	Shutdown(true);
	return CloseOutputFiles() ? ExitCode : ExitFailure;
}

int FLiveLinkHost::Setup()
{
	// Everything the command line names is checked before anything starts.
	std::string Error;
	if (!Options.LogOutPath.empty())
	{
		LogFile = std::make_unique<FOutputFile>();
		if (!LogFile->Open(Options.LogOutPath, Error))
		{
			LogFile.reset();
			Fail(Error);
			return ExitBadInput;
		}
	}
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

	int ExitCode = StartWebView();
	if (ExitCode != ExitSuccess)
	{
		return ExitCode;
	}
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
		ShowPanelPrompt();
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
	if (Web != nullptr)
	{
		Web->SetRetargetPreview(Retarget.get());
	}
	View->AddMessage("Retargeting onto " + Target.GetStdString() + " (" + FTerminalText::CountOf(Retarget->GetSkeleton().GetNum(), "bone")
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

bool FLiveLinkHost::CreateSourceFromWeb(const std::string& ConnectionString, std::string& OutMessage)
{
	FLiveLinkSourceHandle Handle;
	FString Error;
	if (!FOstrelPluginAccess::CallCreateSource(FString(ConnectionString), Handle, Error))
	{
		OutMessage = Error.GetStdString();
		return false;
	}
	ShowLogLines();
	if (!Handle.SourcePointer.IsValid())
	{
		OutMessage = "the connection string \"" + ConnectionString + "\" makes no source; expected " + ExpectedForm;
		return false;
	}
	OutMessage = "Created source \"" + ConnectionString + "\" through the Blueprint node CreateSource";
	View->AddMessage(OutMessage + " (web view)");
	return true;
}

int FLiveLinkHost::StartWebView()
{
	if (!Options.bWeb)
	{
		return ExitSuccess;
	}
	Web = std::make_unique<FWebView>(*Client,
		[this](const std::string& ConnectionString, std::string& OutMessage) { return CreateSourceFromWeb(ConnectionString, OutMessage); });
	std::string Error;
	if (!Web->Start(Options.WebAddress, Options.WebPort, SourceDir(), Error))
	{
		Web.reset();
		Fail("the web view cannot start: " + Error);
		return ExitBadInput;
	}
	View->SetTitle("Web view: " + Web->GetUrl());
	View->AddMessage("Web view at " + Web->GetUrl());
	return ExitSuccess;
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
			{"--udp", Endpoint, "--bvh", Take, "--avatar", "Performer1", "--bvh", Take, "--avatar", "Performer2", "--loop", "--scale", "5.6",
				"--displacement"},
			Error, EChildErrors::MergedWithOutput))
	{
		Fail("the demo cannot start the emulator: " + Error);
		return ExitFailure;
	}
	View->SetTitle((Web != nullptr ? "Web view: " + Web->GetUrl() + "\n" : std::string())
		+ "Demo: VelcastEmulator streams 01_01.bvh for Performer1 and Performer2 to " + Endpoint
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
	ShowPanelPrompt();
}

void FLiveLinkHost::ShowPanelPrompt()
{
	// Only a person at a terminal needs a prompt; a script reading the output would find it in its lines.
	if (bPanelOpen && isatty(STDIN_FILENO) != 0)
	{
		View->PrintBlock(FCreationPanelSession::GetPrompt());
	}
}

void FLiveLinkHost::Tick(double DeltaTime)
{
	Client->Tick();
	if (Retarget != nullptr)
	{
		const double Seconds = GetSeconds();
		for (FSubjectFacts& Subject : Statistics.GetSubjects())
		{
			if (Subject.Frames != Subject.RetargetedFrames
				&& Retarget->EvaluateSubject(*Client, Subject.Key.SubjectName, float(DeltaTime), Seconds))
			{
				Subject.RetargetedFrames = Subject.Frames;
			}
		}
		Retarget->Flush();
	}
	if (Web != nullptr)
	{
		Web->Tick(FPlatformTime::Seconds());
	}
	// After the poses: once a frame is in the file, the pose evaluated from it is in the pose file too.
	if (Recorder != nullptr)
	{
		Recorder->Flush();
	}
	ShowLogLines();
	if (LogFile != nullptr)
	{
		LogFile->Flush();
	}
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
	Statistics.Update(*Client, &Diagnosis, GetSeconds());
	View->Update(*Client, Statistics, GetSeconds(), FPlatformTime::Seconds());
}

void FLiveLinkHost::OnFrameAccepted(const FLiveLinkAcceptedFrame& Frame)
{
	const double Seconds = Frame.AcceptedTime - StartTime;
	Statistics.OnFrameAccepted(Frame, Seconds);
	if (Web != nullptr)
	{
		Web->OnFrameAccepted(Frame);
	}
	if (Recorder != nullptr)
	{
		Recorder->Write(Frame, Seconds);
	}
}

void FLiveLinkHost::PrintStatus()
{
	Statistics.Update(*Client, &Diagnosis, GetSeconds());
	for (const FSourceFacts& Source : Statistics.GetSources())
	{
		const std::string Validity = Source.bShuttingDown ? "shutting down"
			: Source.bValid                               ? "valid"
			: Source.Reason.empty()                       ? "not valid"
														  : "not valid (" + Source.Reason + ")";
		View->AddMessage("Source #" + std::to_string(Source.Number) + " " + Source.Type + " " + Source.MachineName + " " + Source.Status + " "
			+ Validity);
	}
	if (Statistics.GetSources().empty())
	{
		View->AddMessage("No sources yet");
	}
	for (const FSubjectFacts& Subject : Statistics.GetSubjects())
	{
		View->AddMessage("Subject " + Subject.Name + " (source #" + std::to_string(Subject.SourceNumber) + " " + Subject.SourceMachineName
			+ "): " + FTerminalText::CountOf(Subject.Frames, "frame") + (Subject.bStalled ? ", stalled" : ""));
	}
	if (Statistics.GetSubjects().empty())
	{
		View->AddMessage("No subjects yet");
	}
}

std::string FLiveLinkHost::FormatSummary(const std::vector<FSourceFacts>& Sources) const
{
	char Line[128];
	std::snprintf(Line, sizeof(Line), "Summary after %.1f s\n", GetSeconds());
	std::string Summary = Line;
	for (const FSubjectFacts& Subject : Statistics.GetSubjects())
	{
		const double MeanRate = Subject.GetMeanRate();
		std::snprintf(Line, sizeof(Line), "%.1f Hz", MeanRate);
		Summary += "  Subject " + FTerminalText::Escape(Subject.Name) + " (source #" + std::to_string(Subject.SourceNumber) + " "
			+ FTerminalText::Escape(Subject.SourceMachineName) + ", " + Subject.SourceGuid + "): " + FTerminalText::CountOf(Subject.Frames, "frame")
			+ ", mean rate " + (MeanRate < 0.0 ? std::string("\xE2\x80\x93") : std::string(Line)) + ", "
			+ std::to_string(Subject.Dropped) + " dropped, " + std::to_string(Subject.NonFiniteFrames) + " with non-finite values\n";
	}
	if (Statistics.GetSubjects().empty())
	{
		Summary += "  No subject received a frame\n";
	}
	// Every source has been removed by now: none is still valid, but how it stood before tells how the run went.
	for (const FSourceFacts& Source : Sources)
	{
		Summary += "  Source #" + std::to_string(Source.Number) + " " + FTerminalText::Escape(Source.Type) + " "
			+ FTerminalText::Escape(Source.MachineName) + " (" + Source.Guid.ToString().GetStdString() + "): removed at shutdown"
			+ (Source.bValid ? std::string()
							 : "; it was not valid" + (Source.Reason.empty() ? std::string() : " (" + FTerminalText::Escape(Source.Reason) + ")"))
			+ "\n";
	}
	if (Sources.empty())
	{
		Summary += "  No source\n";
	}
	return Summary;
}

void FLiveLinkHost::Shutdown(bool bPrintSummary)
{
	View->StopRedrawing();
	if (Web != nullptr)
	{
		Web->Stop();
	}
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
	Statistics.Update(*Client, &Diagnosis, GetSeconds());
	const std::vector<FSourceFacts> Sources = Statistics.GetSources();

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
		View->PrintBlock(FormatSummary(Sources));
	}
	Client->ClearFrameObserver();
}
