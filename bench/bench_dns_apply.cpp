// From a tap on START to the resolver's configuration durable on disk: validation, the rule of
// every top-level domain, the atomic, fsynced write of the system's VPN preferences, the
// completion on the main run loop, and the one write of the app's settings that the action's
// burst of changes makes. Measured against writing the same bytes of both files once each.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchMain.h"
#include "MainScreenApp.h"
#include "core/SettingsKeys.h"
#include "foundation/FileSystem.h"
#include "foundation/PropertyListSerialization.h"
#include "foundation/UserDefaults.h"
#include "network_extension/SystemVpnPreferences.h"
#include "sdk/DropDown.h"
#include "uikit/Driver.h"

namespace {

struct App : vbench::MainScreenApp {
  using MainScreenApp::MainScreenApp;
  // START, then the main run loop until the save's completion has run (within a limit).
  bool tapStartUntilSaved(bool connected) {
    if (!ui::Driver::tap("startButton")) return false;
    return settle([&] { return screen->isConnected() == connected; });
  }
  void closeResultScreen() {
    device.advance(0.5);
    ui::Driver::tap("closeButton");
    device.advance(0.5);
  }
};

// Inode of a file, 0 when it is missing: an atomic replace always gives a new one.
ino_t inodeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The applied entry is in both files: the system's preferences name its address, and the settings
// say a resolver is applied and which one was chosen.
const char* appliedEntryMissing(const foundation::Data& preferences,
                                const foundation::Data& defaults, const std::string& address,
                                const std::string& name) {
  const std::string_view bytes(reinterpret_cast<const char*>(preferences.data()),
                               preferences.size());
  if (bytes.find(address) == std::string_view::npos)
    return "the system's preferences do not hold the applied address";
  const auto settings = foundation::PropertyListSerialization::propertyListFromData(defaults);
  const auto* connected = settings ? settings->find(velquor::Constants::isConnected) : nullptr;
  const auto* chosen = settings ? settings->find("selectedDns") : nullptr;
  if (!connected || !connected->get<bool>() || !*connected->get<bool>())
    return "the settings do not say a resolver is applied";
  if (!chosen || !chosen->get<std::string>() || *chosen->get<std::string>() != name)
    return "the settings do not hold the chosen entry";
  return nullptr;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration is a pair: START until both files are durable (the system's preferences before
// the save's completion runs, the settings when the action's burst of work ends, which on the
// real clock is when the after-connect screen is shown), then, as the floor, one atomic replace
// of each file with the very bytes the apply wrote. `ratio` is the median apply over the median
// floor; the goal is 1.5 or less.
void BM_TapStartToBothFilesDurable(benchmark::State& state) {
  App app(false);
  const int ownEntries = static_cast<int>(state.range(1));
  if (ownEntries) {
    vbench::storeOwnEntries(ownEntries);
    app.device.terminateApp();  // launched again over what is on disk
  }
  app.open();
  const bool typed = state.range(0) != 0;
  // The manual entry is the list's first row, the catalogue's last entry its last row.
  const std::string name = typed ? "Custom DNS (Enter manually)" : "Quad9";
  if (!ui::Driver::tap("selectDnsButton") ||
      !ui::Driver::scroll(sdk::DropDown::listIdentifier,
                          typed ? ui::Driver::Scroll::top : ui::Driver::Scroll::bottom) ||
      !ui::Driver::tap(name))
    return state.SkipWithError("the resolver could not be chosen");
  const std::string defaults = foundation::UserDefaults::standard().path();
  const std::string preferences = ne::SystemVpnPreferences::shared().preferencesPath();
  std::vector<double> applies, floors;
  std::size_t settingsBytes = 0;
  bool odd = false;
  for (auto _ : state) {
    // A typed entry is typed anew before each START, as a user applying a new address does; the
    // manual row of the stored list changes with it.
    const std::string address = !typed ? "9.9.9.9" : (odd = !odd) ? "9.9.9.10" : "9.9.9.11";
    if (typed && (!ui::Driver::clear("dnsFirstTextField") ||
                  !ui::Driver::type("dnsFirstTextField", address))) {
      state.SkipWithError("the address could not be typed");
      break;
    }
    const ino_t before = inodeOf(defaults);
    const auto start = std::chrono::steady_clock::now();
    if (!app.tapStartUntilSaved(true)) {
      state.SkipWithError("START did not apply");
      break;
    }
    const double apply = secondsSince(start);
    if (inodeOf(defaults) == before) {
      state.SkipWithError("the settings were not written within the action's burst");
      break;
    }
    const auto defaultsBytes = foundation::fs::readFile(defaults);
    const auto preferencesBytes = foundation::fs::readFile(preferences);
    if (!defaultsBytes || !preferencesBytes) {
      state.SkipWithError("a file cannot be read back");
      break;
    }
    if (const char* missing =
            appliedEntryMissing(*preferencesBytes, *defaultsBytes, address, name)) {
      state.SkipWithError(missing);
      break;
    }
    settingsBytes = defaultsBytes->size();
    const auto floorStart = std::chrono::steady_clock::now();
    (void)foundation::fs::writeAtomically(preferences, *preferencesBytes, 0600);
    (void)foundation::fs::writeAtomically(defaults, *defaultsBytes, 0600);
    const double floor = secondsSince(floorStart);
    state.SetIterationTime(apply);
    applies.push_back(apply);
    floors.push_back(floor);

    app.closeResultScreen();
    if (!app.tapStartUntilSaved(false)) {
      state.SkipWithError("START did not remove the resolver");
      break;
    }
    app.closeResultScreen();
  }
  const double floor = vbench::median(floors);
  state.counters["apply_ms"] = vbench::median(applies) * 1000;
  state.counters["floor_ms"] = floor * 1000;
  state.counters["ratio"] = floor > 0 ? vbench::median(applies) / floor : 0;
  // The floor follows the size of the settings file, which holds the stored lists.
  state.counters["settings_kib"] = static_cast<double>(settingsBytes) / 1024;
  state.SetLabel(std::string(typed ? "typed entry" : "list entry") + ", " +
                 std::to_string(ownEntries) + " own entries");
}
// {typed, own entries}: the apply's cost must not grow with the user's own entries.
BENCHMARK(BM_TapStartToBothFilesDurable)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 10000})
    ->Args({1, 10000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

VBENCH_MAIN()
