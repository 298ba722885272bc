/*
 * Checks how the ping client turns echo events into a result: whole milliseconds as text, or
 * nullopt for a failure. Two tests call the client's echo callbacks directly and move the device's
 * clock by hand, so timing is exact. The last one sends a real echo to the loopback address and
 * waits for the answer.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SimplePingClient.h"
#include "testing/TestDevice.h"

using velquor::SimplePingClient;

namespace {

// The callback captures this, so a probe must stay where it was built; a copy's client would still
// write into the first one's results.
struct Probe {
  std::shared_ptr<SimplePingClient> client = std::make_shared<SimplePingClient>();
  net::EchoClient echo{"127.0.0.1"};  // never started: the test plays its callbacks
  std::vector<std::optional<std::string>> results;
  Probe() {
    client->resultCallback = [this](std::optional<std::string> result) {
      results.push_back(result);
    };
  }
};

TEST(SimplePingClientTest, TheTimeFromSendToReplyInWholeMilliseconds) {
  vtest::TestDevice device;
  Probe probe;
  probe.client->echoClientDidSendPacket(probe.echo, {}, 0);
  device.advance(0.0126);
  probe.client->echoClientDidReceiveReply(probe.echo, {}, 0, 0.0126);
  ASSERT_EQ(probe.results.size(), 1u);
  // 12.6 ms is rounded to 13, not cut to 12.
  EXPECT_EQ(probe.results[0], "13");
  // The callback stays for the next result.
  EXPECT_TRUE(probe.client->resultCallback);
}

TEST(SimplePingClientTest, EveryFailureEndsTheRequestWithNoTime) {
  vtest::TestDevice device;
  Probe probe;
  // A reply without a send gives nothing at all.
  probe.client->echoClientDidReceiveReply(probe.echo, {}, 0, 0.001);
  EXPECT_TRUE(probe.results.empty());

  vtest::CapturedConsole console;
  const foundation::Error lost{net::EchoClient::kErrorDomain, ETIMEDOUT, "Timed out"};
  // Each of the next three calls must give one nullopt through the same callback, which shows that
  // a failure does not use the callback up.
  probe.client->echoClientDidFailToSendPacket(probe.echo, {}, 0, lost);
  probe.client->echoClientDidReceiveUnexpectedPacket(probe.echo, {});
  probe.client->echoClientDidFail(probe.echo,
                                  {"kCFErrorDomainCFNetwork", 2, "The host was not found."});
  EXPECT_EQ(probe.results, (std::vector<std::optional<std::string>>(3, std::nullopt)));
  EXPECT_TRUE(console.consoleContains("The host was not found."));
}

TEST(SimplePingClientTest, ALoopbackEchoAnswersAndANewRequestReplacesThePendingOne) {
  vtest::TestDevice device;
  auto client = std::make_shared<SimplePingClient>();
  std::vector<std::string> got;
  client->ping("127.0.0.1",
               [&](std::optional<std::string> r) { got.push_back("first " + r.value_or("none")); });
  // Called before the clock moves, so the first request is still pending and its callback must
  // stay silent.
  client->ping("127.0.0.1", [&](std::optional<std::string> r) {
    got.push_back("second " + r.value_or("none"));
  });
  // Waits at most 200 steps of 0.01 s, two seconds of device time, and stops at the first result
  // from either callback.
  for (int i = 0; i < 200 && got.empty(); ++i) device.advance(0.01);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].starts_with("second ")) << got[0];
}

}  // namespace
