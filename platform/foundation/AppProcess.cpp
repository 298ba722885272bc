/*
 * Keeps the process-wide state of the simulated app: its directories, its identifier and two lists
 * of hooks. Everything lives in one static object made on first use, so other static code can
 * register hooks early. Suspending runs its list and keeps it, while terminating empties both
 * lists, after which the app can start again in the same process.
 */
#include "AppProcess.h"

#include <filesystem>
#include <vector>

namespace foundation {

namespace {
struct State {
  std::string container;
  std::string system;
  std::string bundleIdentifier = "unidentified";
  std::vector<std::function<void()>> hooks;
  std::vector<std::function<void()>> suspendHooks;
};
State& state() {
  static State s = [] {
    State made;
    made.container = (std::filesystem::temp_directory_path() / "velquor-device/app").string();
    made.system = (std::filesystem::temp_directory_path() / "velquor-device/system").string();
    return made;
  }();
  return s;
}
}  // namespace

void AppProcess::setDirectories(std::string containerDirectory, std::string systemDirectory) {
  state().container = std::move(containerDirectory);
  state().system = std::move(systemDirectory);
}

void AppProcess::setBundleIdentifier(std::string identifier) {
  state().bundleIdentifier = std::move(identifier);
}

const std::string& AppProcess::bundleIdentifier() {
  return state().bundleIdentifier;
}

const std::string& AppProcess::containerDirectory() {
  return state().container;
}
const std::string& AppProcess::systemDirectory() {
  return state().system;
}

void AppProcess::atExit(std::function<void()> hook) {
  state().hooks.push_back(std::move(hook));
}

void AppProcess::terminate() {
  // Hooks may register new ones (a flush touching another shared instance); run until quiet.
  while (!state().hooks.empty()) {
    // Taken out of the state before running, since a hook may call `atExit` and grow the list
    // being walked. What it adds runs in the next round.
    auto hooks = std::move(state().hooks);
    state().hooks.clear();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
  }
  state().suspendHooks.clear();
}

void AppProcess::atSuspend(std::function<void()> hook) {
  state().suspendHooks.push_back(std::move(hook));
}

void AppProcess::suspend() {
  // A hook may register another (a flush making a shared instance); it runs next time.
  const auto hooks = state().suspendHooks;
  for (const auto& hook : hooks) hook();
}

}  // namespace foundation
