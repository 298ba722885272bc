/*
 * Turns the program's command line into device settings. It builds a table of options whose
 * functions write straight into the settings being filled, then walks the arguments once, looks
 * each name up in the table and hands the value to that entry. The help text is printed from the
 * same table, so a new option needs just one entry. The first argument that cannot be used ends
 * the walk with exit code 2; a request for help ends it with 0.
 */
#include "device/DeviceOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace device {

namespace {

// One option of the program: its name, its value's name and help, and what a value does. A
// parser of our own, since a general one costs the program's start more than its whole screen.
struct Option {
  const char* name;
  // Only shown, after the name in the help and in the error texts; `apply` alone decides what is
  // accepted.
  const char* value;
  const char* help;
  // Applies the value; false when the value is not one the option takes.
  std::function<bool(std::string_view)> apply;
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower needs a value that fits an unsigned char, so a char that is negative (a
           // non-ASCII byte) must be cast first.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// An option whose value is one of the given words, in any case.
template <typename T>
std::function<bool(std::string_view)> oneOf(T& target,
                                            std::vector<std::pair<const char*, T>> words) {
  // The function keeps a reference to the target, so it may be called only while the target lives.
  // The words move in and stay with it.
  return [&target, words = std::move(words)](std::string_view text) {
    for (const auto& [word, value] : words) {
      if (sameIgnoringCase(text, word)) {
        target = value;
        return true;
      }
    }
    return false;
  };
}

std::function<bool(std::string_view)> number(double& target, bool nonNegative) {
  return [&target, nonNegative](std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "2.5" passes, while "2.5s" stops at the "s" and is refused,
    // as is an empty text. The target is written only after these checks, so a refused value
    // leaves it as it was.
    if (ec != std::errc() || end != text.data() + text.size() || (nonNegative && value < 0))
      return false;
    target = value;
    return true;
  };
}

std::function<bool(std::string_view)> text(std::string& target) {
  return [&target](std::string_view value) {
    target = std::string(value);
    return true;
  };
}

void printHelp(const std::vector<Option>& options) {
  std::printf("Velquor on the simulated device\nUsage: velquor [OPTIONS]\n\nOptions:\n");
  std::printf("  %-38s %s\n", "-h,--help", "Print this help message and exit");
  for (const auto& option : options) {
    // Joined first, so that name and value are padded together as one column.
    const std::string left = std::string(option.name) + " " + option.value;
    std::printf("  %-38s %s\n", left.c_str(), option.help);
  }
}

}  // namespace

std::variant<DeviceOptions, int> parseDeviceOptions(int argc, char** argv) {
  DeviceOptions options;
  auto& s = options.settings;
  s.dataDirectory = (std::filesystem::current_path() / "device-data").string();
  std::string script;

  // The entries hold references to `options` and `script`, so both are declared before the table
  // and must not move while it is in use. The vector copies its entries, and the copies still
  // write to the same targets.
  const std::vector<Option> table = {
      {"--data-dir", "DIR", "The device's data directory", text(s.dataDirectory)},
      {"--screen-height", "POINTS", "Main screen height in points", number(s.screenHeight, false)},
      {"--screen-width", "POINTS", "Main screen width in points", number(s.screenWidth, false)},
      {"--network", "STATE",
       "Network: system (kernel routes), up (same as wifi), wifi, cellular, down",
       oneOf(s.network, {{"system", NetworkState::system},
                         {"up", NetworkState::wifi},
                         {"wifi", NetworkState::wifi},
                         {"cellular", NetworkState::cellular},
                         {"down", NetworkState::down}})},
      {"--vpn-permission", "allow|deny", "Answer to VPN configuration prompts",
       oneOf(s.vpnPermission, {{"allow", VpnPermission::allow}, {"deny", VpnPermission::deny}})},
      {"--tracking", "allow|deny", "Answer to the tracking-permission prompt",
       oneOf(s.tracking,
             {{"allow", TrackingPermission::allow}, {"deny", TrackingPermission::deny}})},
      {"--installed-app", "SCHEME", "URL scheme of another installed app (repeatable)",
       [&](std::string_view value) {
         // Adds to what earlier uses of the option gave, where the other options replace.
         s.installedAppSchemes.insert(std::string(value));
         return true;
       }},
      {"--system-version", "VERSION", "System version", text(s.systemVersion)},
      {"--time-zone", "NAME", "Time zone (Olson name)", text(s.timeZone)},
      {"--ads", "load|fail", "How ad requests end: load or fail",
       oneOf(s.ads.outcome, {{"load", AdOutcome::load}, {"fail", AdOutcome::fail}})},
      {"--ad-delay", "SECONDS", "Seconds before an ad request is answered",
       number(s.ads.answerDelay, true)},
      {"--ad-init-delay", "SECONDS", "Seconds the ad SDK takes to initialise",
       number(s.ads.initializationDelay, true)},
      {"--consent", "required|not-required", "Ad consent: required or not-required",
       oneOf(s.consent.required, {{"required", true}, {"not-required", false}})},
      {"--consent-form", "available|unavailable", "Consent form: available or unavailable",
       oneOf(s.consent.formAvailable, {{"available", true}, {"unavailable", false}})},
      {"--consent-fails", "update|load|none", "Consent request that fails: update, load or none",
       oneOf(s.consent.failure, {{"none", ConsentFailure::none},
                                 {"update", ConsentFailure::update},
                                 {"load", ConsentFailure::load}})},
      {"--script", "FILE", "Read commands from FILE instead of the terminal", text(script)},
  };

  auto fail = [](const std::string& message) {
    std::fprintf(stderr, "%s\nRun with --help for more information.\n", message.c_str());
    return 2;
  };
  // Values take effect as they are met: of "--network up --network down" the last one wins, and a
  // bad argument ahead of --help gives the error, not the help.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      printHelp(table);
      return 0;
    }
    // "--name value" or "--name=value".
    std::string_view name = arg;
    // Unset means there was no "=". "--script=" does have a value, an empty one, and so does not
    // take the next argument.
    std::optional<std::string_view> value;
    // "--ad-delay=2.5" gives the name "--ad-delay" and the value "2.5". The first "=" splits, so a
    // value may contain more of them.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const auto option =
        std::find_if(table.begin(), table.end(), [&](const Option& o) { return name == o.name; });
    if (option == table.end())
      return fail("The following argument was not expected: " + std::string(arg));
    if (!value) {
      if (i + 1 >= argc)
        return fail(std::string(name) + ": 1 required " + option->value + " missing");
      // The next argument is the value even if it starts with dashes. Moving `i` on keeps the loop
      // from reading it as a name.
      value = argv[++i];
    }
    if (!option->apply(*value))
      return fail(std::string(name) + ": " + std::string(*value) + " is not " + option->value);
  }
  if (!script.empty()) options.scriptFile = script;
  return options;
}

}  // namespace device
