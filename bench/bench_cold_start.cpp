// Cold start of the `velquor` program: from exec to the first screen installed, wall time and
// the process's peak resident memory. Each iteration starts the real binary on the simulated
// device with a script that quits as soon as the screen shows; the ad SDK answers at once, so
// the figure is the app's own start-up, not the SDK's simulated delays. Each iteration also
// runs `minimal_program`, which loads the same libraries and returns, the two in turn (which goes
// first alternates). Both are fresh processes: `run_measured` forks them from its own small
// image, since a child forked from this bench would count the bench's memory as its own peak.
// The counters give the minimal program's figures and the ratios of the app's to them
// (time_ratio the median of the pairs' ratios, rss_ratio of the median peaks).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "testing/TestDevice.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  bool ok = false;
  std::string output;
  double seconds = 0;
  long peakKiB = 0;
};

// Runs the program through `run_measured` (its figures on descriptor 3); stdout is collected,
// stderr discarded.
Run runProgram(std::vector<std::string> args) {
  Run run;
  int out[2], figures[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  if (::pipe2(figures, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  args.insert(args.begin(), {RUN_MEASURED_BINARY, "3"});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, figures[1], 3);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(figures[1]);
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
      run.output.append(buffer, static_cast<std::size_t>(n));
    std::string line;
    while ((n = ::read(figures[0], buffer, sizeof buffer)) > 0)
      line.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             std::sscanf(line.c_str(), "%ld %lf", &run.peakKiB, &run.seconds) == 2;
  }
  ::close(out[0]);
  ::close(figures[0]);
  return run;
}

// Runs velquor on the data directory with the script.
Run runVelquor(const std::string& dataDir, const std::string& script) {
  // The server list from a closed port on loopback: no resolver is asked for the service.
  return runProgram({VELQUOR_BINARY, "--data-dir", dataDir, "--network", "up", "--ad-delay", "0",
                     "--ad-init-delay", "0", "--server-list-url",
                     "https://127.0.0.1:1/vpn/list-v2.json", "--script", script});
}

// A temporary directory (removed with it) with the bench's files in it.
class Scratch {
 public:
  std::string file(const std::string& name, const std::string& text) const {
    const auto path = dir(name);
    std::ofstream(path) << text;
    return path;
  }
  std::string dir(const std::string& name) const {
    return (fs::path(directory_.path()) / name).string();
  }

 private:
  vtest::TemporaryDirectory directory_;
};

void measure(benchmark::State& state, const std::string& dataDir, const std::string& script,
             const std::string& expected, bool freshEachTime) {
  std::vector<double> seconds, minimalSeconds, timeRatios, peakKiB, minimalPeakKiB;
  for (auto _ : state) {
    const bool minimalFirst = seconds.size() % 2 == 1;
    Run minimal;
    if (minimalFirst) minimal = runProgram({MINIMAL_BINARY});
    if (freshEachTime) {
      std::error_code ec;
      fs::remove_all(dataDir, ec);
    }
    const Run run = runVelquor(dataDir, script);
    if (!minimalFirst) minimal = runProgram({MINIMAL_BINARY});
    if (!run.ok || run.output.find(expected) == std::string::npos) {
      state.SkipWithError(("velquor did not reach the screen: " + run.output).c_str());
      return;
    }
    if (!minimal.ok) {
      state.SkipWithError("the minimal program failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    seconds.push_back(run.seconds);
    minimalSeconds.push_back(minimal.seconds);
    timeRatios.push_back(run.seconds / minimal.seconds);
    peakKiB.push_back(static_cast<double>(run.peakKiB));
    minimalPeakKiB.push_back(static_cast<double>(minimal.peakKiB));
  }
  using vbench::median;
  state.counters["peak_rss_MiB"] = median(peakKiB) / 1024.0;
  state.counters["minimal_ms"] = median(minimalSeconds) * 1000.0;
  state.counters["minimal_rss_MiB"] = median(minimalPeakKiB) / 1024.0;
  state.counters["time_ratio"] = median(timeRatios);
  state.counters["rss_ratio"] = median(peakKiB) / median(minimalPeakKiB);
}

// A device on which the set-up script has run once.
bool prepare(const std::string& device, const std::string& setUp, const std::string& expected) {
  return runVelquor(device, setUp).output.find(expected) != std::string::npos;
}

// A later run: launch screen, ad SDK start, app-open answer, main screen; with a resolver applied
// earlier (Args 1) or not.
void BM_ColdStartToMainScreen(benchmark::State& state) {
  Scratch scratch;
  const auto device = scratch.dir("device");
  const std::string apply = state.range(0) ? "tap selectDnsButton\ntap Cloudflare DNS\n"
                                             "tap startButton\nwait-for closeButton 10\n"
                                             "tap closeButton\nwait-for startButton 10\nshow\n"
                                           : "";
  const auto setUp = scratch.file(
      "setup.txt",
      "wait-for acceptButton 10\ntap acceptButton\nwait-for closeButton 10\ntap closeButton\n"
      "wait-for startButton 10\n" +
          apply + "quit\n");
  if (!prepare(device, setUp, state.range(0) ? "(Cloudflare DNS)" : "startButton can be tapped")) {
    state.SkipWithError("could not set up the bench device");
    return;
  }
  const auto script = scratch.file("main.txt", "wait-for startButton 10\nquit\n");
  measure(state, device, script, "startButton can be tapped", false);
  state.SetLabel(state.range(0) ? "resolver applied" : "no resolver");
}
BENCHMARK(BM_ColdStartToMainScreen)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(vbench::iterations(20));

// A first run on a fresh device: the consent screen with its own consent view.
void BM_FirstRunToConsentScreen(benchmark::State& state) {
  Scratch scratch;
  const auto script = scratch.file("consent.txt", "wait-for acceptButton 10\nquit\n");
  measure(state, scratch.dir("device"), script, "acceptButton can be tapped", true);
}
BENCHMARK(BM_FirstRunToConsentScreen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(vbench::iterations(20));

}  // namespace

VBENCH_MAIN()
