#pragma once

#include "HostLogDevice.h"

#include <map>
#include <string>

/**
 * Why a source is not valid, as far as the host can tell from the log. The plug-in says "Bound to Local E
 * failure." when a UDP source cannot bind E and "Bound to Remote E failure." when a TCP source cannot connect to E,
 * after the socket builders have logged their own reason; the source's machine name is that same E. A TCP source
 * that connected and is no longer valid has lost its connection. Game thread.
 */
class FSourceDiagnosis
{
public:
	/** Takes in one log line, in the order they were logged. */
	void Observe(const FHostLogLine& Line);

	/**
	 * Why the source of this machine name is not valid: "bind failed: <the builder's line>", "connect failed",
	 * "not connected"; empty when nothing is known.
	 */
	std::string GetReason(const std::string& MachineName) const;

private:
	struct FEndpointFacts
	{
		bool bTcp = false;
		std::string Failure;
	};

	std::map<std::string, FEndpointFacts> Endpoints;
	/** The socket layer's latest error line, until a source failure claims it. */
	std::string LastSocketError;
};
