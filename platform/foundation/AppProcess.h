#pragma once

#include <functional>
#include <memory>
#include <string>

namespace foundation {

// The app's process on the device: who it is, where its files live, and what ends with it. The
// device sets the directories at boot and the app names itself at launch; tests relaunch the app
// in-process with `terminate`.
class AppProcess {
 public:
  // The app's bundle identifier, which names its stores (defaults file, keychain). Set it before
  // the first store is opened; an unnamed process stores under "unidentified".
  static void setBundleIdentifier(std::string identifier);
  static const std::string& bundleIdentifier();

  static void setDirectories(std::string containerDirectory, std::string systemDirectory);
  // The app's own container (its Library/Preferences holds the defaults).
  static const std::string& containerDirectory();
  // The system's area of the device (VPN preferences, keychain).
  static const std::string& systemDirectory();

  // Registers a hook that runs when the process ends: flush state, drop shared instances.
  static void atExit(std::function<void()> hook);
  // Ends the process's state: runs the hooks, newest first, and forgets them (the suspend hooks
  // too).
  static void terminate();

  // Registers a hook that runs whenever the app goes to the background, where the system may end
  // it without warning: write what is pending.
  static void atSuspend(std::function<void()> hook);
  // The app has entered the background: runs the suspend hooks, oldest first; they stay.
  static void suspend();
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
