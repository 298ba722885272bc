/*
 * Runs GETs on the main run loop with libcurl's multi interface. `HttpClient::get` hands the URL
 * and configuration to its `Session`, which sets up one easy handle per transfer and keeps it in
 * `transfers_`. curl tells `onSocket` and `onTimer` what to wait for; the watches and the timer
 * lead back to `action`, which drives curl and collects finished transfers, while `onHeader` and
 * `onBody` fill the response. `finish` is the one way out for success, failure and cancelling
 * alike: it removes the handle, then queues the completion.
 */
#include "HttpClient.h"

#include <curl/curl.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>

#include "crypto/OpenSSL.h"
#include "foundation/FileSystem.h"
#include "foundation/JSONDocument.h"
#include "foundation/RunLoop.h"
#include "foundation/WeakFactory.h"

namespace net {
namespace {

using foundation::Error;
using foundation::RunLoop;

// Headers count apart from the body: a server sending endless header lines must end too.
constexpr std::size_t kMaxHeaderBytes = 256u << 10;

std::mutex& defaultMutex() {
  static std::mutex mutex;
  return mutex;
}
HttpClient::Configuration& defaultSlot() {
  static HttpClient::Configuration configuration;
  return configuration;
}

Error httpError(long code, std::string text) {
  return Error{HttpError::kDomain, code, std::move(text)};
}

// Maps curl's result to the URL-loading code and its fixed text, then adds curl's own detail in
// brackets when there is one. Results without a case of their own become kUnknown, such as the
// write error that follows a callback's refusal; `action` catches that one earlier through
// `tooLarge`.
Error transportError(CURLcode result, const char* detail) {
  using namespace HttpError;
  const auto [code, text] = [&]() -> std::pair<long, const char*> {
    switch (result) {
      case CURLE_OPERATION_TIMEDOUT:
        return {kTimedOut, "The request timed out."};
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
        return {kCannotFindHost, "A server with the specified hostname could not be found."};
      case CURLE_COULDNT_CONNECT:
        return {kCannotConnectToHost, "Could not connect to the server."};
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_ISSUER_ERROR:
        return {kServerCertificateUntrusted, "The certificate for this server is invalid."};
      case CURLE_SSL_CONNECT_ERROR:
        return {kSecureConnectionFailed, "A TLS error caused the secure connection to fail."};
      case CURLE_FILESIZE_EXCEEDED:
        return {kDataLengthExceedsMaximum, "The resource exceeds the maximum size."};
      case CURLE_TOO_MANY_REDIRECTS:
        return {kHTTPTooManyRedirects, "Too many HTTP redirects."};
      case CURLE_UNSUPPORTED_PROTOCOL:
        return {kUnsupportedURL, "Unsupported URL."};
      case CURLE_URL_MALFORMAT:
        return {kBadURL, "Bad URL."};
      case CURLE_GOT_NOTHING:
      case CURLE_SEND_ERROR:
      case CURLE_RECV_ERROR:
      case CURLE_PARTIAL_FILE:
        return {kNetworkConnectionLost, "The network connection was lost."};
      default:
        return {kUnknown, "An unknown error occurred."};
    }
  }();
  std::string description = text;
  // curl's words, with OpenSSL's codes in them read out.
  if (detail && *detail) description += " (" + crypto::readableOpenSSLErrors(detail) + ")";
  return httpError(code, std::move(description));
}

bool isSecure(const std::string& url) {
  constexpr std::string_view kScheme = "https://";
  return url.size() >= kScheme.size() &&
         std::equal(kScheme.begin(), kScheme.end(), url.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

// The trust for one transfer: the system bundle and the extra CA, one PEM blob (curl's CA file
// option would replace the system bundle, not add to it).
std::string trustBundle(const HttpClient::Configuration& configuration) {
  std::string pem;
  auto append = [&](const std::string& path) {
    if (auto read = foundation::fs::readFile(path)) {
      pem.append(read->begin(), read->end());
      // Keeps a file without a final newline from joining its last PEM line to the next file's
      // first.
      pem += '\n';
    }
  };
  append(configuration.systemCaFile);
  if (configuration.extraCaFile) append(*configuration.extraCaFile);
  return pem;
}

}  // namespace

class HttpClient::Session : public std::enable_shared_from_this<Session> {
 public:
  struct Transfer : HttpTask {
    // Ends the transfer in its session, while the session exists.
    std::function<void(Transfer&)> cancelInSession;
    // Null once the transfer has ended; that is how `cancel` knows there is nothing left to do.
    CURL* easy = nullptr;
    std::function<void(HttpResponse)> completion;
    HttpResponse response;
    std::size_t maxBodyBytes = 0;
    // Adds up over each reply of the transfer, redirects included, so a chain of them shares one
    // header limit.
    std::size_t headerBytes = 0;
    bool tooLarge = false;
    bool secure = false;
    char errorText[CURL_ERROR_SIZE] = {};

    void cancel() override {
      if (easy) cancelInSession(*this);
    }
  };

  Session() : loop_(RunLoop::main()) {
    static std::once_flag once;
    std::call_once(once, [] {
      crypto::setUpOpenSSL();  // before curl's own, which would load OpenSSL's error tables
      curl_global_init(CURL_GLOBAL_DEFAULT);
    });
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Session::onSocket);
    // curl gets a bare pointer; it stays valid because the destructor cleans up `multi_` before
    // the members go.
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Session::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  }

  ~Session() {
    // Each `finish` takes its entry out of `transfers_`, so the loop ends. The queued completions
    // hold their own response and no session, so they still run afterwards with kCancelled.
    while (!transfers_.empty())
      finish(transfers_.begin()->second.get(), httpError(HttpError::kCancelled, "cancelled"));
    curl_multi_cleanup(multi_);
  }

  std::shared_ptr<HttpTask> get(const std::string& url, const Configuration& configuration,
                                std::function<void(HttpResponse)> completion) {
    auto transfer = std::make_shared<Transfer>();
    transfer->cancelInSession = weak_.bind([](Session& session, Transfer& cancelled) {
      session.finish(&cancelled, httpError(HttpError::kCancelled, "cancelled"));
    });
    transfer->completion = std::move(completion);
    transfer->maxBodyBytes = configuration.maxBodyBytes;
    CURL* easy = transfer->easy = curl_easy_init();
    // curl counts this in whole seconds and reads 0 as no limit: 30 stays 30, and 0.4 rounds to 0
    // and becomes 1.
    const long idle = std::max(1L, std::lround(configuration.idleTimeoutSeconds));
    // With nothing to add, curl reads the system bundle itself, and only if a handshake needs it.
    const std::string trust = configuration.extraCaFile ? trustBundle(configuration) : "";
    // CURL_BLOB_COPY has curl take a copy, since `trust` is gone when `get` returns and the
    // handshake comes later.
    curl_blob blob{const_cast<char*>(trust.data()), trust.size(), CURL_BLOB_COPY};

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");  // never a proxy from the environment
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A request made over https never continues in cleartext: a redirect to http is refused.
    transfer->secure = isSecure(url);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, transfer->secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, configuration.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(configuration.idleTimeoutSeconds * 1000));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT,
                     std::max(1L, configuration.minimumBytesPerSecond));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, idle);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(configuration.totalTimeoutSeconds * 1000));
    // Refuses a reply whose announced length is over the limit before its body arrives; `onBody`
    // handles lengths that are not announced.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(configuration.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (configuration.extraCaFile)
      curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    else
      curl_easy_setopt(easy, CURLOPT_CAINFO, configuration.systemCaFile.c_str());
    // Clears the certificate directory curl may have been built with, so the file or blob above is
    // the whole trust.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Session::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Session::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);

    transfers_[easy] = transfer;
    if (CURLMcode added = curl_multi_add_handle(multi_, easy); added != CURLM_OK)
      finish(transfer.get(), httpError(HttpError::kUnknown, curl_multi_strerror(added)));
    return transfer;
  }

 private:
  // Ends a transfer once: its completion runs on a later turn.
  void finish(Transfer* transfer, std::optional<Error> error) {
    // A transfer that already ended has a null `easy`, which is no key in the map, so a second
    // call stops here.
    auto it = transfers_.find(transfer->easy);
    if (it == transfers_.end()) return;
    // Holds the transfer past the erase, which may drop the last reference while `transfer` is
    // still in use below.
    std::shared_ptr<Transfer> keep = it->second;
    transfers_.erase(it);
    curl_multi_remove_handle(multi_, transfer->easy);
    curl_easy_cleanup(transfer->easy);
    transfer->easy = nullptr;
    HttpResponse response = std::move(transfer->response);
    if (error) response = HttpResponse{0, {}, {}, std::move(error)};
    loop_.async([completion = std::move(transfer->completion),
                 response = std::move(response)]() mutable { completion(std::move(response)); });
  }

  // Tells curl about one ready socket, or CURL_SOCKET_TIMEOUT for the timer, then empties its
  // queue of finished transfers. One call may finish several, so the queue is read to its end.
  void action(curl_socket_t socket, int flags) {
    int running = 0;
    curl_multi_socket_action(multi_, socket, flags, &running);
    while (CURLMsg* message = curl_multi_info_read(multi_, &running)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = transfers_.find(message->easy_handle);
      if (it == transfers_.end()) continue;
      Transfer* transfer = it->second.get();
      // Copied out now: `message` belongs to curl and is not valid once `finish` removes the
      // handle.
      const CURLcode result = message->data.result;
      // Tested before the result, since a callback that returns short only shows up in curl as a
      // write error.
      if (transfer->tooLarge) {
        finish(transfer, httpError(HttpError::kDataLengthExceedsMaximum,
                                   "The resource exceeds the maximum size."));
      } else if (result == CURLE_UNSUPPORTED_PROTOCOL && transfer->secure) {
        // The request itself was https (checked before it started), so this is a redirect.
        finish(transfer, httpError(HttpError::kAppTransportSecurityRequiresSecureConnection,
                                   "The resource could not be loaded because a secure request "
                                   "was redirected to an insecure address."));
      } else if (result != CURLE_OK) {
        finish(transfer, transportError(result, transfer->errorText));
      } else {
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &transfer->response.statusCode);
        finish(transfer, std::nullopt);
      }
    }
  }

  static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    auto* session = static_cast<Session*>(self);
    auto it = session->watches_.find(socket);
    if (what == CURL_POLL_REMOVE) {
      if (it != session->watches_.end()) session->watches_.erase(it);
      return 0;
    }
    const short events = (what & CURL_POLL_IN ? POLLIN : 0) | (what & CURL_POLL_OUT ? POLLOUT : 0);
    if (it != session->watches_.end()) {
      it->second.update(events);
      return 0;
    }
    session->watches_[socket] = session->loop_.watch(
        socket, events, session->weak_.bind([socket](Session& owner, short revents) {
          // A hang-up counts as readable, so that curl reads what is left and meets the end
          // itself: POLLIN with POLLHUP gives CURL_CSELECT_IN alone.
          int flags = 0;
          if (revents & (POLLIN | POLLHUP)) flags |= CURL_CSELECT_IN;
          if (revents & POLLOUT) flags |= CURL_CSELECT_OUT;
          if (revents & (POLLERR | POLLNVAL)) flags |= CURL_CSELECT_ERR;
          owner.action(socket, flags);
        }));
    return 0;
  }

  // curl keeps one deadline per multi handle, so a new one replaces the last: -1 leaves none, 1500
  // sets 1.5 s. Even 0 goes through the timer, because curl must not be driven again from inside
  // its own callback.
  static int onTimer(CURLM*, long milliseconds, void* self) {
    auto* session = static_cast<Session*>(self);
    session->timer_.invalidate();
    if (milliseconds < 0) return 0;
    session->timer_ = session->loop_.scheduledTimer(
        milliseconds / 1000.0, false,
        session->weak_.bind([](Session& owner) { owner.action(CURL_SOCKET_TIMEOUT, 0); }));
    return 0;
  }

  static std::size_t onBody(char* data, std::size_t, std::size_t size, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    auto& body = transfer->response.body;
    // Written as a subtraction so that it cannot overflow; the body never grows past the limit, so
    // the difference is never negative. With a limit of 100 and 90 held, 10 more bytes fit and 11
    // end the transfer.
    if (size > transfer->maxBodyBytes - body.size()) {
      transfer->tooLarge = true;
      return 0;  // aborts the transfer now, not when the server is done
    }
    // Room past the end lets a JSON reply be read where it is, without a copy.
    const std::size_t needed = body.size() + size + foundation::JSONDocument::kReadAhead;
    // At least doubling spares a reallocation for every chunk: with 64 KiB of room and 70 KiB
    // needed, 128 KiB is reserved.
    if (body.capacity() < needed) body.reserve(std::max(needed, body.capacity() * 2));
    body.insert(body.end(), data, data + size);
    return size;
  }

  // Gets one header line at a time, status lines and the blank last one included. "Content-Type:
  // text/html" with its line ending is kept as the pair "Content-Type", "text/html"; a line
  // without a colon is not stored.
  static std::size_t onHeader(char* data, std::size_t, std::size_t size, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    transfer->headerBytes += size;
    if (transfer->headerBytes > kMaxHeaderBytes) {
      transfer->tooLarge = true;
      return 0;
    }
    std::string_view line(data, size);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    auto& headers = transfer->response.headers;
    if (line.starts_with("HTTP/")) {
      headers.clear();  // a new reply (after a redirect or an interim one) starts over
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
      headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    // The size before trimming: curl takes any other count as a failure and aborts.
    return size;
  }

  RunLoop& loop_;
  CURLM* multi_ = nullptr;
  std::map<CURL*, std::shared_ptr<Transfer>> transfers_;
  std::map<curl_socket_t, RunLoop::Watch> watches_;
  foundation::Timer timer_;
  foundation::WeakFactory<Session> weak_{this};
};

void HttpClient::setDefaultConfiguration(Configuration configuration) {
  std::lock_guard lock(defaultMutex());
  defaultSlot() = std::move(configuration);
}

HttpClient::Configuration HttpClient::defaultConfiguration() {
  std::lock_guard lock(defaultMutex());
  return defaultSlot();
}

HttpClient::HttpClient() : session_(std::make_shared<Session>()) {}
HttpClient::HttpClient(Configuration configuration)
    : configuration_(std::move(configuration)), session_(std::make_shared<Session>()) {}
HttpClient::~HttpClient() = default;

std::shared_ptr<HttpTask> HttpClient::get(const std::string& url,
                                          std::function<void(HttpResponse)> completion) {
  // The configuration is a copy that lasts for this whole call, so a later change to the default
  // touches only later GETs.
  return session_->get(url, configuration_ ? *configuration_ : defaultConfiguration(),
                       std::move(completion));
}

}  // namespace net
