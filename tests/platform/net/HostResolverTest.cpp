/*
 * Checks HostResolver against the fake DNS server, with resolver and server turned by the same run
 * loop. The fixture's `resolve` starts one lookup, turns the loop until the completion has filled
 * an Outcome and returns it. The cancellation test calls the resolver directly, since it needs
 * completions that are never meant to run.
 */
#include <gtest/gtest.h>

#include "FakeDnsServer.h"
#include "net/HostResolver.h"

namespace net {
namespace {

// `done` is kept apart from the rest, so a completion that brings no error is still told from one
// that has not run.
struct Outcome {
  bool done = false;
  std::vector<HostAddress> addresses;
  foundation::OptionalError error;
};

class HostResolverTest : public ::testing::Test {
 protected:
  // The loop comes first because the server and the resolver both refer to it, and members are
  // destroyed in reverse order.
  foundation::RunLoop loop{std::make_shared<foundation::RealClock>()};
  test::FakeDnsServer dns{loop};
  HostResolver resolver{loop};

  void SetUp() override { resolver.setServers(dns.servers()); }

  Outcome resolve(const std::string& host, AddressFamily family = AddressFamily::ipv4) {
    // The completion writes to this local by reference, so the wait below has to see it run before
    // the function returns.
    Outcome outcome;
    resolver.resolve(host, family,
                     [&](std::vector<HostAddress> addresses, foundation::OptionalError error) {
                       outcome = {true, std::move(addresses), std::move(error)};
                     });
    EXPECT_FALSE(outcome.done) << "completions come on a later turn";
    loop.runUntil([&] { return outcome.done; }, 10);
    return outcome;
  }
};

TEST_F(HostResolverTest, LiteralsNeedNoLookup) {
  Outcome v4 = resolve("198.51.100.9");
  ASSERT_FALSE(v4.error);
  ASSERT_EQ(v4.addresses.size(), 1u);
  EXPECT_EQ(v4.addresses[0].text(), "198.51.100.9");
  Outcome v6 = resolve("2001:db8::53", AddressFamily::any);
  ASSERT_EQ(v6.addresses.size(), 1u);
  EXPECT_EQ(v6.addresses[0].family, AF_INET6);
  // An IPv6 literal asked for as IPv4 fails outright; the count below shows it was not sent to the
  // server as a name either.
  EXPECT_TRUE(resolve("2001:db8::53", AddressFamily::ipv4).error);
  EXPECT_EQ(dns.queries, 0);
}

TEST_F(HostResolverTest, NamesResolveThroughTheServerOnTheRunLoop) {
  Outcome found = resolve("server.velquor.test");
  ASSERT_FALSE(found.error) << found.error->localizedDescription;
  ASSERT_EQ(found.addresses.size(), 1u);
  EXPECT_EQ(found.addresses[0].text(), "203.0.113.7");
  EXPECT_GE(dns.queries, 1);

  dns.answerAddress.clear();
  Outcome missing = resolve("missing.velquor.test");
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->domain, "kCFErrorDomainCFNetwork");
  EXPECT_EQ(missing.error->code, 1);
}

TEST_F(HostResolverTest, AnUnansweredLookupFailsAfterItsTries) {
  dns.silent = true;
  // 0.1 s for each of two tries, hence the two queries counted at the end.
  resolver.setTimeout(0.1, 2);
  Outcome outcome = resolve("quiet.velquor.test");
  ASSERT_TRUE(outcome.done);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, 2);
  EXPECT_EQ(dns.queries, 2);
}

TEST_F(HostResolverTest, CancelledAndReplacedLookupsNeverComplete) {
  dns.silent = true;
  // Each completion adds its own amount, 1, 10 or 100, so the total tells which ones ran: exactly
  // 100 means the last alone, once.
  int calls = 0;
  resolver.resolve("first.velquor.test", AddressFamily::ipv4, [&](auto, auto) { ++calls; });
  resolver.cancel();
  // A literal needs no server, so only the next call, made before the loop turns, keeps this one
  // from completing.
  resolver.resolve("198.51.100.1", AddressFamily::ipv4, [&](auto, auto) { calls += 10; });
  resolver.resolve("198.51.100.2", AddressFamily::ipv4, [&](auto addresses, auto) {
    calls += 100;
    EXPECT_EQ(addresses.at(0).text(), "198.51.100.2");
  });
  // The last lookup's completion, then a moment for any stray one.
  loop.runUntil([&] { return calls >= 100; }, 10);
  loop.runUntil([] { return false; }, 0.2);
  EXPECT_EQ(calls, 100);
  {
    // Destroyed at the end of the block with its lookup still unanswered; its completion must not
    // run afterwards.
    HostResolver shortLived(loop);
    shortLived.setServers(dns.servers());
    shortLived.resolve("gone.velquor.test", AddressFamily::ipv4, [&](auto, auto) { ++calls; });
  }
  loop.runUntil([] { return false; }, 0.2);
  EXPECT_EQ(calls, 100);
}

}  // namespace
}  // namespace net
