#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/Device.h"
#include "foundation/Clock.h"
#include "foundation/Console.h"
#include "foundation/RunLoop.h"

namespace vtest {

// A device on a fresh temporary data directory, with a manual clock and the network forced up.
// Destroying it ends the app's process state and removes the directory.
class TestDevice {
 public:
  explicit TestDevice(device::DeviceSettings settings = defaultSettings());
  ~TestDevice();
  TestDevice(const TestDevice&) = delete;
  TestDevice& operator=(const TestDevice&) = delete;

  static device::DeviceSettings defaultSettings();

  device::Device& device() { return device::Device::current(); }
  device::DeviceSettings& settings() { return device().settings(); }
  foundation::RunLoop& loop() { return foundation::RunLoop::main(); }
  void advance(double seconds) { loop().advance(seconds); }
  const std::string& dataDirectory() const { return dataDirectory_; }
  // Ends the app's process (stores flushed, shared instances dropped); the files stay.
  void terminateApp() { device().terminateApp(); }

 private:
  std::string dataDirectory_;
};

// Collects console and system-log lines while alive.
class CapturedConsole {
 public:
  CapturedConsole();
  ~CapturedConsole();
  const std::vector<std::string>& console() const { return console_; }
  const std::vector<std::string>& systemLog() const { return systemLog_; }
  bool consoleContains(const std::string& line) const;
  void clear();

 private:
  std::vector<std::string> console_;
  std::vector<std::string> systemLog_;
};

// A fresh empty directory under the system's temporary directory, removed on destruction.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vtest
