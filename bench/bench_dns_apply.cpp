// From a tap on START to the resolver's configuration durable in the system's VPN preferences:
// validation, the rule of every top-level domain, the atomic, fsynced write of the preferences
// file, and the completion on the main run loop (the user defaults' own writes included).
#include <benchmark/benchmark.h>

#include <memory>

#include "MainScreenApp.h"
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

void BM_TapStartToConfigurationOnDisk(benchmark::State& state) {
  App app;
  ui::Driver::tap("selectDnsButton");
  ui::Driver::tap(state.range(0) ? "Custom DNS (Enter manually)" : "Cloudflare DNS");
  if (state.range(0)) {
    ui::Driver::clear("dnsFirstTextField");
    ui::Driver::type("dnsFirstTextField", "9.9.9.9");
  }
  for (auto _ : state) {
    if (!app.tapStartUntilSaved(true)) {
      state.SkipWithError("START did not apply");
      break;
    }
    state.PauseTiming();
    app.closeResultScreen();
    app.tapStartUntilSaved(false);
    app.closeResultScreen();
    state.ResumeTiming();
  }
  state.SetLabel(state.range(0) ? "typed entry" : "list entry");
}
BENCHMARK(BM_TapStartToConfigurationOnDisk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
