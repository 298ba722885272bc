// The `velquor` program: boots the app on the simulated device and takes commands from the
// terminal or from a script.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/AppLaunch.h"
#include "core/VPNServerListViewModel.h"
#include "device/Device.h"
#include "foundation/Clock.h"
#include "resources/Resources.h"
#include "shell/ProgramOptions.h"
#include "shell/Shell.h"
#include "velquor/BuildSettings.h"

int main(int argc, char** argv) {
  // The server list comes from the build's host, which the device's own resolver finds or not;
  // the option points the app at another service (a test's, a staging one).
  std::string listURL = velquor::VPNServerListViewModel::listURL();
  shell::ProgramOption listOption{
      "--server-list-url", "URL", "Where the app fetches its VPN server list (https only)", listURL,
      [&](std::string_view value) -> std::optional<std::string> {
        constexpr std::string_view kScheme = "https://";
        if (!value.starts_with(kScheme) || value.size() == kScheme.size() ||
            value.find_first_of(" \t\r\n") != std::string_view::npos)
          return "is not an https address";
        listURL = std::string(value);
        return std::nullopt;
      }};
  auto parsed = shell::parseProgramOptions(
      argc, argv, {std::move(listOption)},
      std::string(velquor::build::kVersion) + " (build " + velquor::build::kBuildNumber + ")");
  if (auto* code = std::get_if<int>(&parsed)) return *code;
  auto& options = std::get<shell::ProgramOptions>(parsed);

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> script(nullptr, std::fclose);
  if (options.scriptFile) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(*options.scriptFile, ec))
      script.reset(std::fopen(options.scriptFile->c_str(), "r"));
    if (!script) {
      std::fprintf(stderr, "velquor: cannot read the script %s\n", options.scriptFile->c_str());
      return 1;
    }
  }

  // The packet-tunnel extension ships with the app, beside this program.
  std::error_code ec;
  const auto extension =
      std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "VelquorNetworkExtension";
  options.device.tunnelExtensions.emplace(velquor::build::kExtensionBundleIdentifier,
                                          extension.string());
  if (auto booted = shell::bootDevice(options, std::make_shared<foundation::RealClock>());
      !booted) {
    std::fprintf(stderr, "velquor: %s\n", booted.error().localizedDescription.c_str());
    return 1;
  }
  const auto& s = device::Device::current().settings();
  std::printf("device: data %s, screen %gx%g points, system %s\n", s.dataDirectory.c_str(),
              s.screenWidth, s.screenHeight, s.systemVersion.c_str());
  if (!s.worldDirectory.empty())
    std::printf("device: inside the simulated network %s\n", s.worldDirectory.c_str());
  velquor::VPNServerListViewModel::setListURL(listURL);
  std::fflush(stdout);

  velquor::resources::registerAll();
  shell::FileOutput out(stdout);
  shell::Shell shell(out);
  const bool terminal = !options.scriptFile && ::isatty(STDIN_FILENO) == 1;
  shell.setEchoCommands(!terminal);
  shell.setKeepGoing(options.keepGoing);
  // As the phone runs it: the system hands the launch to an `AppDelegate`, which names the scene
  // configuration; its `SceneDelegate` owns the window and picks the root screen. The app lives
  // until the shell ends its process.
  velquor::launchApp();
  return script ? shell.run(script.get()) : shell.runTerminal(STDIN_FILENO);
}
