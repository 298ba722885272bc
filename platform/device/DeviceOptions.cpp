#include "device/DeviceOptions.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <map>
#include <vector>

namespace device {

std::variant<DeviceOptions, int> parseDeviceOptions(int argc, char** argv) {
  DeviceOptions options;
  auto& s = options.settings;
  s.dataDirectory = (std::filesystem::current_path() / "device-data").string();
  std::vector<std::string> installed;
  std::string script;

  CLI::App app{"Velquor on the simulated device"};
  app.add_option("--data-dir", s.dataDirectory, "The device's data directory")
      ->capture_default_str();
  app.add_option("--screen-height", s.screenHeight, "Main screen height in points")
      ->capture_default_str();
  app.add_option("--screen-width", s.screenWidth, "Main screen width in points")
      ->capture_default_str();
  app.add_option("--network", s.network, "Network: system (kernel routes), wifi, cellular, down")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, NetworkState>{{"system", NetworkState::system},
                                              {"wifi", NetworkState::wifi},
                                              {"cellular", NetworkState::cellular},
                                              {"down", NetworkState::down}},
          CLI::ignore_case));
  app.add_option("--vpn-permission", s.vpnPermission, "Answer to VPN configuration prompts")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, VpnPermission>{{"allow", VpnPermission::allow},
                                               {"deny", VpnPermission::deny}},
          CLI::ignore_case));
  app.add_option("--installed-app", installed, "URL scheme of another installed app (repeatable)");
  app.add_option("--system-version", s.systemVersion, "System version")->capture_default_str();
  app.add_option("--time-zone", s.timeZone, "Time zone (Olson name)")->capture_default_str();
  app.add_option("--script", script, "Read commands from FILE instead of the terminal");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  s.installedAppSchemes.insert(installed.begin(), installed.end());
  if (!script.empty()) options.scriptFile = script;
  return options;
}

}  // namespace device
