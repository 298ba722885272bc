#pragma once

namespace velquor {

// When the VPN connection started, kept as text in the standard store so the connection clock
// survives a relaunch.
class VPNTime {
 public:
  static void saveStartTime();
  // Whole seconds since the stored start; a missing or unreadable start restarts the clock.
  static long elapsedSeconds();
};

}  // namespace velquor
