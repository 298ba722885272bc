#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "network_extension/VPNStatus.h"

namespace openvpn {

// One line from the engine's management interface.
struct ManagementMessage {
  // `end` closes a reply of several lines (the state history).
  enum class Kind { state, password, fatal, info, log, success, error, end, other };
  Kind kind = Kind::other;
  std::string state;   // for `state`: the state's name (CONNECTED, RECONNECTING, ...)
  std::string text;    // the rest of the line after its tag
  std::string detail;  // for `state`: why the engine is in it (auth-failure, tls-error, ...)

  bool operator==(const ManagementMessage&) const = default;
};

// `inStateHistory`: the line belongs to the engine's answer to `state on all`, whose entries come
// without the ">STATE:" tag, oldest first, up to "END".
ManagementMessage parseManagementLine(std::string_view line, bool inStateHistory = false);

// What a state means for the system: CONNECTING, WAIT, AUTH, GET_CONFIG, ASSIGN_IP, ADD_ROUTES,
// RESOLVE, TCP_CONNECT and AUTH_PENDING -> connecting; CONNECTED -> connected; RECONNECTING ->
// reasserting; EXITING -> disconnecting; nullopt for a state that changes nothing.
std::optional<ne::VPNStatus> statusForState(std::string_view state);

// The longest line the management interface is read with; a longer one is dropped.
inline constexpr std::size_t kMaxManagementLineBytes = 16384;

}  // namespace openvpn
