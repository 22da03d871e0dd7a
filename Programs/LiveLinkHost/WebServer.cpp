/*
 * Serves the page's files over HTTP, pushes keyed messages to open pages over WebSocket and queues
 * POST requests for the game thread. One thread runs Io and with it the acceptor, sessions and
 * channels; other threads hand work over by posting to Io, apart from the locked request queue and
 * the atomic channel count. A connection begins as an FHttpSession and, on an accepted upgrade,
 * passes its socket to an FChannel; both live through the shared pointers in their handlers.
 * Publish leads to Deliver, which records messages in Latest for later pages and offers them to
 * the open channels.
 */
#include "WebServer.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace
{
	/** Requests carry a connection string or a source's GUID: nothing bigger is needed. */
	constexpr uint64_t MaxRequestBody = 4096;
	constexpr uint32_t MaxRequestHeader = 8192;
	/** Pages send nothing but control frames; anything bigger closes the channel. */
	constexpr size_t MaxIncomingMessage = 1024;
	constexpr std::chrono::seconds HttpTimeout(30);

	struct FStaticFile
	{
		std::shared_ptr<const std::string> Content;
		std::string ContentType;
	};

	// Responses forbid the browser to guess types, so a script or style sheet whose extension is
	// not listed here would not be used. A new kind of page file needs its own entry.
	std::string GetContentType(const std::string& Name)
	{
		const size_t Dot = Name.rfind('.');
		const std::string Extension = Dot == std::string::npos ? std::string() : Name.substr(Dot);
		if (Extension == ".html")
		{
			return "text/html; charset=utf-8";
		}
		if (Extension == ".js" || Extension == ".mjs")
		{
			return "text/javascript; charset=utf-8";
		}
		if (Extension == ".css")
		{
			return "text/css; charset=utf-8";
		}
		if (Extension == ".svg")
		{
			return "image/svg+xml";
		}
		if (Extension == ".png")
		{
			return "image/png";
		}
		return "application/octet-stream";
	}

	bool ReadFile(const std::string& Path, std::string& OutContent)
	{
		std::ifstream File(Path, std::ios::binary);
		if (!File)
		{
			return false;
		}
		std::ostringstream Text;
		Text << File.rdbuf();
		OutContent = Text.str();
		return true;
	}

	bool IsIpv4Literal(const std::string& Text)
	{
		boost::system::error_code Error;
		net::ip::make_address_v4(Text, Error);
		return !Error;
	}
}

struct FWebServer::FImpl
{
	class FChannel;
	class FHttpSession;

	// Deliver numbers messages in publishing order. A newer message of the same key brings its
	// own, higher number, so it queues behind older messages of other keys.
	struct FPending
	{
		FWebMessage Message;
		uint64_t Sequence = 0;
	};

	// Everything below is used on the server's thread only, except where said otherwise.
	std::map<std::string, FStaticFile> Files;
	std::string Address;
	int Port = 0;
	/** The latest message of every key, for pages that open later. */
	std::map<std::string, FPending> Latest;
	uint64_t NextSequence = 1;
	// Weak, because a channel is kept alive by its own pending operations; Deliver drops the
	// entries that have ended.
	std::vector<std::weak_ptr<FChannel>> Channels;
	/** Any thread. */
	std::atomic<int> ChannelCount{0};
	// Guards Requests, which the server's thread fills and TakeRequests empties.
	std::mutex RequestMutex;
	std::vector<FWebRequest> Requests;

	// Declared last: destroying the context destroys the handlers it still holds, which may refer to the members
	// above.
	net::io_context Io{1};
	std::optional<tcp::acceptor> Acceptor;
	std::thread Thread;

	bool IsOwnHost(const std::string& Host) const;
	bool IsOwnOrigin(const std::string& Origin, const std::string& Host) const;
	void Accept();
	void OpenChannel(const std::shared_ptr<FChannel>& Channel);
	void Deliver(const std::vector<FWebMessage>& Messages);
};

/** One WebSocket channel to a page: it sends the pending messages one at a time, oldest first, latest per key. */
class FWebServer::FImpl::FChannel : public std::enable_shared_from_this<FChannel>
{
public:
	FChannel(tcp::socket&& Socket, FImpl& InServer) : Stream(std::move(Socket)), Server(InServer) {}

	~FChannel()
	{
		// Applies to a channel destroyed while still open, as when the context goes down with its
		// handlers. Close clears bOpen, so no channel is subtracted twice.
		if (bOpen)
		{
			--Server.ChannelCount;
		}
	}

	void Accept(http::request<http::string_body>&& InRequest)
	{
		Request = std::move(InRequest);
		// These settings ping a quiet page and drop it when it does not answer. They take the
		// place of the HTTP deadline, which does not come along with the socket.
		Stream.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
		Stream.read_message_max(MaxIncomingMessage);
		Stream.async_accept(Request,
			[Self = shared_from_this()](beast::error_code Error)
			{
				if (!Error)
				{
					// Must be set before OpenChannel, whose Pump sends nothing while the channel
					// is not open.
					Self->bOpen = true;
					++Self->Server.ChannelCount;
					Self->Server.OpenChannel(Self);
					Self->Read();
				}
			});
	}

	bool IsOpen() const { return bOpen; }

	// Only queues; Pump sends. A waiting message of the same key is replaced, so a slow page skips
	// stale states: three updates during one write leave just the last. A null payload withdraws
	// what is waiting, and the page is sent nothing about it.
	void Offer(const FPending& Message)
	{
		if (Message.Message.Payload == nullptr)
		{
			Pending.erase(Message.Message.Key);
		}
		else
		{
			Pending[Message.Message.Key] = Message;
		}
	}

	// A WebSocket stream allows one write at a time, which bWriting ensures; each finished write
	// calls Pump again until nothing is pending. Callers may therefore call it at any moment on
	// the server's thread.
	void Pump()
	{
		if (!bOpen || bWriting || Pending.empty())
		{
			return;
		}
		// The map is ordered by key, not by age, so the lowest Sequence has to be searched for:
		// "b" with 5 goes before "a" with 9.
		auto Oldest = Pending.begin();
		for (auto Entry = Pending.begin(); Entry != Pending.end(); ++Entry)
		{
			if (Entry->second.Sequence < Oldest->second.Sequence)
			{
				Oldest = Entry;
			}
		}
		// Holds the payload until the write ends, since the entry is erased now and Latest may get
		// a newer one meanwhile.
		Writing = Oldest->second.Message.Payload;
		Stream.binary(Oldest->second.Message.bBinary);
		Pending.erase(Oldest);
		bWriting = true;
		Stream.async_write(net::buffer(*Writing),
			[Self = shared_from_this()](beast::error_code Error, size_t)
			{
				Self->bWriting = false;
				Self->Writing.reset();
				if (Error)
				{
					Self->Close();
					return;
				}
				Self->Pump();
			});
	}

private:
	// A read is kept pending although the content is discarded: Beast handles pings, pongs and
	// close frames inside it, and its error is how a page that left is noticed.
	void Read()
	{
		Stream.async_read(Incoming,
			[Self = shared_from_this()](beast::error_code Error, size_t)
			{
				if (Error)
				{
					Self->Close();
					return;
				}
				// Without this the buffer would grow with every message.
				Self->Incoming.consume(Self->Incoming.size());
				Self->Read();
			});
	}

	// Can run twice, for the failed read and for the failed write; bOpen makes the count drop only
	// once.
	void Close()
	{
		if (bOpen)
		{
			bOpen = false;
			--Server.ChannelCount;
		}
		Pending.clear();
		// Cancels the other pending operation, so that the channel is released once both have ended.
		beast::error_code Ignored;
		beast::get_lowest_layer(Stream).socket().close(Ignored);
	}

	websocket::stream<beast::tcp_stream> Stream;
	FImpl& Server;
	http::request<http::string_body> Request;
	beast::flat_buffer Incoming;
	std::map<std::string, FPending> Pending;
	std::shared_ptr<const std::string> Writing;
	bool bOpen = false;
	bool bWriting = false;
};

/** One HTTP connection: serves files, hands API requests to the game thread, or turns into a channel. */
class FWebServer::FImpl::FHttpSession : public std::enable_shared_from_this<FHttpSession>
{
public:
	FHttpSession(tcp::socket&& Socket, FImpl& InServer) : Stream(std::move(Socket)), Server(InServer) {}

	void Read()
	{
		// A Beast parser takes a single message, so each request gets a new one. Buffer stays, as
		// it may already hold the start of the next request.
		Parser.emplace();
		Parser->body_limit(MaxRequestBody);
		Parser->header_limit(MaxRequestHeader);
		// Set again for each request, so a kept-alive connection that stays silent ends after
		// HttpTimeout.
		Stream.expires_after(HttpTimeout);
		http::async_read(Stream, Buffer, *Parser,
			[Self = shared_from_this()](beast::error_code Error, size_t) { Self->OnRead(Error); });
	}

private:
	void OnRead(beast::error_code Error)
	{
		// A page that hung up, a passed deadline and an exceeded size limit all end here, without
		// an answer. No further operation is started, which releases the session.
		if (Error)
		{
			beast::error_code Ignored;
			Stream.socket().shutdown(tcp::socket::shutdown_both, Ignored);
			return;
		}
		http::request<http::string_body> Request = Parser->release();
		const std::string Host(Request[http::field::host]);
		const std::string Origin(Request[http::field::origin]);
		// Comes before everything else: a page from elsewhere that reaches this address under its
		// own host name carries that name in Host. IsOwnOrigin also relies on it, since it
		// compares the origin with this very Host.
		if (!Server.IsOwnHost(Host))
		{
			Send(Request, http::status::misdirected_request, "text/plain; charset=utf-8", "This endpoint serves only its own address.\n");
			return;
		}
		if (websocket::is_upgrade(Request))
		{
			// Browsers let a page of any origin open a WebSocket, so the origin has to be checked
			// here.
			if (Request.target() != "/ws" || !Server.IsOwnOrigin(Origin, Host))
			{
				Send(Request, http::status::forbidden, "text/plain; charset=utf-8", "Only this endpoint's own page may open the channel.\n");
				return;
			}
			// The deadline is lifted and the socket moved out; this session starts nothing more
			// and ends, while the channel keeps itself alive.
			Stream.expires_never();
			std::make_shared<FChannel>(Stream.release_socket(), Server)->Accept(std::move(Request));
			return;
		}
		if (Request.method() == http::verb::post)
		{
			HandlePost(Request, Origin, Host);
			return;
		}
		if (Request.method() != http::verb::get && Request.method() != http::verb::head)
		{
			Send(Request, http::status::method_not_allowed, "text/plain; charset=utf-8", "Method not allowed.\n");
			return;
		}
		std::string Path(Request.target());
		// "/app.js?v=2" looks up "/app.js". The lookup is by exact key among the files Start
		// loaded, so a request path never touches the disk.
		Path = Path.substr(0, Path.find('?'));
		const auto Found = Server.Files.find(Path == "/" ? "/index.html" : Path);
		if (Found == Server.Files.end())
		{
			Send(Request, http::status::not_found, "text/plain; charset=utf-8", "Not found.\n");
			return;
		}
		Send(Request, http::status::ok, Found->second.ContentType, *Found->second.Content);
	}

	// Queues any target without judging it; that is left to whoever takes the request. The
	// connection reads nothing further until the answer is written, so answers keep the order of
	// the requests.
	void HandlePost(const http::request<http::string_body>& Request, const std::string& Origin, const std::string& Host)
	{
		if (!Server.IsOwnOrigin(Origin, Host))
		{
			Send(Request, http::status::forbidden, "application/json", "{\"error\": \"Only this endpoint's own page may change the host.\"}");
			return;
		}
		FWebRequest WebRequest;
		WebRequest.Target = std::string(Request.target());
		WebRequest.Body = Request.body();
		const unsigned Version = Request.version();
		const bool bKeepAlive = Request.keep_alive();
		net::io_context& Io = Server.Io;
		// Runs on the caller's thread and posts the write back, because Stream belongs to the
		// server's thread. It captures Self, so the connection stays open until the request is
		// answered or dropped. Call it at most once, as each call starts a write, and not after
		// the server is destroyed, as it refers to Io.
		WebRequest.Respond = [Self = shared_from_this(), &Io, Version, bKeepAlive](int Status, const std::string& JsonBody)
		{
			net::post(Io,
				[Self, Version, bKeepAlive, Status, JsonBody]()
				{
					Self->Write(Version, bKeepAlive, false, http::status(Status), "application/json", JsonBody);
				});
		};
		std::lock_guard<std::mutex> Lock(Server.RequestMutex);
		Server.Requests.push_back(std::move(WebRequest));
	}

	void Send(const http::request<http::string_body>& Request, http::status Status, const std::string& ContentType,
		const std::string& Body)
	{
		Write(Request.version(), Request.keep_alive(), Request.method() == http::verb::head, Status, ContentType, Body);
	}

	void Write(unsigned Version, bool bKeepAlive, bool bHeadOnly, http::status Status, const std::string& ContentType,
		const std::string& Body)
	{
		// Shared with the completion handler, because async_write only refers to the response and
		// it must outlive this call.
		auto Response = std::make_shared<http::response<http::string_body>>(Status, Version);
		Response->set(http::field::server, "LiveLinkHost");
		Response->set(http::field::content_type, ContentType);
		Response->set(http::field::cache_control, "no-store");
		Response->set("X-Content-Type-Options", "nosniff");
		// The page can load nothing from other hosts and use no inline scripts or styles; one that
		// needs them needs a change here.
		Response->set("Content-Security-Policy",
			"default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
			"frame-ancestors 'none'");
		Response->keep_alive(bKeepAlive);
		if (!bHeadOnly)
		{
			Response->body() = Body;
		}
		Response->prepare_payload();
		// prepare_payload has just set the length of an empty body; a HEAD answer must state the
		// length a GET would have.
		if (bHeadOnly)
		{
			Response->content_length(Body.size());
		}
		http::async_write(Stream, *Response,
			[Self = shared_from_this(), Response](beast::error_code Error, size_t)
			{
				if (Error || !Response->keep_alive())
				{
					beast::error_code Ignored;
					Self->Stream.socket().shutdown(tcp::socket::shutdown_send, Ignored);
					return;
				}
				Self->Read();
			});
	}

	beast::tcp_stream Stream;
	FImpl& Server;
	beast::flat_buffer Buffer;
	std::optional<http::request_parser<http::string_body>> Parser;
};

bool FWebServer::FImpl::IsOwnHost(const std::string& Host) const
{
	const size_t Colon = Host.rfind(':');
	if (Colon == std::string::npos || Host.substr(Colon + 1) != std::to_string(Port))
	{
		return false;
	}
	const std::string Name = Host.substr(0, Colon);
	// Cannot throw: Start has already parsed this address.
	const bool bLoopback = net::ip::make_address_v4(Address).is_loopback();
	if (Address == "0.0.0.0")
	{
		// Listening everywhere: the machine's addresses are not known here, but a name other than localhost can only
		// be a name that some DNS server points here, which a page from elsewhere could have set up.
		return Name == "localhost" || IsIpv4Literal(Name);
	}
	return Name == Address || (bLoopback && Name == "localhost");
}

// Browsers send Origin with POST requests and WebSocket handshakes. A program that sends none is
// refused as well.
bool FWebServer::FImpl::IsOwnOrigin(const std::string& Origin, const std::string& Host) const
{
	return !Origin.empty() && Origin == "http://" + Host;
}

// Keeps one accept pending: each completion starts the next, even after a failed connection, until
// the acceptor is closed.
void FWebServer::FImpl::Accept()
{
	Acceptor->async_accept(
		[this](beast::error_code Error, tcp::socket Socket)
		{
			if (Error == net::error::operation_aborted || !Acceptor->is_open())
			{
				return;
			}
			if (!Error)
			{
				std::make_shared<FHttpSession>(std::move(Socket), *this)->Read();
			}
			Accept();
		});
}

// Brings a new page up to date with the latest message of every key, in publishing order since the
// sequence numbers are kept. Deliver runs on the same thread, so no message can slip in between
// the copy and the registration.
void FWebServer::FImpl::OpenChannel(const std::shared_ptr<FChannel>& Channel)
{
	for (const auto& Entry : Latest)
	{
		Channel->Offer(Entry.second);
	}
	Channels.push_back(Channel);
	Channel->Pump();
}

void FWebServer::FImpl::Deliver(const std::vector<FWebMessage>& Messages)
{
	std::vector<FPending> Batch;
	Batch.reserve(Messages.size());
	for (const FWebMessage& Message : Messages)
	{
		FPending Pending{Message, NextSequence++};
		if (Message.Payload == nullptr)
		{
			Latest.erase(Message.Key);
		}
		else
		{
			Latest[Message.Key] = Pending;
		}
		Batch.push_back(std::move(Pending));
	}
	// Closes the gaps in place: Kept never passes Index, so only entries already visited are
	// overwritten. Of three channels with the second gone, the third moves to slot 1 and the size
	// becomes 2.
	size_t Kept = 0;
	for (size_t Index = 0; Index < Channels.size(); ++Index)
	{
		const std::shared_ptr<FChannel> Channel = Channels[Index].lock();
		if (Channel == nullptr || !Channel->IsOpen())
		{
			continue;
		}
		for (const FPending& Message : Batch)
		{
			Channel->Offer(Message);
		}
		// Pumped after the whole batch, so several messages of one key within it shrink to the
		// last.
		Channel->Pump();
		Channels[Kept++] = Channel;
	}
	Channels.resize(Kept);
}

FWebServer::FWebServer() : Impl(std::make_unique<FImpl>())
{
}

FWebServer::~FWebServer()
{
	Stop();
}

// Loads every file and opens the port before the thread starts, so a failure leaves no thread
// behind. Files are not read again: a changed page shows only after a new start.
bool FWebServer::Start(const FSettings& Settings, std::string& OutError)
{
	DIR* Directory = opendir(Settings.PageDirectory.c_str());
	if (Directory == nullptr)
	{
		OutError = "the web page's folder " + Settings.PageDirectory + " cannot be read";
		return false;
	}
	while (const dirent* Entry = readdir(Directory))
	{
		const std::string Name = Entry->d_name;
		struct stat Status;
		const std::string Path = Settings.PageDirectory + "/" + Name;
		std::string Content;
		// Hidden files, subfolders and unreadable files are passed over silently; only index.html
		// is demanded below.
		if (Name[0] != '.' && stat(Path.c_str(), &Status) == 0 && S_ISREG(Status.st_mode) && ReadFile(Path, Content))
		{
			Impl->Files["/" + Name] = FStaticFile{std::make_shared<const std::string>(std::move(Content)), GetContentType(Name)};
		}
	}
	closedir(Directory);
	for (const char* Name : {"three.module.js", "three.core.js"})
	{
		std::string Content;
		if (!ReadFile(Settings.ThreeDirectory + "/build/" + Name, Content))
		{
			OutError = "three.js is not installed (" + Settings.ThreeDirectory + "/build/" + Name
				+ " is missing): run 'npm ci' in the repository's root folder, as ./run.sh does";
			return false;
		}
		// The "/three/" prefix cannot clash with page files, whose keys hold no second slash.
		Impl->Files[std::string("/three/") + Name] = FStaticFile{std::make_shared<const std::string>(std::move(Content)), GetContentType(Name)};
	}
	if (Impl->Files.count("/index.html") == 0)
	{
		OutError = "the web page's folder " + Settings.PageDirectory + " has no index.html";
		return false;
	}

	boost::system::error_code Error;
	const net::ip::address_v4 Address = net::ip::make_address_v4(Settings.Address, Error);
	if (Error)
	{
		OutError = "'" + Settings.Address + "' is not an IPv4 address";
		return false;
	}
	const std::string Where = Settings.Address + ":" + std::to_string(Settings.Port);
	tcp::acceptor& Acceptor = Impl->Acceptor.emplace(Impl->Io);
	const tcp::endpoint Endpoint(Address, static_cast<unsigned short>(Settings.Port));
	// The chain stops at the first failure, so Error describes that step. The reuse option must
	// precede bind; it lets a restarted host take the port while old connections linger.
	if (Acceptor.open(Endpoint.protocol(), Error) || Acceptor.set_option(net::socket_base::reuse_address(true), Error)
		|| Acceptor.bind(Endpoint, Error) || Acceptor.listen(net::socket_base::max_listen_connections, Error))
	{
		OutError = "cannot listen on " + Where + ": " + Error.message();
		if (Error == net::error::address_in_use)
		{
			OutError += " (another program uses port " + std::to_string(Settings.Port)
				+ "; choose another with --web " + Settings.Address + ":PORT, or port 0 to let the system pick one)";
		}
		Impl->Acceptor.reset();
		return false;
	}
	Impl->Address = Settings.Address;
	// Asked from the socket, because port 0 lets the system choose. IsOwnHost reads it without a
	// lock, so it must be set before the thread starts.
	Impl->Port = Acceptor.local_endpoint().port();
	// Must precede run, which returns at once when there is no work; the pending accept keeps it
	// going.
	Impl->Accept();
	Impl->Thread = std::thread([this]() { Impl->Io.run(); });
	return true;
}

int FWebServer::GetPort() const
{
	return Impl->Port;
}

void FWebServer::Publish(std::vector<FWebMessage> Messages)
{
	// Without a running thread the messages are dropped, not kept for later pages.
	if (!Impl->Thread.joinable())
	{
		return;
	}
	FImpl* Server = Impl.get();
	net::post(Impl->Io, [Server, Messages = std::move(Messages)]() { Server->Deliver(Messages); });
}

// Swaps the queue out, so the lock is held only briefly. The caller owes each request a Respond;
// until then its page waits.
std::vector<FWebRequest> FWebServer::TakeRequests()
{
	std::vector<FWebRequest> Taken;
	std::lock_guard<std::mutex> Lock(Impl->RequestMutex);
	Taken.swap(Impl->Requests);
	return Taken;
}

int FWebServer::GetChannelCount() const
{
	return Impl->ChannelCount.load();
}

void FWebServer::Stop()
{
	// Makes a second call do nothing, such as the destructor's after an explicit Stop.
	if (!Impl->Thread.joinable())
	{
		return;
	}
	FImpl* Server = Impl.get();
	// Posted because the acceptor is used on the server's thread. Stopping Io leaves unfinished
	// handlers unrun; they are destroyed along with it.
	net::post(Impl->Io,
		[Server]()
		{
			beast::error_code Ignored;
			Server->Acceptor->close(Ignored);
			Server->Io.stop();
		});
	// Joined before the queue is cleared, so that the server's thread can add no request
	// afterwards.
	Impl->Thread.join();
	// Requests still waiting for the game thread hold their connections; answering them is moot now.
	std::lock_guard<std::mutex> Lock(Impl->RequestMutex);
	Impl->Requests.clear();
}
