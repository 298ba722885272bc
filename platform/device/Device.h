#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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

// The tracking-permission prompt's answer.
enum class TrackingPermission { allow, deny };

// Which links the link SDKs take as theirs.
struct LinkSettings {
  // The app-events service handles links of this scheme.
  std::string appEventsScheme = "velquor-events";
  // Custom-scheme links of this scheme may carry a dynamic link (in their "link" parameter).
  std::string dynamicLinkScheme = "velquor";
  // Universal links on this host are dynamic links.
  std::string dynamicLinkDomain = "127.0.0.1";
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
  TrackingPermission tracking = TrackingPermission::allow;
  LinkSettings links;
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
  // Tracking-permission prompts shown, and the user's answer, which the system remembers.
  int trackingPrompts = 0;
  std::optional<bool> trackingAllowed;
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
  // The leading number of the system version ("14" of "14.2"); 0 when it has none.
  int systemMajorVersion() const;
  DeviceRecord& record() { return record_; }

  // Ends the app's process state (flushes stores, drops shared instances); the device and its
  // files stay, so the next launch finds them.
  void terminateApp();

  // Which boot of the process this device is (1, 2, ...): what lives only as long as one boot
  // (the VPN service's statuses) starts afresh when it changes.
  std::uint64_t bootNumber() const { return bootNumber_; }

 private:
  Device(DeviceSettings settings, std::uint64_t bootNumber)
      : settings_(std::move(settings)), bootNumber_(bootNumber) {}
  DeviceSettings settings_;
  std::uint64_t bootNumber_;
  DeviceRecord record_;
};

}  // namespace device
