#pragma once

#include <cstdint>

namespace velquor {

enum class appStates : std::uint8_t { inProcess = 0, idle = 1 };

// The app's run-time state, shared by every screen; not persisted.
class VelquorSingleton {
 public:
  static VelquorSingleton& shared();

  bool isAdAnyAdDisplaying = false;
  appStates appState = appStates::idle;
};

}  // namespace velquor
