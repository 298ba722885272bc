#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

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

// Parses argv; on --help, --version (which prints `version`) or an error prints to stdout/stderr
// and returns the exit code to use. Relative paths are taken from the caller's working directory.
std::variant<ProgramOptions, int> parseProgramOptions(int argc, char** argv,
                                                      const std::string& version = "");

// Boots the device the options describe and sets the app's HTTP trust and the SDK stand-ins'
// answers on it. Returns the
// refusal of the data directory, said for a person, and boots nothing then.
std::optional<std::string> bootDevice(const ProgramOptions& options,
                                      std::shared_ptr<foundation::Clock> clock);

}  // namespace shell
