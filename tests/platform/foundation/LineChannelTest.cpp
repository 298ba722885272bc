/*
 * Connects a line channel to a socket pair and plays the peer by hand, sending bytes in awkward
 * pieces and running the main loop until the callbacks have fired. The channel owns one end and
 * closes it when destroyed, while the test keeps the other, so a failing send from the test's side
 * proves that the channel let go of its descriptor.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/LineChannel.h"
#include "foundation/RunLoop.h"
#include "foundation/UnixSocket.h"

namespace {

using foundation::LineChannel;

// `pair[0]` goes to the channel and is not closed here. `pair[1]` is the test's, with -1 marking
// it as closed already, so `TearDown` does not close it twice.
class LineChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::RunLoop::setMain(
        std::make_shared<foundation::RunLoop>(std::make_shared<foundation::ManualClock>()));
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  }
  void TearDown() override {
    if (pair[1] >= 0) ::close(pair[1]);
    foundation::RunLoop::setMain(nullptr);
  }
  bool waitFor(const std::function<bool()>& done) {
    return foundation::RunLoop::main().runUntil(done, 10);
  }
  int pair[2] = {-1, -1};
};

// Lines in pieces, an overlong one dropped, the end told once; the owner may drop the channel
// from either callback.
TEST_F(LineChannelTest, ReadsLinesTellsTheEndOnceAndMayBeDroppedFromItsCallbacks) {
  std::vector<std::string> lines;
  int ends = 0;
  std::unique_ptr<LineChannel> channel;
  // With a bound of 8, "one" arrives without its carriage return, "tw" waits for the "o" of the
  // next send, the 13 characters of "much too long" are dropped without harming "three", and
  // "unended" is never delivered, as its newline does not come before the end.
  channel = std::make_unique<LineChannel>(
      pair[0], 8,
      [&](const std::vector<std::string>& got) {
        lines.insert(lines.end(), got.begin(), got.end());
        if (lines.back() == "drop") channel.reset();
      },
      [&] {
        ++ends;
        channel.reset();
      });
  ASSERT_TRUE(foundation::sendAll(pair[1], "one\r\ntw"));
  ASSERT_TRUE(waitFor([&] { return lines.size() == 1; }));
  ASSERT_TRUE(foundation::sendAll(pair[1], "o\nmuch too long\nthree\nunended"));
  ASSERT_TRUE(waitFor([&] { return lines.size() == 3; }));
  EXPECT_TRUE(channel->send("back\n"));
  char buffer[8] = {};
  EXPECT_EQ(::read(pair[1], buffer, sizeof buffer), 5);
  ::close(pair[1]);
  pair[1] = -1;
  ASSERT_TRUE(waitFor([&] { return ends == 1; }));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_FALSE(channel);

  // Dropped while it delivers: nothing more runs, and the descriptor is closed.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  lines.clear();
  // The previous channel closed its end, so the pair can be refilled. This one has no callback for
  // the end.
  channel = std::make_unique<LineChannel>(pair[0], 8, [&](const std::vector<std::string>& got) {
    lines.insert(lines.end(), got.begin(), got.end());
    if (lines.back() == "drop") channel.reset();
  });
  ASSERT_TRUE(foundation::sendAll(pair[1], "drop\n"));
  ASSERT_TRUE(waitFor([&] { return !channel; }));
  EXPECT_FALSE(foundation::sendAll(pair[1], "after\n"));
  EXPECT_EQ(lines, std::vector<std::string>{"drop"});
}

}  // namespace
