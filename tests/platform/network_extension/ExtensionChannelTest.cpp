/*
 * Checks the text line that carries an extension's end reason: an error is encoded, parsed back
 * and compared, then malformed lines are refused. Encoding may alter the text to keep the line
 * valid, but must keep the code.
 */
#include <gtest/gtest.h>

#include "network_extension/ExtensionChannel.h"
#include "network_extension/VPNError.h"

namespace {

namespace channel = ne::extensionchannel;
using Reason = ne::VPNConnectionErrorCode;

// The reason reaches the app's log: it must fit a control line (a longer one is dropped whole)
// and carry no control characters.
TEST(ExtensionChannelTest, AnEndReasonFitsOneControlLineAndReadsBack) {
  const auto plain =
      ne::makeVPNConnectionError(Reason::engineExited, "openvpn ended (exit status 3)");
  EXPECT_EQ(channel::parseEndedLine(channel::endedLine(plain)), plain);

  // The 1000 trailing characters push the text towards the size limit, while the newline, carriage
  // return and escape test the replacement.
  const auto hostile = ne::makeVPNConnectionError(
      Reason::configurationRefused, "bad\n STATUS 3\r\x1b[2J" + std::string(1000, 'x'));
  const std::string line = channel::endedLine(hostile);
  EXPECT_LE(line.size(), channel::kMaxControlLineBytes);
  for (char c : line) EXPECT_TRUE(c >= ' ' && c < 127) << int(c);
  auto read = channel::parseEndedLine(line);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->code, static_cast<long>(Reason::configurationRefused));
  // Each control character becomes one question mark; rfind from position 0 makes this a prefix
  // check, as the tail may be cut.
  EXPECT_EQ(read->localizedDescription.rfind("bad? STATUS 3??[2Jxx", 0), 0u);

  for (const char* bad : {"ENDED 0 none", "ENDED 9 unknown", "ENDED 12 two digits", "ENDED x",
                          "ENDED 3", "STATUS 1", "ENDED  3 text"}) {
    EXPECT_EQ(channel::parseEndedLine(bad), std::nullopt) << bad;
  }
}

}  // namespace
