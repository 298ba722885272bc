// The `velquor` program: boots the app's device and shows what it holds.
#include <cstdio>
#include <variant>

#include "core/DeviceCategory.h"
#include "device/DeviceOptions.h"
#include "foundation/RunLoop.h"
#include "foundation/TextForm.h"
#include "foundation/UserDefaults.h"
#include "network_extension/TunnelProviderManager.h"

namespace {

void printStoredSettings() {
  const auto& values = foundation::UserDefaults::standard().dictionaryRepresentation();
  std::printf("stored settings: %zu\n", values.size());
  for (const auto& [key, value] : values) {
    // Property-list data stands for a list; show its size, not its bytes.
    std::printf("  %s = %s\n", key.c_str(), foundation::text::debugDescription(value).c_str());
  }
}

void printVpnConfigurations() {
  bool done = false;
  ne::TunnelProviderManager::loadAllFromPreferences(
      [&](ne::TunnelProviderManager::Managers managers, foundation::OptionalError error) {
        std::printf("saved VPN configurations: %zu\n", managers.size());
        for (const auto& m : managers) {
          const auto& p = m->protocolConfiguration;
          std::printf("  %s: server %s, on demand %s, enabled %s\n",
                      m->localizedDescription.value_or("(no description)").c_str(),
                      p && p->serverAddress ? p->serverAddress->c_str() : "(none)",
                      m->isOnDemandEnabled ? "true" : "false", m->isEnabled ? "true" : "false");
        }
        done = true;
      });
  foundation::RunLoop::main().runUntil([&] { return done; }, 5);
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = device::parseDeviceOptions(argc, argv);
  if (auto* code = std::get_if<int>(&parsed)) return *code;
  auto& options = std::get<device::DeviceOptions>(parsed);
  auto& device = device::Device::boot(options.settings, std::make_shared<foundation::RealClock>());

  const auto& s = device.settings();
  std::printf("device: data %s, screen %gx%g points, system %s\n", s.dataDirectory.c_str(),
              s.screenWidth, s.screenHeight, s.systemVersion.c_str());
  printStoredSettings();
  printVpnConfigurations();
  device.terminateApp();
  return 0;
}
