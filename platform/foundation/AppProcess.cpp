#include "AppProcess.h"

#include <filesystem>
#include <vector>

namespace foundation {

namespace {
struct State {
  std::string container;
  std::string system;
  std::vector<std::function<void()>> hooks;
};
State& state() {
  static State s{(std::filesystem::temp_directory_path() / "velquor-device/app").string(),
                 (std::filesystem::temp_directory_path() / "velquor-device/system").string(),
                 {}};
  return s;
}
}  // namespace

void AppProcess::setDirectories(std::string containerDirectory, std::string systemDirectory) {
  state().container = std::move(containerDirectory);
  state().system = std::move(systemDirectory);
}

const std::string& AppProcess::containerDirectory() { return state().container; }
const std::string& AppProcess::systemDirectory() { return state().system; }

void AppProcess::atExit(std::function<void()> hook) { state().hooks.push_back(std::move(hook)); }

void AppProcess::terminate() {
  // Hooks may register new ones (a flush touching another shared instance); run until quiet.
  while (!state().hooks.empty()) {
    auto hooks = std::move(state().hooks);
    state().hooks.clear();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
  }
}

}  // namespace foundation
