// One measuring pass of the speed test (the speed-test view's own latency test, real DNS queries
// on the main run loop) over the catalogue's ten resolvers, against the sum of their round trips
// as `dig +tries=1` measures them in the same run: the overhead per resolver is what the app adds
// to the resolvers' own time (goal: at most 1 ms). A resolver that never answers costs both sides
// the 2 s limit. It also prints each resolver's figure beside dig's. Runs only inside a world:
//   tools/world/world run -- build/bench/bench_speed_test
//
// dig takes its times from the kernel's coarse clock, so each of its figures is a whole number of
// clock ticks (4 ms on a 250 Hz kernel): the best of a few comes out low by up to a tick, the mean
// of them is unbiased. Both are printed; the overhead uses the mean.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "ToolFigure.h"
#include "device/Device.h"
#include "foundation/Console.h"
#include "foundation/RunLoop.h"
#include "main_screen/SpeedTestView.h"
#include "resources/Resources.h"
#include "testing/TestDevice.h"
#include "uikit/Nib.h"
#include "velquor/BuildSettings.h"

namespace {

// dig's samples per resolver and pass (a short run takes two: enough to compare, not to average).
const int kDigSamples = vbench::shortRun() ? 2 : 9;
constexpr double kLimitSeconds = 2.0;  // the latency query's time limit

struct Figures {
  std::vector<std::string> names, addresses;
  std::vector<std::optional<double>> app;  // seconds, per resolver in measuring order
  std::vector<std::vector<double>> dig;    // seconds, the answered samples
};
Figures figures;

// dig's own figure for one query, in seconds; nothing when it got no answer.
std::optional<double> digOnce(const std::string& address) {
  const std::string command = "dig +tries=1 +time=" + std::to_string(int(kLimitSeconds)) + " @" +
                              address + " " + velquor::build::kLatencyQueryName + " A 2>/dev/null";
  static const std::regex time(";; Query time: ([0-9]+) msec");
  return toolSeconds(command, time);
}

double mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / v.size();
}

double best(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// The speed-test view on a device with the real clock, as the app builds it.
std::shared_ptr<velquor::SpeedTestView> makeView() {
  // Removed when the program ends, after the device's last write.
  static const vtest::TemporaryDirectory scratch;
  if (scratch.path().empty()) return nullptr;
  device::DeviceSettings settings;
  settings.dataDirectory = scratch.path() + "/device";
  settings.network = device::NetworkState::wifi;
  device::Device::boot(settings, std::make_shared<foundation::RealClock>());
  velquor::resources::registerAll();
  return std::make_shared<velquor::SpeedTestView>(ui::Rect{0, 0, 375, 812});
}

void BM_MeasuringPass(benchmark::State& state) {
  // The view's console lines would drown the figures.
  foundation::Console::setSink([](foundation::LogStream, const std::string&) {});
  auto view = makeView();
  if (!view) return state.SkipWithError("no scratch directory for the device");
  auto& loop = foundation::RunLoop::main();
  const auto& servers = view->dnsServersArray();
  figures = {};
  for (std::size_t i = 0; i < servers.size(); ++i) {
    figures.names.push_back(view->dnsServersNameArray().at(i));
    figures.addresses.push_back(servers[i].endPointFirst);
  }
  figures.dig.resize(servers.size());

  std::vector<double> passes, overheads, ownTimes;
  for (auto _ : state) {
    // One pass, as a restart runs it (the first test's extra pass is not part of it).
    bool ended = false;
    view->isFirstSearch = false;
    view->latencyTimeArray.clear();
    view->sortedServerArray.clear();
    view->selectedIndex = 0;
    view->searchDNSCompletionHandler = [&](bool) { ended = true; };
    const auto start = std::chrono::steady_clock::now();
    view->measureNextServer();
    loop.runUntil([&] { return ended; }, 60);
    const double pass =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ended || view->latencyTimeArray.size() != servers.size())
      return state.SkipWithError("the pass did not end");
    state.SetIterationTime(pass);
    passes.push_back(pass);
    figures.app = view->latencyTimeArray;
    // What the pass spends beyond the figures it shows (and the limits it waited out): the
    // app's own work between queries, free of dig's clock.
    double shown = 0;
    for (const auto& seconds : figures.app) shown += seconds ? *seconds : kLimitSeconds;
    ownTimes.push_back((pass - shown) / servers.size());

    // The same resolvers with dig, right after.
    double digSum = 0;
    for (std::size_t i = 0; i < servers.size(); ++i) {
      // Once is enough to see that a resolver the app found silent is silent for dig too.
      std::vector<double> samples;
      for (int n = 0; n < (figures.app[i] ? kDigSamples : 1); ++n)
        if (auto seconds = digOnce(figures.addresses[i])) samples.push_back(*seconds);
      figures.dig[i].insert(figures.dig[i].end(), samples.begin(), samples.end());
      if (samples.empty() != !figures.app[i])
        return state.SkipWithError(("the app and dig disagree on " + figures.names[i]).c_str());
      digSum += samples.empty() ? kLimitSeconds : mean(samples);
    }
    overheads.push_back((pass - digSum) / servers.size());
  }
  view.reset();
  ui::Nib::reset();
  foundation::Console::setSink({});

  std::sort(overheads.begin(), overheads.end());
  std::sort(passes.begin(), passes.end());
  std::sort(ownTimes.begin(), ownTimes.end());
  state.counters["resolvers"] = servers.size();
  state.counters["pass_ms"] = passes[passes.size() / 2] * 1000;
  state.counters["overhead_per_resolver_ms"] = overheads[overheads.size() / 2] * 1000;
  state.counters["beyond_figures_per_resolver_ms"] = ownTimes[ownTimes.size() / 2] * 1000;
}
BENCHMARK(BM_MeasuringPass)
    ->UseManualTime()
    ->Iterations(vbench::iterations(5))
    ->Unit(benchmark::kMillisecond);

void printFigures() {
  if (figures.app.empty()) return;
  std::printf("\n%-20s %-16s %9s %12s %11s %16s\n", "resolver", "address", "app_ms", "dig_mean_ms",
              "dig_best_ms", "app-dig_mean_ms");
  for (std::size_t i = 0; i < figures.app.size(); ++i) {
    const auto& dig = figures.dig[i];
    if (!figures.app[i]) {
      std::printf("%-20s %-16s %9s %12s %11s %16s\n", figures.names[i].c_str(),
                  figures.addresses[i].c_str(), "failed", dig.empty() ? "no answer" : "answered",
                  "", "");
      continue;
    }
    const double app = *figures.app[i] * 1000;
    std::printf("%-20s %-16s %9.2f %12.2f %11.2f %16.2f\n", figures.names[i].c_str(),
                figures.addresses[i].c_str(), app, mean(dig) * 1000, best(dig) * 1000,
                app - mean(dig) * 1000);
  }
  timespec tick{};
  ::clock_getres(CLOCK_REALTIME_COARSE, &tick);
  std::printf("(app: the last pass; dig: %d samples per pass, its clock ticks every %.0f ms)\n",
              kDigSamples, tick.tv_nsec / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("VELQUOR_WORLD")) {
    std::printf("bench_speed_test: not inside a world; run it as tools/world/world run -- %s\n",
                argv[0]);
    return 0;
  }
  const int status = vbench::runBenchmarks(argc, argv);
  printFigures();
  return status;
}
