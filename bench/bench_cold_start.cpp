// Cold start of the `velquor` program: from exec to the first screen installed, wall time and
// the process's peak resident memory. Each iteration starts the real binary on the simulated
// device with a script that quits as soon as the screen shows; the ad SDK answers at once, so
// the figure is the app's own start-up, not the SDK's simulated delays. Each iteration also
// runs `minimal_program`, which loads the same libraries and returns: the counters give its
// figures and the ratios of the app's to them (time_ratio, rss_ratio; the goal is 1.5 or less).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "testing/TestDevice.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  bool ok = false;
  std::string output;
  double seconds = 0;
  long peakKiB = 0;
};

// Runs the program with the arguments; stdout is collected, stderr discarded.
Run runProgram(std::vector<std::string> args) {
  Run run;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return run;
  }
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
    run.output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
  long peakKiB = 0, minimalPeakKiB = 0;
  double seconds = 0, minimalSeconds = 0;
  for (auto _ : state) {
    if (freshEachTime) {
      std::error_code ec;
      fs::remove_all(dataDir, ec);
    }
    const Run run = runVelquor(dataDir, script);
    if (!run.ok || run.output.find(expected) == std::string::npos) {
      state.SkipWithError(("velquor did not reach the screen: " + run.output).c_str());
      return;
    }
    const Run minimal = runProgram({MINIMAL_BINARY});
    if (!minimal.ok) {
      state.SkipWithError("the minimal program failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    seconds += run.seconds;
    minimalSeconds += minimal.seconds;
    peakKiB = std::max(peakKiB, run.peakKiB);
    minimalPeakKiB = std::max(minimalPeakKiB, minimal.peakKiB);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  state.counters["minimal_ms"] = minimalSeconds / n * 1000.0;
  state.counters["minimal_rss_MiB"] = static_cast<double>(minimalPeakKiB) / 1024.0;
  state.counters["time_ratio"] = seconds / minimalSeconds;
  state.counters["rss_ratio"] = static_cast<double>(peakKiB) / static_cast<double>(minimalPeakKiB);
}

// A later run: launch screen, ad SDK start, app-open answer, main screen.
void BM_ColdStartToMainScreen(benchmark::State& state) {
  Scratch scratch;
  const auto device = scratch.dir("device");
  const auto setUp = scratch.file(
      "setup.txt",
      "wait-for acceptButton 10\ntap acceptButton\nwait-for closeButton 10\ntap closeButton\n"
      "wait-for startButton 10\nquit\n");
  if (runVelquor(device, setUp).output.find("startButton can be tapped") == std::string::npos) {
    state.SkipWithError("could not accept consent on the bench device");
    return;
  }
  const auto script = scratch.file("main.txt", "wait-for startButton 10\nquit\n");
  measure(state, device, script, "startButton can be tapped", false);
}
BENCHMARK(BM_ColdStartToMainScreen)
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
