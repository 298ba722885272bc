/*
 * Sets up the process-wide state a test runs on, the current device with its manual clock and the
 * console sink, along with temporary directories. Each destructor takes down what its object put
 * in place.
 */
#include "testing/TestDevice.h"

#include <algorithm>
#include <filesystem>

#include "foundation/AppProcess.h"
#include "foundation/FileSystem.h"

namespace vtest {

TemporaryDirectory::TemporaryDirectory()
    : path_(foundation::fs::makeTemporaryDirectory("velquor-test-").value_or("")) {}

TemporaryDirectory::~TemporaryDirectory() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

device::DeviceSettings TestDevice::defaultSettings() {
  device::DeviceSettings settings;
  settings.network = device::NetworkState::wifi;
  return settings;
}

TestDevice::TestDevice(device::DeviceSettings settings) {
  // A directory the caller names is used as given, and the destructor removes that one too.
  if (settings.dataDirectory.empty())
    settings.dataDirectory = foundation::fs::makeTemporaryDirectory("velquor-device-").value_or("");
  // Copied here because settings is moved into boot below.
  dataDirectory_ = settings.dataDirectory;
  // The app names itself at launch; tests that use its stores without launching it get the same
  // name, so a launch later in the test finds what they stored.
  foundation::AppProcess::setBundleIdentifier(VELQUOR_TEST_BUNDLE_IDENTIFIER);
  device::Device::boot(std::move(settings), std::make_shared<foundation::ManualClock>());
}

TestDevice::~TestDevice() {
  // Ending the app flushes its stores, so it comes before the directory is removed.
  device().terminateApp();
  foundation::RunLoop::setMain(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(dataDirectory_, ec);
}

CapturedConsole::CapturedConsole() {
  // The sink captures this object's address, so it must not outlive it; the destructor clears it.
  foundation::Console::setSink([this](foundation::LogStream stream, const std::string& line) {
    (stream == foundation::LogStream::console ? console_ : systemLog_).push_back(line);
  });
}

CapturedConsole::~CapturedConsole() {
  foundation::Console::setSink(nullptr);
}

// Compares whole lines: "ready" does not match a printed "ready now".
bool CapturedConsole::consoleContains(const std::string& line) const {
  return std::find(console_.begin(), console_.end(), line) != console_.end();
}

void CapturedConsole::clear() {
  console_.clear();
  systemLog_.clear();
}

}  // namespace vtest
