#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "device/Device.h"
#include "foundation/Clock.h"
#include "sdk/AdSdk.h"
#include "sdk/ConsentInformation.h"
#include "sdk/DynamicLinks.h"
#include "sdk/TrackingManager.h"

namespace shell {

// Command-line options of the `velquor` program: the simulated device and how the SDK
// stand-ins on it answer.
struct ProgramOptions {
  device::DeviceSettings device;
  sdk::AdConfiguration ads;
  sdk::ConsentConfiguration consent;
  sdk::TrackingConfiguration tracking;
  sdk::LinkConfiguration links;
  std::optional<std::string> scriptFile;
  // A script runs past the lines that do not succeed.
  bool keepGoing = false;
};

// One option of the program: its name, its value's name, help and the default the help shows
// (when not empty), and what a value does: returns why the value is refused, or nothing.
struct ProgramOption {
  std::string name;
  std::string value;
  std::string help;
  std::string defaultValue;
  std::function<std::optional<std::string>(std::string_view)> apply;
};

// Parses argv; on --help, --version (which prints `version`) or an error prints to stdout/stderr
// and returns the exit code to use. Relative paths are taken from the caller's working directory.
// `programOptions` are the program's own, taken and listed in the help after the device's.
std::variant<ProgramOptions, int> parseProgramOptions(
    int argc, char** argv, std::vector<ProgramOption> programOptions = {},
    const std::string& version = "");

// Boots the device the options describe and sets the app's HTTP trust and the SDK stand-ins'
// answers on it. Fails with the refusal of the data directory, said for a person, and boots
// nothing then.
foundation::Expected<void> bootDevice(const ProgramOptions& options,
                                      std::shared_ptr<foundation::Clock> clock);

}  // namespace shell
