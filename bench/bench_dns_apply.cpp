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

#include "MainScreenApp.h"
#include "foundation/FileSystem.h"
#include "foundation/UserDefaults.h"
#include "network_extension/SystemVpnPreferences.h"
#include "uikit/Driver.h"

namespace {

struct App : vbench::MainScreenApp {
  // START, then the main run loop until the save's completion has run.
  bool tapStartUntilSaved(bool connected) {
    if (!ui::Driver::tap("startButton")) return false;
    while (screen->isConnected != connected) device.advance(0);
    return true;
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

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration: START until both files are durable (the system's preferences before the save's
// completion runs, the settings once the action's burst of writes has gone out), then, as the
// floor, one atomic replace of each file with the very bytes the apply wrote. `ratio` is the
// apply's time over the floor's.
void BM_TapStartToBothFilesDurable(benchmark::State& state) {
  App app;
  ui::Driver::tap("selectDnsButton");
  ui::Driver::tap(state.range(0) ? "Custom DNS (Enter manually)" : "Cloudflare DNS");
  if (state.range(0)) {
    ui::Driver::clear("dnsFirstTextField");
    ui::Driver::type("dnsFirstTextField", "9.9.9.9");
  }
  const std::string defaults = foundation::UserDefaults::standard().path();
  const std::string preferences = ne::SystemVpnPreferences::shared().preferencesPath();
  double applySeconds = 0, floorSeconds = 0;
  for (auto _ : state) {
    const ino_t before = inodeOf(defaults);
    const auto start = std::chrono::steady_clock::now();
    if (!app.tapStartUntilSaved(true)) {
      state.SkipWithError("START did not apply");
      break;
    }
    app.device.advance(foundation::UserDefaults::kSynchronizeDelay);
    const double apply = secondsSince(start);
    if (inodeOf(defaults) == before) {
      state.SkipWithError("the settings were not written within the action's burst");
      break;
    }
    const auto defaultsBytes = foundation::fs::readFile(defaults);
    const auto preferencesBytes = foundation::fs::readFile(preferences);
    const auto floorStart = std::chrono::steady_clock::now();
    foundation::fs::writeAtomically(preferences, *preferencesBytes, 0600);
    foundation::fs::writeAtomically(defaults, *defaultsBytes, 0600);
    const double floor = secondsSince(floorStart);
    state.SetIterationTime(apply);
    applySeconds += apply;
    floorSeconds += floor;

    app.closeResultScreen();
    app.tapStartUntilSaved(false);
    app.closeResultScreen();
  }
  state.counters["floor_ms"] = floorSeconds * 1000 / std::max<double>(1, state.iterations());
  state.counters["ratio"] = floorSeconds > 0 ? applySeconds / floorSeconds : 0;
  state.SetLabel(state.range(0) ? "typed entry" : "list entry");
}
BENCHMARK(BM_TapStartToBothFilesDurable)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
