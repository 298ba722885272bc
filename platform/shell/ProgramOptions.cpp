/*
 * Turns the command line into settings for the simulated device and its SDK answers, then starts
 * the device with them. Parsing works from one table of options, which also produces the help
 * text; the function in a row checks a value and writes it straight into the ProgramOptions being
 * filled. Defaults and the environment go in first, so an argument overrides them. bootDevice
 * takes the finished options and depends on its order: directory prepared, device booted and
 * directory held, HTTP and SDK configurations set, and the saved VPN preferences loaded last.
 */
#include "shell/ProgramOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "net/HttpClient.h"
#include "network_extension/SystemVpnPreferences.h"

namespace shell {

namespace {

using Apply = std::function<std::optional<std::string>(std::string_view)>;

// The four-iterator form of std::equal also compares lengths, so "WiFi" matches "wifi" but "wi"
// does not. Only ASCII letters are folded, whatever the locale.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// An option whose value is one of the given words, in any case.
template <typename T>
Apply oneOf(T& target, std::vector<std::pair<const char*, T>> words) {
  // The target is captured by reference, so it must outlive the returned function. Two words may
  // share a value, as "up" and "wifi" do for --network. A refused word leaves the target as it
  // was.
  return [&target, words = std::move(words)](std::string_view text) -> std::optional<std::string> {
    std::string known;
    for (const auto& [word, value] : words) {
      if (sameIgnoringCase(text, word)) {
        target = value;
        return std::nullopt;
      }
      // The list grows during the search and is complete only when nothing matched, which is the
      // one case that uses it: "maybe" for --ads gives "is not one of load, fail".
      known += (known.empty() ? "" : ", ") + std::string(word);
    }
    return "is not one of " + known;
  };
}

// from_chars ignores the locale and takes no leading space or plus sign. The whole text must be
// used up, so "12px" is refused, and the finite check is needed because "inf" and "nan" do parse.
// The target is written only after every check has passed.
Apply number(double& target, bool nonNegative) {
  return [&target, nonNegative](std::string_view text) -> std::optional<std::string> {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
      return "is not a number";
    if (nonNegative && value < 0) return "is negative";
    target = value;
    return std::nullopt;
  };
}

// Takes whatever it is given, the empty string included; a setting that cannot be empty needs a
// check of its own, as --data-dir has.
Apply text(std::string& target) {
  return [&target](std::string_view value) -> std::optional<std::string> {
    target = std::string(value);
    return std::nullopt;
  };
}

// %g keeps six significant digits and drops trailing zeros, so a default of 844.0 is shown as
// "844" and 0.5 as "0.5".
std::string shown(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// The flags without a value are listed by hand because they are not in the table: the parser tests
// for them before it looks there. A new flag of that kind has to be added in both places.
void printHelp(const std::vector<ProgramOption>& options) {
  std::printf("Velquor on the simulated device\nUsage: velquor [OPTIONS]\n\nOptions:\n");
  std::printf("  %-36s %s\n", "-h,--help", "Print this help message and exit");
  std::printf("  %-36s %s\n", "--version", "Print the app's version and exit");
  std::printf("  %-36s %s\n", "--keep-going", "Run every line of a script; without it a script");
  std::printf("  %-36s %s\n", "", "stops, with exit code 1, at its first refused, unknown");
  std::printf("  %-36s %s\n", "", "or misused line or a wait that ran out");
  for (const auto& option : options) {
    std::string left = option.name + " " + option.value;
    if (!option.defaultValue.empty()) left += " [" + option.defaultValue + "]";
    // A long left column puts the help on a line of its own, still aligned.
    if (left.size() > 36)
      std::printf("  %s\n  %-36s %s\n", left.c_str(), "", option.help.c_str());
    else
      std::printf("  %-36s %s\n", left.c_str(), option.help.c_str());
  }
}

}  // namespace

// A parser of our own, since a general one costs the program's start more than its screen.
std::variant<ProgramOptions, int> parseProgramOptions(int argc, char** argv,
                                                      std::vector<ProgramOption> programOptions,
                                                      const std::string& version) {
  ProgramOptions options;
  auto& s = options.device;
  s.dataDirectory = device::Device::defaultDataDirectory();
  // Held apart because text() writes to a plain string, while scriptFile is an optional that must
  // stay unset when no script is named.
  std::string script;
  auto& ads = options.ads;
  auto& consent = options.consent;
  // Inside a simulated network (tools/world) the device uses its resolver and trusts its CA.
  if (const char* world = std::getenv("VELQUOR_WORLD"); world && *world) {
    s.worldDirectory = world;
    s.extraCaFile = (std::filesystem::path(world) / "ca.pem").string();
  }

  // Built after the defaults and the world's settings are in place, since the fourth column copies
  // them for the help. The functions refer to locals of this call, so the table must not outlive
  // it.
  std::vector<ProgramOption> table = {
      {"--data-dir", "DIR",
       "The device's data directory (yours alone: made 0700; links are refused)", s.dataDirectory,
       [&](std::string_view value) -> std::optional<std::string> {
         if (value.empty()) return "is refused: the data directory cannot be empty";
         s.dataDirectory = std::string(value);
         return std::nullopt;
       }},
      {"--screen-height", "POINTS", "Main screen height in points", shown(s.screenHeight),
       number(s.screenHeight, false)},
      {"--screen-width", "POINTS", "Main screen width in points", shown(s.screenWidth),
       number(s.screenWidth, false)},
      {"--network", "STATE",
       "Network: system (kernel routes), up (same as wifi), wifi, cellular, down", "",
       oneOf(s.network, {{"system", device::NetworkState::system},
                         {"up", device::NetworkState::wifi},
                         {"wifi", device::NetworkState::wifi},
                         {"cellular", device::NetworkState::cellular},
                         {"down", device::NetworkState::down}})},
      {"--vpn-permission", "allow|deny", "Answer to VPN configuration prompts", "",
       oneOf(s.vpnPermission,
             {{"allow", device::VpnPermission::allow}, {"deny", device::VpnPermission::deny}})},
      {"--installed-app", "SCHEME", "URL scheme of another installed app (repeatable)", "",
       [&](std::string_view value) -> std::optional<std::string> {
         // Adds to the schemes instead of replacing them, which is what makes the option
         // repeatable.
         s.installedAppSchemes.insert(std::string(value));
         return std::nullopt;
       }},
      {"--system-version", "VERSION", "System version", s.systemVersion, text(s.systemVersion)},
      {"--time-zone", "NAME", "Time zone (Olson name)", s.timeZone, text(s.timeZone)},
      {"--tracking", "allow|deny", "Answer to the tracking-permission prompt", "",
       oneOf(options.tracking.answer,
             {{"allow", sdk::TrackingPermission::allow}, {"deny", sdk::TrackingPermission::deny}})},
      {"--ads", "load|fail", "How ad requests end: load or fail", "",
       oneOf(ads.outcome, {{"load", sdk::AdOutcome::load}, {"fail", sdk::AdOutcome::fail}})},
      {"--ad-delay", "SECONDS", "Seconds before an ad request is answered", shown(ads.answerDelay),
       number(ads.answerDelay, true)},
      {"--ad-init-delay", "SECONDS", "Seconds the ad SDK takes to initialise",
       shown(ads.initializationDelay), number(ads.initializationDelay, true)},
      {"--consent", "required|not-required", "Ad consent: required or not-required", "",
       oneOf(consent.required, {{"required", true}, {"not-required", false}})},
      {"--consent-form", "available|unavailable", "Consent form: available or unavailable", "",
       oneOf(consent.formAvailable, {{"available", true}, {"unavailable", false}})},
      {"--consent-fails", "update|load|none", "Consent request that fails: update, load or none",
       "",
       oneOf(consent.failure, {{"none", sdk::ConsentFailure::none},
                               {"update", sdk::ConsentFailure::update},
                               {"load", sdk::ConsentFailure::load}})},
      {"--privacy-options", "required|not-required|unknown",
       "Privacy options the consent SDK asks for (default: required exactly when consent is)", "",
       [&](std::string_view value) -> std::optional<std::string> {
         using Status = sdk::PrivacyOptionsRequirementStatus;
         // These words are compared exactly, unlike those given to oneOf, so "Required" is refused
         // here.
         if (value == "required")
           consent.privacyOptions = Status::required;
         else if (value == "not-required")
           consent.privacyOptions = Status::notRequired;
         else if (value == "unknown")
           consent.privacyOptions = Status::unknown;
         else
           return "must be required, not-required or unknown";
         return std::nullopt;
       }},
      {"--mail-account", "ADDRESS", "The device's mail account (none: apps cannot send mail)", "",
       text(s.mailAccount)},
      {"--mail-answer", "ask|send|cancel|save|fail",
       "How the user leaves the mail composer (ask: the `mail` command answers)", "",
       oneOf(s.mailAnswer, {{"ask", device::MailAnswer::ask},
                            {"send", device::MailAnswer::send},
                            {"cancel", device::MailAnswer::cancel},
                            {"save", device::MailAnswer::save},
                            {"fail", device::MailAnswer::fail}})},
      {"--photo-library", "DIR", "A folder of PNG and JPEG files: the device's photo library", "",
       [&](std::string_view value) -> std::optional<std::string> {
         // With an error_code the file system calls do not throw: a path that is missing or cannot
         // be examined simply counts as no folder. The path is made absolute here, as the closing
         // step of the parser does not cover it.
         std::error_code ec;
         if (!std::filesystem::is_directory(std::string(value), ec)) return "is not a folder";
         s.photoLibraryDirectory = std::filesystem::absolute(std::string(value), ec).string();
         return std::nullopt;
       }},
      {"--photo-permission", "allow|deny", "Answer to the photo-library permission prompt", "",
       oneOf(s.photoPermission,
             {{"allow", device::PhotoPermission::allow}, {"deny", device::PhotoPermission::deny}})},
      {"--extra-ca-file", "FILE",
       "A CA certificate file to trust besides the system's (inside a simulated network: its CA)",
       s.extraCaFile,
       [&](std::string_view value) -> std::optional<std::string> {
         // This check sees only values given as arguments; the ca.pem path set from VELQUOR_WORLD
         // does not pass through it.
         std::error_code ec;
         if (!std::filesystem::is_regular_file(std::string(value), ec)) return "is not a file";
         s.extraCaFile = std::string(value);
         return std::nullopt;
       }},
      {"--script", "FILE", "Read commands from FILE instead of the terminal", "", text(script)},
  };
  // The caller's options go last and the search below takes the first match, so one that reuses a
  // device option's name would be listed in the help but not reached.
  std::move(programOptions.begin(), programOptions.end(), std::back_inserter(table));

  // Exit code 2 marks a bad command line, distinct from the 1 of a script that stopped.
  const auto fail = [](const std::string& message) {
    std::fprintf(stderr, "%s\nRun with --help for more information.\n", message.c_str());
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Arguments are handled strictly from left to right: "--help --bogus" prints the help and
    // returns 0, while "--bogus --help" fails first.
    if (arg == "-h" || arg == "--help") {
      printHelp(table);
      return 0;
    }
    if (arg == "--version") {
      std::printf("velquor %s\n", version.c_str());
      return 0;
    }
    if (arg == "--keep-going") {
      options.keepGoing = true;
      continue;
    }
    // "--name value" or "--name=value".
    std::string_view name = arg;
    std::optional<std::string_view> value;
    // Splits at the first equals sign, so "--data-dir=/a=b" gives the value "/a=b". "--script="
    // carries an empty value, which is not the same as a missing one and does not take the next
    // argument.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const auto option = std::find_if(table.begin(), table.end(),
                                     [&](const ProgramOption& o) { return name == o.name; });
    if (option == table.end())
      return fail("The following argument was not expected: " + std::string(arg));
    if (!value) {
      if (i + 1 >= argc)
        return fail(std::string(name) + ": a value " + option->value + " is missing");
      // The next argument is the value whatever it looks like, so "-5" can be given as a number,
      // and "--script --help" names a script called "--help".
      value = argv[++i];
    }
    if (auto refusal = option->apply(*value))
      return fail(std::string(name) + ": '" + std::string(*value) + "' " + *refusal);
  }
  // Absolute, so the paths still mean what the caller meant if the working directory changes.
  std::error_code ec;
  // lexically_normal works on the text alone: from /work, "a/../b" becomes "/work/b" without any
  // link being followed.
  s.dataDirectory = std::filesystem::absolute(s.dataDirectory, ec).lexically_normal().string();
  // An empty path must stay empty, since bootDevice reads it as no extra CA; made absolute, it
  // would no longer be empty.
  if (!s.extraCaFile.empty())
    s.extraCaFile = std::filesystem::absolute(s.extraCaFile, ec).lexically_normal().string();
  // An empty name, as from "--script=", leaves scriptFile unset, just as if the option had not
  // been given.
  if (!script.empty()) options.scriptFile = script;
  return options;
}

// Both early returns pass the refusal on before any HTTP or SDK configuration is touched. Those
// configurations are process-wide, so a second call replaces what the first one set.
foundation::Expected<void> bootDevice(const ProgramOptions& options,
                                      std::shared_ptr<foundation::Clock> clock) {
  if (auto prepared = device::Device::prepareDataDirectory(options.device.dataDirectory); !prepared)
    return prepared;
  // One app per device: held before anything in it is read or written.
  if (auto held = device::Device::boot(options.device, std::move(clock)).holdDataDirectory(); !held)
    return held;
  // The app's HTTP trust: the system store, plus the CA the device was told to trust (the
  // world's). Set here, not by the device, so the tunnel extension does not load the HTTP stack.
  net::HttpClient::Configuration http;
  // Without a CA file the field keeps its default, so an empty path is not handed on as a file
  // name.
  if (!options.device.extraCaFile.empty()) http.extraCaFile = options.device.extraCaFile;
  net::HttpClient::setDefaultConfiguration(std::move(http));
  sdk::AdSdk::configuration() = options.ads;
  sdk::ConsentInformation::configuration() = options.consent;
  sdk::TrackingManager::configuration() = options.tracking;
  sdk::DynamicLinks::configuration() = options.links;
  // The system reads its saved configurations as it starts, and points the resolver at them.
  ne::SystemVpnPreferences::shared();
  return {};
}

}  // namespace shell
