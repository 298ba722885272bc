// Drives the system's VPN service as an app would, one step per run, so each run is a fresh
// launch of the app's process on the same device:
//   tunnel_probe DATA_DIR EXTENSION connect CLIENT.OVPN [SECONDS]  save, start, wait for connected
//   tunnel_probe DATA_DIR EXTENSION status                          the status after loading
//   tunnel_probe DATA_DIR EXTENSION stop [SECONDS]                   stop, wait for disconnected
//   tunnel_probe DATA_DIR EXTENSION watch SECONDS                    print statuses until
//   disconnected
// Every status change is printed as "<unix time> <status number>".
#include <sys/time.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "device/Device.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "network_extension/NetworkExtension.h"
#include "openvpn/ConfigurationBuilder.h"
#include "openvpn/ConfigurationParser.h"
#include "openvpn/ProviderConfiguration.h"
#include "velquor/BuildSettings.h"

namespace {

constexpr const char* kBundle = velquor::build::kExtensionBundleIdentifier;

double wallClock() {
  timeval now{};
  gettimeofday(&now, nullptr);
  return static_cast<double>(now.tv_sec) + now.tv_usec / 1e6;
}

template <typename Done>
bool runUntil(Done done, double seconds) {
  return foundation::RunLoop::main().runUntil(done, seconds);
}

std::shared_ptr<ne::TunnelProviderManager> loadManager() {
  std::shared_ptr<ne::TunnelProviderManager> found;
  bool loaded = false;
  ne::TunnelProviderManager::loadAllFromPreferences([&](auto managers, auto error) {
    loaded = true;
    if (!error && !managers.empty()) found = managers.front();
  });
  runUntil([&] { return loaded; }, 5);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: tunnel_probe DATA_DIR EXTENSION connect|status|stop|watch ...\n");
    return 2;
  }
  device::DeviceSettings settings;
  settings.dataDirectory = argv[1];
  settings.tunnelExtensions[kBundle] = argv[2];
  device::Device::boot(settings, std::make_shared<foundation::RealClock>());
  const std::string command = argv[3];
  const double seconds =
      argc > 5 ? std::stod(argv[5]) : (argc > 4 && command != "connect" ? std::stod(argv[4]) : 20);

  std::shared_ptr<ne::TunnelProviderManager> manager;
  if (command == "connect") {
    std::ifstream file(argv[4]);
    std::stringstream text;
    text << file.rdbuf();
    auto parsed = openvpn::ConfigurationParser::parsedText(text.str());
    if (!parsed) {
      std::printf("refused: %s\n", parsed.error().localizedDescription.c_str());
      return 1;
    }
    auto built = openvpn::ConfigurationBuilder(parsed->configuration).build();
    auto generated = openvpn::generatedTunnelProtocol(built, kBundle, "group.com.pelmora.velquor",
                                                      std::nullopt, std::nullopt);
    if (!generated) {
      std::printf("refused: %s\n", generated.error().localizedDescription.c_str());
      return 1;
    }
    manager = loadManager();
    if (!manager) manager = ne::TunnelProviderManager::create();
    manager->protocolConfiguration = std::make_shared<ne::TunnelProviderProtocol>(*generated);
    manager->localizedDescription = "Velquor";
    manager->isEnabled = true;
    bool saved = false;
    manager->saveToPreferences([&](auto error) {
      saved = true;
      if (error) std::printf("save failed: %s\n", error->localizedDescription.c_str());
    });
    runUntil([&] { return saved; }, 5);
  }
  manager = loadManager();
  if (!manager) {
    std::printf("no configuration\n");
    return 1;
  }
  auto session = manager->connection();
  ne::VPNStatus last = session->status();
  std::printf("%.3f %d\n", wallClock(), static_cast<int>(last));
  std::fflush(stdout);
  foundation::NotificationCenter::defaultCenter().addObserver(
      ne::kVPNStatusDidChangeNotification, nullptr, [&](const foundation::Notification&) {
        if (session->status() == last) return;
        last = session->status();
        std::printf("%.3f %d\n", wallClock(), static_cast<int>(last));
        std::fflush(stdout);
      });

  if (command == "status") return 0;
  if (command == "connect") {
    if (auto started = session->startTunnel(); !started) {
      std::printf("start failed: %s\n", started.error().localizedDescription.c_str());
      return 1;
    }
    bool left = false;  // the disconnected status it started from
    runUntil(
        [&] {
          left = left || last != ne::VPNStatus::disconnected;
          return last == ne::VPNStatus::connected || (left && last == ne::VPNStatus::disconnected);
        },
        seconds);
    return last == ne::VPNStatus::connected ? 0 : 1;
  }
  if (command == "stop") session->stopVPNTunnel();
  runUntil([&] { return last == ne::VPNStatus::disconnected; }, seconds);
  return last == ne::VPNStatus::disconnected ? 0 : 1;
}
