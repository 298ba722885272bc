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
  app.add_option("--network", s.network,
                 "Network: system (kernel routes), up (same as wifi), wifi, cellular, down")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, NetworkState>{{"system", NetworkState::system},
                                              {"up", NetworkState::wifi},
                                              {"wifi", NetworkState::wifi},
                                              {"cellular", NetworkState::cellular},
                                              {"down", NetworkState::down}},
          CLI::ignore_case));
  app.add_option("--vpn-permission", s.vpnPermission, "Answer to VPN configuration prompts")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, VpnPermission>{{"allow", VpnPermission::allow},
                                               {"deny", VpnPermission::deny}},
          CLI::ignore_case));
  app.add_option("--tracking", s.tracking, "Answer to the tracking-permission prompt")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, TrackingPermission>{{"allow", TrackingPermission::allow},
                                                    {"deny", TrackingPermission::deny}},
          CLI::ignore_case));
  app.add_option("--installed-app", installed, "URL scheme of another installed app (repeatable)");
  app.add_option("--system-version", s.systemVersion, "System version")->capture_default_str();
  app.add_option("--time-zone", s.timeZone, "Time zone (Olson name)")->capture_default_str();
  app.add_option("--ads", s.ads.outcome, "How ad requests end: load or fail")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, AdOutcome>{{"load", AdOutcome::load}, {"fail", AdOutcome::fail}},
          CLI::ignore_case));
  app.add_option("--ad-delay", s.ads.answerDelay, "Seconds before an ad request is answered")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--ad-init-delay", s.ads.initializationDelay,
                 "Seconds the ad SDK takes to initialise")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--consent", s.consent.required, "Ad consent: required or not-required")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, bool>{{"required", true}, {"not-required", false}},
          CLI::ignore_case));
  app.add_option("--consent-form", s.consent.formAvailable,
                 "Consent form: available or unavailable")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, bool>{{"available", true}, {"unavailable", false}},
          CLI::ignore_case));
  app.add_option("--consent-fails", s.consent.failure,
                 "Consent request that fails: update, load or none")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, ConsentFailure>{{"none", ConsentFailure::none},
                                                {"update", ConsentFailure::update},
                                                {"load", ConsentFailure::load}},
          CLI::ignore_case));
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
