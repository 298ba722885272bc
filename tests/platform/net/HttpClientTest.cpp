#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "foundation/FileDescriptor.h"
#include "foundation/RunLoop.h"
#include "net/HttpClient.h"
#include "testing/LocalHttpsServer.h"
#include "testing/Python.h"

namespace {

using foundation::RunLoop;
using net::HttpClient;
using net::HttpResponse;
namespace HttpError = net::HttpError;

// One local HTTPS server for the whole suite, and a real-clock main loop: libcurl keeps real time.
class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new vtest::LocalHttpsServer;
    ASSERT_NE(server_->port(), 0) << "the test server did not start";
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    loop_ = std::make_shared<RunLoop>(std::make_shared<foundation::RealClock>());
    RunLoop::setMain(loop_);
  }
  void TearDown() override { RunLoop::setMain(nullptr); }

  static std::string url(const std::string& path, const std::string& host = "localhost") {
    return server_->url(path, host);
  }
  static HttpClient::Configuration trusting(std::string ca = "ca.pem") {
    HttpClient::Configuration configuration;
    configuration.extraCaFile = server_->file(ca);
    return configuration;
  }

  // Every wait on the loop is a guard against a hang, not a bound on the time: a redirect chain of
  // fresh TLS connections, or a handle's set-up, under the sanitizers on a busy machine takes its
  // time.
  static constexpr double kHangGuard = 180;

  // One GET to its end on the loop.
  HttpResponse fetch(HttpClient& client, const std::string& target) {
    // Shared with the completion: after a hang it may still come once this has returned.
    auto response = std::make_shared<std::optional<HttpResponse>>();
    client.get(target, [response](HttpResponse r) { *response = std::move(r); });
    EXPECT_TRUE(loop_->runUntil([&] { return response->has_value(); }, kHangGuard)) << target;
    return response->value_or(HttpResponse{});
  }

  static inline vtest::LocalHttpsServer* server_ = nullptr;
  std::shared_ptr<RunLoop> loop_;
};

std::string text(const foundation::Data& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(HttpClientTest, RepliesOfAnyStatusArriveWithTheirBodies) {
  HttpClient client(trusting());
  auto ok = fetch(client, url("/ok"));
  ASSERT_FALSE(ok.error) << ok.error->localizedDescription;
  EXPECT_EQ(ok.statusCode, 200);
  EXPECT_EQ(text(ok.body), "hello");
  EXPECT_NE(std::find(ok.headers.begin(), ok.headers.end(),
                      std::pair<std::string, std::string>("X-Test", "yes")),
            ok.headers.end());

  auto failed = fetch(client, url("/status-500"));
  ASSERT_FALSE(failed.error);
  EXPECT_EQ(failed.statusCode, 500);
  EXPECT_EQ(text(failed.body), "server trouble");

  auto redirected = fetch(client, url("/redirect"));
  ASSERT_FALSE(redirected.error);
  EXPECT_EQ(redirected.statusCode, 200);
  EXPECT_EQ(text(redirected.body), "hello");

  auto loop = fetch(client, url("/redirect-loop"));
  ASSERT_TRUE(loop.error);
  EXPECT_EQ(loop.error->code, HttpError::kHTTPTooManyRedirects);
}

TEST_F(HttpClientTest, CompletionRunsOnALaterTurnNeverInsideTheCall) {
  HttpClient client(trusting());
  bool called = false;
  client.get("ftp://localhost/file", [&](HttpResponse response) {
    called = true;
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->domain, "NSURLErrorDomain");
    EXPECT_EQ(response.error->code, HttpError::kUnsupportedURL);
  });
  EXPECT_FALSE(called);
  EXPECT_TRUE(loop_->runUntil([&] { return called; }, kHangGuard));
}

// Verification is always on: a certificate must chain to the system store or the extra CA, and
// name the host.
TEST_F(HttpClientTest, TrustsOnlyTheSystemStoreAndTheExtraCa) {
  const struct {
    const char* what;
    HttpClient::Configuration configuration;
    std::string host;
    long code;  // 0: succeeds
  } cases[] = {
      {"extra CA", trusting(), "localhost", 0},
      {"system store only", HttpClient::Configuration{}, "localhost",
       HttpError::kServerCertificateUntrusted},
      {"another extra CA", trusting("other-ca.pem"), "localhost",
       HttpError::kServerCertificateUntrusted},
      {"unreadable extra CA", trusting("missing.pem"), "localhost",
       HttpError::kServerCertificateUntrusted},
      {"host not named", trusting(), "127.0.0.1", HttpError::kServerCertificateUntrusted},
  };
  for (const auto& c : cases) {
    HttpClient client(c.configuration);
    auto response = fetch(client, url("/ok", c.host));
    if (c.code == 0) {
      EXPECT_FALSE(response.error) << c.what;
      EXPECT_EQ(response.statusCode, 200) << c.what;
    } else {
      ASSERT_TRUE(response.error) << c.what;
      EXPECT_EQ(response.error->code, c.code)
          << c.what << ": " << response.error->localizedDescription;
    }
  }
}

// OpenSSL's error tables are loaded only when a failure is put in words: the words are still
// OpenSSL's own, as its command-line tool prints them.
TEST_F(HttpClientTest, TlsFailuresReadInOpenSSLsWords) {
  // A server on loopback that answers a TLS client in cleartext, as one on the wrong port would.
  foundation::FileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(listener.get(), 4), 0);
  ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
  std::vector<foundation::FileDescriptor> peers;  // open to the end: the client reads, not a reset
  auto watch = loop_->watch(listener.get(), POLLIN, [&](short) {
    foundation::FileDescriptor peer(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    constexpr std::string_view kReply = "HTTP/1.0 400 Bad Request\r\n\r\n";
    if (::write(peer.get(), kReply.data(), kReply.size()) < 0) ADD_FAILURE() << "write failed";
    peers.push_back(std::move(peer));
  });
  auto words = [](const char* code) {
    std::string line = vtest::runProgram({"openssl", "errstr", code}).value_or("");
    return line.substr(0, line.find('\n'));
  };
  const struct {
    const char* what;
    std::string url;
    long code;
    std::string words;
  } cases[] = {
      {"not TLS", "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/ok",
       HttpError::kSecureConnectionFailed, words("0A00010B")},
      {"refused certificate", url("/ok"), HttpError::kServerCertificateUntrusted,
       "SSL certificate problem: unable to get local issuer certificate"},
  };
  for (const auto& c : cases) {
    HttpClient client(trusting("other-ca.pem"));
    auto response = fetch(client, c.url);
    ASSERT_TRUE(response.error) << c.what;
    EXPECT_EQ(response.error->code, c.code) << c.what;
    ASSERT_FALSE(c.words.empty());
    EXPECT_NE(response.error->localizedDescription.find(c.words), std::string::npos)
        << c.what << ": " << response.error->localizedDescription;
  }
}

TEST_F(HttpClientTest, DefaultConfigurationIsReadAtEachGet) {
  EXPECT_EQ(HttpClient::defaultConfiguration().idleTimeoutSeconds, 30);
  EXPECT_EQ(HttpClient::defaultConfiguration().maxBodyBytes, 32u << 20);
  HttpClient client;
  HttpClient::setDefaultConfiguration(trusting());
  auto response = fetch(client, url("/ok"));
  HttpClient::setDefaultConfiguration({});
  EXPECT_FALSE(response.error);
  EXPECT_EQ(fetch(client, url("/ok")).error->code, HttpError::kServerCertificateUntrusted);
}

TEST_F(HttpClientTest, BodyPastTheLimitEndsTheTransferEarly) {
  HttpClient client(trusting());
  auto response = fetch(client, url("/huge"));
  ASSERT_TRUE(response.error);
  EXPECT_EQ(response.error->code, HttpError::kDataLengthExceedsMaximum);
  EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpClientTest, SilentServerTimesOutAfterTheIdleTime) {
  auto configuration = trusting();
  configuration.idleTimeoutSeconds = 1;
  HttpClient client(configuration);
  auto response = fetch(client, url("/silent"));
  ASSERT_TRUE(response.error);
  EXPECT_EQ(response.error->code, HttpError::kTimedOut) << response.error->localizedDescription;
}

TEST_F(HttpClientTest, SecureRequestRefusesARedirectToCleartext) {
  HttpClient client(trusting());
  auto response = fetch(client, url("/downgrade"));
  ASSERT_TRUE(response.error);
  EXPECT_EQ(response.error->code, HttpError::kAppTransportSecurityRequiresSecureConnection)
      << response.error->localizedDescription;
  EXPECT_TRUE(response.body.empty());
}

// A server that keeps the reply going must not hold the request: below the speed floor it ends
// after the idle time, above it at the total deadline.
TEST_F(HttpClientTest, DrippingOrEndlessReplyTimesOut) {
  for (const char* path : {"/drip", "/trickle"}) {
    SCOPED_TRACE(path);
    auto configuration = trusting();
    configuration.idleTimeoutSeconds = 1;
    configuration.minimumBytesPerSecond = 100;
    configuration.totalTimeoutSeconds = 3;
    HttpClient client(configuration);
    auto response = fetch(client, url(path));
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->code, HttpError::kTimedOut) << response.error->localizedDescription;
  }
}

TEST_F(HttpClientTest, NothingListeningCannotConnect) {
  HttpClient client(trusting());
  // Port 1 on loopback: nobody listens there.
  auto response = fetch(client, "https://127.0.0.1:1/ok");
  ASSERT_TRUE(response.error);
  EXPECT_EQ(response.error->code, HttpError::kCannotConnectToHost);
}

TEST_F(HttpClientTest, LoopKeepsTurningWhileAReplyIsPendingAndCancelEndsIt) {
  HttpClient client(trusting());
  std::optional<HttpResponse> slow, cancelled;
  client.get(url("/held"), [&](HttpResponse r) { slow = std::move(r); });
  int cancelledCalls = 0;
  auto task = client.get(url("/held"), [&](HttpResponse r) {
    ++cancelledCalls;
    cancelled = std::move(r);
  });
  int ticks = 0;
  auto timer = loop_->scheduledTimer(0.1, true, [&] { ++ticks; });
  ASSERT_TRUE(loop_->runUntil([&] { return ticks >= 3; }, kHangGuard));
  EXPECT_FALSE(slow);  // the timer ran while the reply was still on its way
  task->cancel();
  EXPECT_FALSE(cancelled);  // its completion too comes on a later turn
  EXPECT_FALSE(fetch(client, url("/release")).error);
  ASSERT_TRUE(loop_->runUntil([&] { return slow && cancelled; }, kHangGuard));
  timer.invalidate();
  EXPECT_EQ(text(slow->body), "late");
  ASSERT_TRUE(cancelled->error);
  EXPECT_EQ(cancelled->error->code, HttpError::kCancelled);
  task->cancel();  // finished: nothing happens
  loop_->runUntil([] { return false; }, 0.2);
  EXPECT_EQ(cancelledCalls, 1);
}

}  // namespace
