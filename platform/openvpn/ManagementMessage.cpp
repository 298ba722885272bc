/*
 * Sorts one line of text into a ManagementMessage: known tags are tried first, then the bare
 * "END", then, inside a history reply, the untagged state form. What fits none becomes `other`
 * with the whole line as its text. Nothing is kept between calls, so the caller tracks whether a
 * history is open.
 */
#include "openvpn/ManagementMessage.h"

#include <array>
#include <utility>

namespace openvpn {

using Kind = ManagementMessage::Kind;

namespace {

// time,NAME,description,...: the text of a state, tagged or from the history.
ManagementMessage stateMessage(std::string_view line, std::string_view text) {
  ManagementMessage message{Kind::state, {}, std::string(text), {}};
  const auto first = message.text.find(',');
  if (first == std::string::npos) return {Kind::other, {}, std::string(line), {}};
  const auto second = message.text.find(',', first + 1);
  message.state = message.text.substr(
      first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (second != std::string::npos) {
    const auto third = message.text.find(',', second + 1);
    message.detail = message.text.substr(
        second + 1, third == std::string::npos ? std::string::npos : third - second - 1);
  }
  return message;
}

}  // namespace

ManagementMessage parseManagementLine(std::string_view line, bool inStateHistory) {
  static const std::array<std::pair<std::string_view, Kind>, 7> tags = {{
      {">STATE:", Kind::state},
      {">PASSWORD:", Kind::password},
      {">FATAL:", Kind::fatal},
      {">INFO:", Kind::info},
      {">LOG:", Kind::log},
      {"SUCCESS:", Kind::success},
      {"ERROR:", Kind::error},
  }};
  for (const auto& [tag, kind] : tags) {
    if (line.substr(0, tag.size()) != tag) continue;
    if (kind == Kind::state) return stateMessage(line, line.substr(tag.size()));
    // Leading spaces go because the provider looks for "Need " at the very start of the text.
    ManagementMessage message{kind, {}, std::string(line.substr(tag.size())), {}};
    while (!message.text.empty() && message.text.front() == ' ') message.text.erase(0, 1);
    return message;
  }
  // Tested before the history form, where "END", having no comma, would become `other` and leave
  // the history open.
  if (line == "END") return {Kind::end, {}, {}, {}};
  // A line starting with '>' is no history entry, even amid the reply.
  if (inStateHistory && !line.empty() && line.front() != '>') return stateMessage(line, line);
  return {Kind::other, {}, std::string(line), {}};
}

std::optional<ne::VPNStatus> statusForState(std::string_view state) {
  for (std::string_view connecting : {"CONNECTING", "WAIT", "AUTH", "GET_CONFIG", "ASSIGN_IP",
                                      "ADD_ROUTES", "RESOLVE", "TCP_CONNECT", "AUTH_PENDING"}) {
    if (state == connecting) return ne::VPNStatus::connecting;
  }
  if (state == "CONNECTED") return ne::VPNStatus::connected;
  if (state == "RECONNECTING") return ne::VPNStatus::reasserting;
  if (state == "EXITING") return ne::VPNStatus::disconnecting;
  // Unknown names also land here, and the provider then keeps its status.
  return std::nullopt;
}

}  // namespace openvpn
