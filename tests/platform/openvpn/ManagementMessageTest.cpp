#include <gtest/gtest.h>

#include <string>

#include "foundation/LineReader.h"
#include "openvpn/ManagementMessage.h"

namespace {

using openvpn::ManagementMessage;
using Kind = ManagementMessage::Kind;
using ne::VPNStatus;

// The engine's bytes as the provider reads them: cut into lines, each line one message.
class Reader {
 public:
  std::vector<ManagementMessage> feed(std::string_view bytes) {
    std::vector<ManagementMessage> messages;
    for (const auto& line : lines_.feed(bytes))
      messages.push_back(openvpn::parseManagementLine(line));
    return messages;
  }

 private:
  foundation::LineReader lines_{openvpn::kMaxManagementLineBytes};
};

TEST(ManagementMessageTest, SplitsChunkedCRLFLinesIntoMessages) {
  Reader reader;
  EXPECT_TRUE(reader.feed(">INFO:OpenVPN Management Interface\r\n>STATE:17,WA").size() == 1);
  auto messages = reader.feed("IT,,,,,,\r\n>PASSWORD:Need 'Private Key' password\r\nSUCCESS: ok\n");
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], (ManagementMessage{Kind::state, "WAIT", "17,WAIT,,,,,,"}));
  EXPECT_EQ(messages[1], (ManagementMessage{Kind::password, "", "Need 'Private Key' password"}));
  EXPECT_EQ(messages[2].kind, Kind::success);

  // A line beyond the limit is dropped whole; the next one reads normally.
  auto after = reader.feed(std::string(openvpn::kMaxManagementLineBytes + 1, 'x') +
                           "\n>FATAL:Cannot open TUN/TAP dev\n");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], (ManagementMessage{Kind::fatal, "", "Cannot open TUN/TAP dev"}));
  EXPECT_EQ(openvpn::parseManagementLine(">STATE:no-commas").kind, Kind::other);
}

// The answer to `state on all`: the states so far come untagged, up to "END"; what is tagged
// keeps its meaning inside it, and an untagged line outside it is no state.
TEST(ManagementMessageTest, ReadsTheStateHistoryOnlyWhereItIsOne) {
  using openvpn::parseManagementLine;
  EXPECT_EQ(
      parseManagementLine("1797549995,CONNECTED,SUCCESS,198.18.1.2,203.0.113.101,1194,,", true),
      (ManagementMessage{Kind::state, "CONNECTED",
                         "1797549995,CONNECTED,SUCCESS,198.18.1.2,203.0.113.101,1194,,",
                         "SUCCESS"}));
  EXPECT_EQ(parseManagementLine("1797549995,WAIT", true),
            (ManagementMessage{Kind::state, "WAIT", "1797549995,WAIT"}));
  EXPECT_EQ(parseManagementLine("END", true).kind, Kind::end);
  EXPECT_EQ(parseManagementLine("SUCCESS: real-time state notification set to ON", true).kind,
            Kind::success);
  EXPECT_EQ(parseManagementLine(">PASSWORD:Verification Failed: 'Auth'", true).kind,
            Kind::password);
  EXPECT_EQ(parseManagementLine("no-commas", true).kind, Kind::other);
  EXPECT_EQ(parseManagementLine("1797549995,CONNECTED,SUCCESS").kind, Kind::other);
}

TEST(ManagementMessageTest, MapsEngineStatesToStatuses) {
  const std::vector<std::pair<std::string, std::optional<VPNStatus>>> cases = {
      {"CONNECTING", VPNStatus::connecting}, {"WAIT", VPNStatus::connecting},
      {"AUTH", VPNStatus::connecting},       {"GET_CONFIG", VPNStatus::connecting},
      {"ASSIGN_IP", VPNStatus::connecting},  {"ADD_ROUTES", VPNStatus::connecting},
      {"CONNECTED", VPNStatus::connected},   {"RECONNECTING", VPNStatus::reasserting},
      {"EXITING", VPNStatus::disconnecting}, {"TCP_CONNECT", VPNStatus::connecting},
      {"connected", std::nullopt},           {"", std::nullopt},
  };
  for (const auto& [state, status] : cases)
    EXPECT_EQ(openvpn::statusForState(state), status) << state;
}

}  // namespace
