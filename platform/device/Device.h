#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/Clock.h"

namespace device {

enum class VpnPermission { allow, deny };

// How the device's network looks to the app: the kernel's routing table, or a forced state.
enum class NetworkState { system, wifi, cellular, down };

// How the ad-mediation SDK answers: every load succeeds or fails, after a delay.
enum class AdOutcome { load, fail };

struct AdSettings {
  AdOutcome outcome = AdOutcome::load;
  // Seconds from a load request to its answer.
  double answerDelay = 1.0;
  // Seconds from the SDK's initialisation to its completion.
  double initializationDelay = 0.5;
};

// Which consent-management request the device makes fail.
enum class ConsentFailure { none, update, load };

struct ConsentSettings {
  bool required = false;
  bool formAvailable = true;
  ConsentFailure failure = ConsentFailure::none;
  // Seconds from a request to its answer (0: the next turn of the main run loop).
  double answerDelay = 0;
};

struct DeviceSettings {
  // Holds app/ (the app's container) and system/ (the system's area).
  std::string dataDirectory;
  double screenWidth = 375;
  double screenHeight = 812;
  NetworkState network = NetworkState::system;
  VpnPermission vpnPermission = VpnPermission::allow;
  // URL schemes of the other apps installed on the device.
  std::set<std::string> installedAppSchemes;
  std::string systemVersion = "17.0";
  std::string timeZone = "UTC";
  AdSettings ads;
  ConsentSettings consent;
};

// What the app asked of the system, for tests and the shell to read.
struct DeviceRecord {
  // Links the app opened, in order (web pages, the settings page, other apps).
  std::vector<std::string> openedUrls;
  // In-app store review prompts requested.
  int reviewRequests = 0;
};

// The simulated phone the app runs on. One device per process; `boot` installs it together
// with the main run loop on the given clock.
class Device {
 public:
  static Device& current();
  static Device& boot(DeviceSettings settings, std::shared_ptr<foundation::Clock> clock);

  DeviceSettings& settings() { return settings_; }
  const DeviceSettings& settings() const { return settings_; }
  std::string appContainer() const;
  std::string systemArea() const;
  DeviceRecord& record() { return record_; }

  // Ends the app's process state (flushes stores, drops shared instances); the device and its
  // files stay, so the next launch finds them.
  void terminateApp();

 private:
  explicit Device(DeviceSettings settings) : settings_(std::move(settings)) {}
  DeviceSettings settings_;
  DeviceRecord record_;
};

}  // namespace device
