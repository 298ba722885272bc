#pragma once

#include <functional>
#include <memory>
#include <string>

namespace foundation {

// The app's process on the device: where its files live, and what ends with it. The device
// sets the directories at boot; tests relaunch the app in-process with `terminate`.
class AppProcess {
 public:
  static void setDirectories(std::string containerDirectory, std::string systemDirectory);
  // The app's own container (its Library/Preferences holds the defaults).
  static const std::string& containerDirectory();
  // The system's area of the device (VPN preferences, keychain).
  static const std::string& systemDirectory();

  // Registers a hook that runs when the process ends: flush state, drop shared instances.
  static void atExit(std::function<void()> hook);
  // Ends the process's state: runs the hooks, newest first, and forgets them.
  static void terminate();
};

// One shared instance per app process, made on first use and dropped at `terminate`.
template <typename T>
T& processShared() {
  static std::shared_ptr<T> instance;
  if (!instance) {
    instance = std::make_shared<T>();
    AppProcess::atExit([] { instance.reset(); });
  }
  return *instance;
}

}  // namespace foundation
