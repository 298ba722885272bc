/*
 * Checks single DNS queries against a fake server on loopback that shares the test's run loop, so
 * the server answers only while that loop is being turned. Most cases set the server's switches
 * and call `ask`, which starts a query, turns the loop until the completion has stored a result
 * and hands it back. The clock and cancellation cases call DnsQuery::start directly, because they
 * need another loop or must drop the query themselves.
 */
#include <ares.h>
#include <gtest/gtest.h>

#include <optional>

#include "FakeDnsServer.h"
#include "net/DnsQuery.h"

namespace net {
namespace {

class DnsQueryTest : public ::testing::Test {
 protected:
  foundation::RunLoop loop{std::make_shared<foundation::RealClock>()};
  test::FakeDnsServer dns{loop};

  DnsQuery::Options options(std::uint16_t port, double timeout = 2.0) {
    return {port, timeout, &loop};
  }

  DnsQuery::Result ask(const std::string& address, std::uint16_t port, double timeout = 2.0,
                       const std::string& name = "probe.velquor.test") {
    std::optional<DnsQuery::Result> result;
    // The handle stays in a local until the wait is over, since dropping it would cancel the
    // completion.
    auto query = DnsQuery::start(
        address, name, [&](DnsQuery::Result r) { result = std::move(r); }, options(port, timeout));
    EXPECT_FALSE(result) << "completions come on a later turn";
    // Ten seconds outlast the limits passed in here, so a query that times out still delivers its
    // error.
    loop.runUntil([&] { return result.has_value(); }, 10);
    EXPECT_TRUE(result);
    return result.value_or(DnsQuery::Result{});
  }

  // A loopback port with nothing behind it: the kernel refuses what is sent there.
  static std::uint16_t closedPort(int family) {
    // The kernel picks a free port when the server binds, and the server is gone once the number
    // has been returned.
    foundation::RunLoop scratch{std::make_shared<foundation::RealClock>()};
    test::FakeDnsServer gone{scratch, family};
    return gone.port();
  }
};

TEST_F(DnsQueryTest, AnyAnswerIsTimedFromSendToReply) {
  struct Case {
    const char* what;
    std::string answer;
    double delay;
  };
  for (const Case& c : {Case{"an address", "203.0.113.7", 0.0}, Case{"NXDOMAIN", "", 0.0},
                        Case{"a slow answer", "203.0.113.7", 0.15}}) {
    SCOPED_TRACE(c.what);
    dns.answerAddress = c.answer;
    dns.delay = c.delay;
    // The count runs on across the cases, so each compares with its own start.
    const int before = dns.queries;
    DnsQuery::Result result = ask(dns.address(), dns.port());
    ASSERT_FALSE(result.error) << result.error->localizedDescription;
    EXPECT_EQ(dns.queries, before + 1) << "one query, no retries";
    EXPECT_TRUE(dns.recursionDesired);
    // Never below the server's delay; a busy machine only adds, so no bound above.
    EXPECT_GE(result.latency, c.delay);
  }
}

TEST_F(DnsQueryTest, ReachesIpv6Servers) {
  test::FakeDnsServer dns6{loop, AF_INET6};
  DnsQuery::Result result = ask("::1", dns6.port());
  ASSERT_FALSE(result.error) << result.error->localizedDescription;
  EXPECT_EQ(dns6.queries, 1);
}

TEST_F(DnsQueryTest, FailuresCarryTheLibraryStatus) {
  struct Case {
    const char* what;
    std::function<DnsQuery::Result()> run;
    long code;
  };
  // The lambdas run in the loop below, so each sets its switch only when its own turn comes. The
  // last name is 300 letters in one label, past DNS's limits of 63 bytes for a label and 255 for a
  // name.
  const Case cases[] = {
      {"silence until the limit",
       [&] {
         dns.silent = true;
         return ask(dns.address(), dns.port(), 0.2);
       },
       ARES_ETIMEOUT},
      {"a garbled reply",
       [&] {
         dns.garbled = true;
         return ask(dns.address(), dns.port());
       },
       ARES_EBADRESP},
      {"a refused send (IPv4)", [&] { return ask("127.0.0.1", closedPort(AF_INET)); },
       ARES_ECONNREFUSED},
      {"a refused send (IPv6)", [&] { return ask("::1", closedPort(AF_INET6)); },
       ARES_ECONNREFUSED},
      {"a server that is no address", [&] { return ask("dns.velquor.test", dns.port()); },
       ARES_EBADSTR},
      {"a name that is no name",
       [&] { return ask(dns.address(), dns.port(), 2.0, std::string(300, 'a')); }, ARES_EBADNAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this reset, the silence of the first case would also swallow the garbled reply of
    // the second.
    dns.silent = dns.garbled = false;
    DnsQuery::Result result = c.run();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->domain, DnsQuery::kErrorDomain);
    // Each its own status: none of them waited for a timeout.
    EXPECT_EQ(result.error->code, c.code) << result.error->localizedDescription;
  }
}

TEST_F(DnsQueryTest, TheLimitIsTheLoopsClock) {
  foundation::RunLoop manual{std::make_shared<foundation::ManualClock>()};
  test::FakeDnsServer quiet{manual};
  quiet.silent = true;
  std::optional<DnsQuery::Result> result;
  auto query =
      DnsQuery::start(quiet.address(), "probe.velquor.test",
                      [&](DnsQuery::Result r) { result = r; }, {quiet.port(), 2.0, &manual});
  manual.runUntil([&] { return quiet.queries == 1; }, 5);
  // 1.999 s stays short of the 2.0 s limit; the next 0.001 reaches it, and the completion runs
  // within that advance.
  manual.advance(1.999);
  EXPECT_FALSE(result);
  manual.advance(0.001);
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->error);
  EXPECT_EQ(result->error->code, ARES_ETIMEOUT);
}

TEST_F(DnsQueryTest, DroppingTheQueryCancelsItsCompletion) {
  dns.delay = 0.05;
  int calls = 0;
  auto query = DnsQuery::start(
      dns.address(), "probe.velquor.test", [&](DnsQuery::Result) { ++calls; }, options(dns.port()));
  loop.runUntil([&] { return dns.queries == 1; }, 5);
  query.reset();
  // A condition that is never true turns the loop for the whole 0.2 s, well past the reply due
  // after 0.05.
  loop.runUntil([] { return false; }, 0.2);
  EXPECT_EQ(calls, 0);

  // Dropped while its completion is already queued.
  dns.delay = 0;
  query = DnsQuery::start(
      "no address", "probe.velquor.test", [&](DnsQuery::Result) { ++calls; }, options(dns.port()));
  query.reset();
  loop.runUntil([] { return false; }, 0.05);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace net
