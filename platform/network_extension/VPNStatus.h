#pragma once

namespace ne {

// The state of a configuration's tunnel, numbered as the app reads it.
enum class VPNStatus : int {
  invalid = 0,
  disconnected = 1,
  connecting = 2,
  connected = 3,
  reasserting = 4,
  disconnecting = 5
};

// Posted on the main run loop with the configuration's connection as object.
inline constexpr char kVPNStatusDidChangeNotification[] = "NEVPNStatusDidChangeNotification";

}  // namespace ne
