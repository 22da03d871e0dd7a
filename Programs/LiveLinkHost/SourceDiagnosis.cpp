/*
 * Learns from log lines why an endpoint is not working. Observe remembers the latest socket error
 * and attaches it to the next bind or connect failure, so lines must arrive in the order they were
 * logged. GetReason then looks the endpoint up by machine name and returns an empty string when it
 * has nothing to report.
 */
#include "SourceDiagnosis.h"

namespace
{
	/** The endpoint in "Bound to <Side> <Endpoint> <Outcome>.", when Message has that form. */
	bool ReadBoundLine(const std::string& Message, const std::string& Side, const std::string& Outcome,
	                   std::string& OutEndpoint)
	{
		const std::string Prefix = "Bound to " + Side + " ";
		const std::string Suffix = " " + Outcome + ".";
		// The strict size test keeps prefix and suffix from overlapping and the endpoint from
		// being empty. "Bound to Local abc success." has 27 characters, less 15 and 9, which
		// leaves the 3 of "abc".
		if (Message.size() <= Prefix.size() + Suffix.size() || Message.compare(0, Prefix.size(), Prefix) != 0 ||
		    Message.compare(Message.size() - Suffix.size(), Suffix.size(), Suffix) != 0)
		{
			return false;
		}
		OutEndpoint = Message.substr(Prefix.size(), Message.size() - Prefix.size() - Suffix.size());
		return true;
	}
} // namespace

void FSourceDiagnosis::Observe(const FHostLogLine& Line)
{
	if (Line.Category == "LogSockets" && Line.Verbosity == ELogVerbosity::Error)
	{
		LastSocketError = Line.Message;
		return;
	}
	if (Line.Category != "OstrelLiveLink")
	{
		return;
	}
	std::string Endpoint;
	for (const char* const Side : {"Local", "Remote"})
	{
		const bool bTcp = std::string(Side) == "Remote";
		if (ReadBoundLine(Line.Message, Side, "success", Endpoint))
		{
			// Replaces an earlier failure of the same endpoint.
			Endpoints[Endpoint] = FEndpointFacts{bTcp, std::string()};
		}
		else if (ReadBoundLine(Line.Message, Side, "failure", Endpoint))
		{
			const std::string What = bTcp ? "connect failed" : "bind failed";
			Endpoints[Endpoint] = FEndpointFacts{bTcp, LastSocketError.empty() ? What : What + ": " + LastSocketError};
			// Used up, so that one socket error does not explain a second failure.
			LastSocketError.clear();
		}
	}
}

std::string FSourceDiagnosis::GetReason(const std::string& MachineName) const
{
	const auto Found = Endpoints.find(MachineName);
	if (Found == Endpoints.end())
	{
		return std::string();
	}
	if (!Found->second.Failure.empty())
	{
		return Found->second.Failure;
	}
	return Found->second.bTcp ? "not connected" : std::string();
}
