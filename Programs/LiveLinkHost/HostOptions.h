#pragma once

#include <string>
#include <vector>

/** Everything the host's command line sets. */
struct FHostOptions
{
	/** Connection strings "LOCAL, ISUDP, REMOTE", each made into a source through the Blueprint node, in order. */
	std::vector<std::string> ConnectionStrings;
	/** Open the creation panel on the terminal. */
	bool bPanel = false;
	/** Run this many seconds, then shut down with a summary; 0: until Ctrl-C. */
	double Seconds = 0.0;
	/** JSON Lines file receiving every accepted frame; empty for none. */
	std::string FramesOutPath;
	/** glTF skeleton (.glb or .gltf) to retarget every subject onto; empty for none. */
	std::string TargetPath;
	/** With TargetPath: a Blueprint override of GetBonePrefix answering this prefix. */
	std::string BonePrefix;
	bool bHasBonePrefix = false;
	/** With TargetPath: a Blueprint override of GetRemappedBoneName reading this JSON object (stream name: mesh name). */
	std::string BoneMapPath;
	/** JSON Lines file receiving every evaluated target pose; empty for none. */
	std::string PoseOutPath;
	/** Text file receiving every log line as it was logged; empty for none. */
	std::string LogOutPath;
	/** The web view's address and port (port 0: the system picks one); bWeb turns it on. The demo turns it on by default. */
	bool bWeb = false;
	std::string WebAddress = "127.0.0.1";
	int WebPort = 8080;
	bool bHelp = false;

	/**
	 * Reads the arguments after the program name, through the one table of options that also writes --help.
	 * Returns false with a message in OutError for an unknown option, a missing or malformed value, or options that
	 * do not go together.
	 */
	bool Parse(const std::vector<std::string>& Arguments, std::string& OutError);

	/** True when no source is asked for, neither on the command line nor through the panel: the demo runs. */
	bool IsDemo() const { return ConnectionStrings.empty() && !bPanel; }

	/** The text --help prints. */
	static std::string GetHelpText();

	/** Every option name the parser accepts, as --help lists them. */
	static std::vector<std::string> GetOptionNames();

private:
	/** Checks that the options read together go together. */
	bool Validate(std::string& OutError) const;
};
