#include "shell/ProgramOptions.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "network_extension/SystemVpnPreferences.h"

namespace shell {

std::variant<ProgramOptions, int> parseProgramOptions(int argc, char** argv) {
  ProgramOptions options;
  auto& s = options.device;
  s.dataDirectory = device::Device::defaultDataDirectory();
  std::vector<std::string> installed;
  std::string script;
  // Inside a simulated network (tools/world) the device uses its resolver and trusts its CA.
  if (const char* world = std::getenv("VELQUOR_WORLD"); world && *world) {
    s.worldDirectory = world;
    s.extraCaFile = (std::filesystem::path(world) / "ca.pem").string();
  }

  CLI::App app{"Velquor on the simulated device"};
  app.add_option("--data-dir", s.dataDirectory,
                 "The device's data directory (yours alone: made 0700; links are refused)")
      ->check([](const std::string& value) {
        return value.empty() ? std::string("the data directory cannot be empty") : std::string();
      })
      ->capture_default_str();
  app.add_option("--screen-height", s.screenHeight, "Main screen height in points")
      ->capture_default_str();
  app.add_option("--screen-width", s.screenWidth, "Main screen width in points")
      ->capture_default_str();
  app.add_option("--network", s.network,
                 "Network: system (kernel routes), up (same as wifi), wifi, cellular, down")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, device::NetworkState>{{"system", device::NetworkState::system},
                                                      {"up", device::NetworkState::wifi},
                                                      {"wifi", device::NetworkState::wifi},
                                                      {"cellular", device::NetworkState::cellular},
                                                      {"down", device::NetworkState::down}},
          CLI::ignore_case));
  app.add_option("--vpn-permission", s.vpnPermission, "Answer to VPN configuration prompts")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, device::VpnPermission>{{"allow", device::VpnPermission::allow},
                                                       {"deny", device::VpnPermission::deny}},
          CLI::ignore_case));
  app.add_option("--installed-app", installed, "URL scheme of another installed app (repeatable)");
  app.add_option("--system-version", s.systemVersion, "System version")->capture_default_str();
  app.add_option("--time-zone", s.timeZone, "Time zone (Olson name)")->capture_default_str();

  app.add_option("--tracking", options.tracking.answer, "Answer to the tracking-permission prompt")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, sdk::TrackingPermission>{{"allow", sdk::TrackingPermission::allow},
                                                         {"deny", sdk::TrackingPermission::deny}},
          CLI::ignore_case));
  auto& ads = options.ads;
  app.add_option("--ads", ads.outcome, "How ad requests end: load or fail")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, sdk::AdOutcome>{{"load", sdk::AdOutcome::load},
                                                {"fail", sdk::AdOutcome::fail}},
          CLI::ignore_case));
  app.add_option("--ad-delay", ads.answerDelay, "Seconds before an ad request is answered")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--ad-init-delay", ads.initializationDelay,
                 "Seconds the ad SDK takes to initialise")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  auto& consent = options.consent;
  app.add_option("--consent", consent.required, "Ad consent: required or not-required")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, bool>{{"required", true}, {"not-required", false}},
          CLI::ignore_case));
  app.add_option("--consent-form", consent.formAvailable, "Consent form: available or unavailable")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, bool>{{"available", true}, {"unavailable", false}},
          CLI::ignore_case));
  app.add_option("--consent-fails", consent.failure,
                 "Consent request that fails: update, load or none")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, sdk::ConsentFailure>{{"none", sdk::ConsentFailure::none},
                                                     {"update", sdk::ConsentFailure::update},
                                                     {"load", sdk::ConsentFailure::load}},
          CLI::ignore_case));
  app.add_option("--extra-ca-file", s.extraCaFile,
                 "A CA certificate file to trust besides the system's (inside a simulated "
                 "network: its CA)")
      ->check(CLI::ExistingFile)
      ->capture_default_str();
  app.add_option("--script", script, "Read commands from FILE instead of the terminal");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  s.installedAppSchemes.insert(installed.begin(), installed.end());
  // Absolute, so the paths still mean what the caller meant if the working directory changes.
  std::error_code ec;
  s.dataDirectory = std::filesystem::absolute(s.dataDirectory, ec).lexically_normal().string();
  if (!s.extraCaFile.empty()) {
    s.extraCaFile = std::filesystem::absolute(s.extraCaFile, ec).lexically_normal().string();
  }
  if (!script.empty()) options.scriptFile = script;
  return options;
}

std::optional<std::string> bootDevice(const ProgramOptions& options,
                                      std::shared_ptr<foundation::Clock> clock) {
  if (auto refusal = device::Device::prepareDataDirectory(options.device.dataDirectory))
    return refusal;
  device::Device::boot(options.device, std::move(clock));
  sdk::AdSdk::configuration() = options.ads;
  sdk::ConsentInformation::configuration() = options.consent;
  sdk::TrackingManager::configuration() = options.tracking;
  sdk::DynamicLinks::configuration() = options.links;
  // The system reads its saved configurations as it starts, and points the resolver at them.
  ne::SystemVpnPreferences::shared();
  return std::nullopt;
}

}  // namespace shell
