#include "device/Device.h"

#include <filesystem>

#include "foundation/AppProcess.h"
#include "foundation/Date.h"
#include "foundation/FileSystem.h"
#include "foundation/RunLoop.h"
#include "net/Reachability.h"

namespace device {

namespace {
std::unique_ptr<Device>& slot() {
  static std::unique_ptr<Device> device;
  return device;
}

std::string defaultDataDirectory() {
  return (std::filesystem::temp_directory_path() / "velquor-device").string();
}
}  // namespace

Device& Device::current() {
  if (!slot()) boot(DeviceSettings{}, std::make_shared<foundation::RealClock>());
  return *slot();
}

Device& Device::boot(DeviceSettings settings, std::shared_ptr<foundation::Clock> clock) {
  if (settings.dataDirectory.empty()) settings.dataDirectory = defaultDataDirectory();
  if (slot()) slot()->terminateApp();
  static std::uint64_t boots = 0;
  slot().reset(new Device(std::move(settings), ++boots));
  Device& device = *slot();
  foundation::fs::createDirectories(device.appContainer(), 0700);
  foundation::fs::createDirectories(device.systemArea(), 0700);
  foundation::AppProcess::setDirectories(device.appContainer(), device.systemArea());
  foundation::DateFormatter::setTimeZone(device.settings_.timeZone);
  foundation::RunLoop::setMain(std::make_shared<foundation::RunLoop>(std::move(clock)));
  net::Reachability::setFactory([]() -> std::shared_ptr<net::Reachability> {
    switch (Device::current().settings().network) {
      case NetworkState::system: return net::Reachability::kernelRoute();
      case NetworkState::wifi: return net::Reachability::fixed(net::ReachabilityStatus::wifi);
      case NetworkState::cellular:
        return net::Reachability::fixed(net::ReachabilityStatus::cellular);
      case NetworkState::down: return net::Reachability::fixed(net::ReachabilityStatus::unavailable);
    }
    return nullptr;
  });
  return device;
}

std::string Device::appContainer() const {
  return (std::filesystem::path(settings_.dataDirectory) / "app").string();
}

std::string Device::systemArea() const {
  return (std::filesystem::path(settings_.dataDirectory) / "system").string();
}

int Device::systemMajorVersion() const {
  int major = 0;
  for (char c : settings_.systemVersion) {
    if (c < '0' || c > '9') break;
    if (major > 1000) return 0;  // no system has such a number: not a version
    major = major * 10 + (c - '0');
  }
  return major;
}

void Device::terminateApp() { foundation::AppProcess::terminate(); }

}  // namespace device
