#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Error.h"
#include "foundation/PlistValue.h"

namespace net {

// What a GET ends with: the final reply after redirects (any status, its body included), or a
// transport failure in `error` (then there is no status and no body).
struct HttpResponse {
  long statusCode = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // of the final reply, in order
  foundation::Data body;
  std::optional<foundation::Error> error;
};

// Transport failures, in the phone's URL-loading domain and codes.
namespace HttpError {
inline constexpr const char* kDomain = "NSURLErrorDomain";
inline constexpr long kUnknown = -1;
inline constexpr long kCancelled = -999;
inline constexpr long kBadURL = -1000;
inline constexpr long kTimedOut = -1001;
inline constexpr long kUnsupportedURL = -1002;
inline constexpr long kCannotFindHost = -1003;
inline constexpr long kCannotConnectToHost = -1004;
inline constexpr long kNetworkConnectionLost = -1005;
inline constexpr long kHTTPTooManyRedirects = -1007;
inline constexpr long kDataLengthExceedsMaximum = -1103;
inline constexpr long kAppTransportSecurityRequiresSecureConnection = -1022;
inline constexpr long kSecureConnectionFailed = -1200;
inline constexpr long kServerCertificateUntrusted = -1202;
}  // namespace HttpError

// A running GET. Cancelling ends it with kCancelled (on a later turn, like every completion);
// cancelling a finished task does nothing.
class HttpTask {
 public:
  virtual ~HttpTask() = default;
  virtual void cancel() = 0;
};

// HTTP(S) GETs on the main run loop: libcurl's multi interface driven by the loop's descriptor
// watches and a timer, so nothing blocks the loop. Completions run on the main queue, never
// inside `get`. Redirects are followed (http and https only; from an https request, https only);
// TLS peer and host verification are always on, trusting the system store plus the
// configuration's extra CA file.
class HttpClient {
 public:
  struct Configuration {
    // PEM file of a CA trusted beside the system store (the device decides it); an unreadable
    // file adds nothing, and servers it would have vouched for then fail as untrusted.
    std::optional<std::string> extraCaFile;
    std::string systemCaFile = "/etc/ssl/certs/ca-certificates.crt";
    // A transfer that does not connect in this long, or that averages fewer bytes a second than
    // the floor over this long, times out: a server dripping a byte at a time must not hold a
    // request open. 256 B/s is far below any usable link (a poor 2G one moves a few KB/s), and
    // 30 s rides out a short stall.
    double idleTimeoutSeconds = 30;
    long minimumBytesPerSecond = 256;
    // The whole transfer, redirects included, ends by then whatever its speed: a server that
    // keeps just above the floor cannot hold it for good either.
    double totalTimeoutSeconds = 120;
    long maxRedirects = 10;
    // A longer reply body ends the transfer as soon as it passes the limit.
    std::size_t maxBodyBytes = 32u << 20;
  };

  // What clients made without their own configuration use, read at each GET. Set by the layer
  // that knows the device.
  static void setDefaultConfiguration(Configuration configuration);
  static Configuration defaultConfiguration();

  HttpClient();  // the default configuration
  explicit HttpClient(Configuration configuration);
  // Pending transfers end as cancelled.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  std::shared_ptr<HttpTask> get(const std::string& url,
                                std::function<void(HttpResponse)> completion);

 private:
  class Session;
  std::optional<Configuration> configuration_;
  std::shared_ptr<Session> session_;
};

}  // namespace net
