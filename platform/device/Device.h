#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>

#include "foundation/Clock.h"
#include "foundation/Error.h"

namespace device {

enum class VpnPermission { allow, deny };
enum class PhotoPermission { allow, deny };
// How the user leaves the system's mail composer; `ask`: the composer waits for the shell.
enum class MailAnswer { ask, send, cancel, save, fail };

// How the device's network looks to the app: the kernel's routing table, or a forced state.
enum class NetworkState { system, wifi, cellular, down };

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
  // The simulated network (tools/world) the device runs in: its state directory, where the
  // system finds the stub resolver it points at the DNS configuration. Empty: the host's network.
  std::string worldDirectory;
  // A CA certificate file trusted besides the system's; empty: none. Verification of
  // certificates and host names stays on whatever is trusted.
  std::string extraCaFile;
  // The mail account set up on the device; empty: none, so apps cannot send mail themselves.
  std::string mailAccount;
  MailAnswer mailAnswer = MailAnswer::ask;
  // A folder of PNG and JPEG files: the photo library the picker offers; empty: no photos.
  std::string photoLibraryDirectory;
  PhotoPermission photoPermission = PhotoPermission::allow;
  // The tunnel providers installed with the app: provider bundle identifier -> the extension's
  // executable, which the system runs as a process of its own.
  std::map<std::string, std::string> tunnelExtensions;
};

// The simulated phone the app runs on. One device per process; `boot` installs it together
// with the main run loop on the given clock, on a data directory that `prepareDataDirectory`
// accepted.
class Device {
 public:
  static Device& current();
  static Device& boot(DeviceSettings settings, std::shared_ptr<foundation::Clock> clock);

  DeviceSettings& settings() { return settings_; }
  const DeviceSettings& settings() const { return settings_; }
  std::string appContainer() const;
  std::string systemArea() const;
  // Where the system's mail composer puts each message it sends, one RFC 5322 file each.
  std::string mailOutbox() const;
  // The container an app group shares between the app and its extensions (made on demand);
  // empty for a group name that is not a plain identifier.
  std::string appGroupContainer(const std::string& group) const;
  // The leading number of the system version ("14" of "14.2"); 0 when it has none.
  int systemMajorVersion() const;

  // The device's data directory when none is given: the user's own data home
  // ($XDG_DATA_HOME, else ~/.local/share) + velquor/device.
  static std::string defaultDataDirectory();
  // Makes the data directory ready for `boot`: missing directories are made 0700 whatever the
  // umask, and a directory reached through a symbolic link, owned by another user or not a
  // directory is refused, with an error in kErrorDomain that says why for a person.
  static constexpr const char* kErrorDomain = "DeviceDataDirectoryErrorDomain";
  // Every directory above it must be one only this user or the system can change (a sticky
  // one such as /tmp counts when the entry in it is this user's), and no level is reached
  // through a symbolic link. The device holds what it booted on open, and reaches every file in
  // it from there without following a link.
  static foundation::Expected<void> prepareDataDirectory(const std::string& path);
  // Takes the booted data directory for this process for as long as it runs: one app per device.
  // Fails, saying so for a person, while another process holds it.
  foundation::Expected<void> holdDataDirectory();

  // One instance per boot of the device, made on first use: what the phone keeps for as long
  // as it runs, across launches of the app (the SDK stand-ins' answers, a remembered prompt).
  template <typename T>
  T& shared() {
    auto& slot = shared_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *std::static_pointer_cast<T>(slot);
  }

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
  std::map<std::type_index, std::shared_ptr<void>> shared_;
};

}  // namespace device
