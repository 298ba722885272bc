#pragma once

#include <optional>
#include <variant>
#include <string>

#include "device/Device.h"

namespace device {

// Command-line options of the `velquor` program: how the simulated device is set up.
struct DeviceOptions {
  DeviceSettings settings;
  std::optional<std::string> scriptFile;
};

// Parses argv; on --help or an error prints to stdout/stderr and returns the exit code to use.
std::variant<DeviceOptions, int> parseDeviceOptions(int argc, char** argv);

}  // namespace device
