#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

/** A message for the open pages. The payload is shared and never changed once published. */
struct FWebMessage
{
	/** Each page keeps only the latest message of a key that it has not yet been sent. */
	std::string Key;
	/** Null forgets the key: pages that have not been sent its last message are not sent it any more. */
	std::shared_ptr<const std::string> Payload;
	bool bBinary = false;
};

/** A state-changing request from a page, for the game thread to carry out. */
struct FWebRequest
{
	/** The request's path, e.g. "/api/sources". */
	std::string Target;
	std::string Body;
	/** Answers the page with an HTTP status and a JSON body. Call it once, from any thread. */
	std::function<void(int Status, const std::string& JsonBody)> Respond;
};

/**
 * The web view's HTTP and WebSocket endpoint, on one thread of its own. It serves a fixed set of files (the page and
 * three.js), streams published messages to every page over a WebSocket at "/ws", and hands POST requests to
 * "/api/..." to the game thread. Only requests meant for this endpoint are served: the Host header must name it
 * (its address or "localhost", never another name, against DNS rebinding), and WebSocket handshakes and POST
 * requests must come from its own page (Origin "http://" plus that host). A page that reads slowly or not at all
 * holds at most one message per key, so neither the host's memory nor the game thread waits for it.
 */
class FWebServer
{
public:
	struct FSettings
	{
		/** An IPv4 address to listen on; loopback unless the user asks for another. */
		std::string Address = "127.0.0.1";
		/** 0: the system picks a free port (GetPort tells which). */
		int Port = 0;
		/** Served at "/" + name, index.html also at "/": every regular file of this folder. */
		std::string PageDirectory;
		/** The three.js package folder; its build/three.module.js and build/three.core.js are served under "/three/". */
		std::string ThreeDirectory;
	};

	FWebServer();
	/** Stops the server. */
	~FWebServer();

	FWebServer(const FWebServer&) = delete;
	FWebServer& operator=(const FWebServer&) = delete;

	/** Reads the files, binds and listens, then starts serving. False with the reason in OutError; nothing runs then. */
	bool Start(const FSettings& Settings, std::string& OutError);

	/** The port listened on, once started. */
	int GetPort() const;

	/** Hands messages to every open page (and to pages opened later), in order. Any thread; never blocks on a page. */
	void Publish(std::vector<FWebMessage> Messages);

	/** The requests that came since the last call, oldest first. Any thread. */
	std::vector<FWebRequest> TakeRequests();

	/** The number of open WebSocket channels. Any thread. */
	int GetChannelCount() const;

	/** Closes every connection and joins the server's thread. */
	void Stop();

private:
	struct FImpl;
	std::unique_ptr<FImpl> Impl;
};
