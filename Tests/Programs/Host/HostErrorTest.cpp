// The host's answers to bad input and to a source that cannot start.
#include "ChildProcess.h"
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace
{
	struct FBadCommandLine
	{
		std::vector<std::string> Arguments;
		/** What the message on standard error must contain. */
		std::string Message;
	};
}

TEST(HostErrors, BadInputEndsWithAClearMessageAndStatus2)
{
	const std::string Valid = "127.0.0.1:" + std::to_string(FindFreeUdpPort()) + ", 1, 127.0.0.1:7001";
	const std::string Expected = "expected \"LOCAL, ISUDP, REMOTE\"";
	const FBadCommandLine Cases[] = {
		{{"--source", "127.0.0.1:7002"}, "\"127.0.0.1:7002\" makes no source; " + Expected},
		{{"--source", "127.0.0.1:7002, 1"}, "\"127.0.0.1:7002, 1\" makes no source; " + Expected},
		{{"--source", "localhost:7002, 1, 127.0.0.1:7001"}, "\"localhost:7002, 1, 127.0.0.1:7001\" makes no source"},
		{{"--source", "127.0.0.1, 0, 127.0.0.1:7001"}, "\"127.0.0.1, 0, 127.0.0.1:7001\" makes no source"},
		{{"--source", "127.0.0.1:7002, 0, 127.0.0.1:7001, 9"}, "\"127.0.0.1:7002, 0, 127.0.0.1:7001, 9\" makes no source"},
		// A good source first: the bad one after it still ends the host, which shuts the first one down.
		{{"--source", Valid, "--source", ", ,"}, "\", ,\" makes no source"},
		{{"--bogus"}, "unknown option '--bogus'"},
		{{"--source"}, "option --source needs a value"},
		{{"--seconds", "soon"}, "--seconds needs a positive number of seconds, not 'soon'"},
		{{"--seconds", "-1"}, "--seconds needs a positive number"},
		{{"--target", "idle.glb"}, "--target needs --bone-prefix PREFIX or --bone-map FILE"},
		{{"--bone-prefix", "Avatar_"}, "--bone-prefix needs --target"},
		{{"--target", "a.glb", "--bone-prefix", "A_", "--bone-map", "b.json"}, "cannot be used together"},
		{{"--source", Valid, "--pose-out", "poses.jsonl"}, "--pose-out needs --target"},
		{{"--source", Valid, "--frames-out", "/nonexistent-directory/frames.jsonl"}, "cannot write '/nonexistent-directory/frames.jsonl'"},
		{{"--source", Valid, "--target", "/nonexistent-directory/target.glb", "--bone-prefix", "A_"}, "/nonexistent-directory/target.glb"},
		{{"--source", Valid, "--target", std::string(HOST_TEST_SOURCE_DIR) + "/Tests/Data/idle.glb", "--bone-map",
			 std::string(HOST_TEST_SOURCE_DIR) + "/Tests/Data/idle.glb"},
			"is not JSON"},
	};
	for (const FBadCommandLine& Case : Cases)
	{
		std::string Trace;
		for (const std::string& Argument : Case.Arguments)
		{
			Trace += "[" + Argument + "] ";
		}
		SCOPED_TRACE(Trace);
		FChildProcess Host(LIVELINKHOST_PROGRAM, Case.Arguments);
		EXPECT_EQ(Host.Wait(), 2) << Host.GetOutput();
		EXPECT_NE(Host.GetErrors().find(Case.Message), std::string::npos) << Host.GetErrors();
		EXPECT_EQ(Host.GetErrors().find("Summary"), std::string::npos);
	}
}

TEST(HostErrors, SourceOnATakenPortStaysListedAsNotValidUntilTheEnd)
{
	// Held for the whole run, so that the source cannot bind its local endpoint.
	FBoundSocket Taken(false);
	const std::string Endpoint = "127.0.0.1:" + std::to_string(Taken.GetPort());
	const auto Start = std::chrono::steady_clock::now();
	FChildProcess Host(LIVELINKHOST_PROGRAM, {"--source", Endpoint + ", 1, 127.0.0.1:7001", "--seconds", "1.5"});
	EXPECT_EQ(Host.Wait(), 0) << Host.GetErrors();
	EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::milliseconds(1400)) << "the host runs until --seconds";

	EXPECT_EQ(Host.CountLines("OstrelLiveLink: Error: Bound to Local " + Endpoint + " failure."), 1) << Host.GetOutput();
	// The source says why it is not valid: the socket builder's own line.
	EXPECT_GE(Host.CountLines("; source Velcast Live " + Endpoint + " Running not valid (bind failed: FUdpSocketBuilder: "), 1)
		<< Host.GetOutput();
	EXPECT_EQ(Host.CountLines("  Source #1 Velcast Live " + Endpoint + " ("), 1) << Host.GetOutput();
	EXPECT_EQ(Host.CountLines("): removed at shutdown; it was not valid (bind failed: FUdpSocketBuilder: "), 1) << Host.GetOutput();
	EXPECT_EQ(Host.CountLines("  No subject received a frame"), 1);
}

TEST(HostPanel, CreatesSourcesThroughTheFactoryCallback)
{
	const int Port = FindFreeUdpPort();
	const std::string Local = "127.0.0.1:" + std::to_string(Port);
	// A TCP capture server that only listens: enough for the source to connect.
	FBoundSocket Server(true);
	const std::string Remote = "127.0.0.1:" + std::to_string(Server.GetPort());

	FChildProcess Host(LIVELINKHOST_PROGRAM, {"--panel", "--seconds", "120"});
	// The panel as the factory builds it, with its defaults, and no dump of its widgets.
	EXPECT_TRUE(Host.WaitForText("Panel: Local Address [0.0.0.0:7002]  Is UDP [x]  Remote Address [127.0.0.1:7001]  [Ok]"))
		<< Host.GetOutput() << Host.GetErrors();
	EXPECT_EQ(Host.CountLines("SEditableTextBox"), 0) << Host.GetOutput();
	Host.WriteInput("status\n");
	EXPECT_TRUE(Host.WaitForText("No subjects yet")) << Host.GetOutput();

	// An address that does not parse is put back to the field's default when committed, and the panel says so.
	Host.WriteInput("local not-an-address\n");
	EXPECT_TRUE(Host.WaitForText("'not-an-address' is not a valid ADDRESS:PORT; Local Address is back to its default 0.0.0.0:7002"))
		<< Host.GetOutput();
	EXPECT_TRUE(Host.WaitForText("Panel: Local Address [0.0.0.0:7002]"));
	// Typed but not committed, it makes "Ok" do nothing.
	Host.WriteInput("type local 127.0.0.1\nok\n");
	EXPECT_TRUE(Host.WaitForText("Ok created nothing"));

	Host.WriteInput("local " + Local + "\nok\n");
	EXPECT_TRUE(Host.WaitForText("Created source \"" + Local + ", 1, 127.0.0.1:7001\"")) << Host.GetOutput();
	EXPECT_TRUE(Host.WaitForText("OstrelLiveLink: Log: Bound to Local " + Local + " success."));

	Host.WriteInput("udp\nremote " + Remote + "\nok\n");
	EXPECT_TRUE(Host.WaitForText("Created source \"" + Local + ", 0, " + Remote + "\"")) << Host.GetOutput();
	EXPECT_TRUE(Host.WaitForText("OstrelLiveLink: Log: Bound to Remote " + Remote + " success."));
	Host.WriteInput("status\n");
	EXPECT_TRUE(Host.WaitForText("Source #2 Velcast Live " + Remote + " Running valid")) << Host.GetOutput();

	Host.WriteInput("done\n");
	EXPECT_TRUE(Host.WaitForText("Creation panel closed"));
	// With the panel closed, the per-second status lines show both sources.
	EXPECT_TRUE(Host.WaitForText("; source Velcast Live " + Local + " Running valid; source Velcast Live " + Remote + " Running valid"))
		<< Host.GetOutput();
	Host.Signal(SIGTERM);
	EXPECT_EQ(Host.Wait(), 0) << Host.GetErrors();
	EXPECT_EQ(Host.CountLines("): removed at shutdown"), 2) << Host.GetOutput();
	EXPECT_EQ(Host.CountLines("it was not valid"), 0) << Host.GetOutput();
	EXPECT_EQ(Host.CountLines("OstrelLiveLink: Log: RequestSourceShutdown"), 2);
}
