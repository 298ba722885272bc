// From the start request to `openvpn` reporting connected, through the system's VPN service and
// the extension process, against a bare `openvpn --config client.ovpn` to the same server in the
// same world and run (until its "Initialization Sequence Completed"), in alternated pairs. Also
// the resident memory (VmRSS) once connected: the extension's and its engine's together against
// the bare engine's. The counters give the medians and their ratios. Runs only inside a world,
// as root:
//   tools/world/world run -- build/bench/bench_tunnel
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "device/Device.h"
#include "foundation/RunLoop.h"
#include "network_extension/NetworkExtension.h"
#include "openvpn/ConfigurationBuilder.h"
#include "openvpn/ConfigurationParser.h"
#include "openvpn/ProviderConfiguration.h"
#include "testing/TestDevice.h"
#include "velquor/BuildSettings.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kBundle = velquor::build::kExtensionBundleIdentifier;

std::string clientFile() {
  const char* world = std::getenv("VELQUOR_WORLD");
  return world ? std::string(world) + "/vpn/0-usa/client.ovpn" : "";
}

using vbench::median;

std::shared_ptr<ne::TunnelProviderManager> savedManager() {
  static std::shared_ptr<ne::TunnelProviderManager> manager;
  if (manager) return manager;
  // Removed when the program ends, after the device's last write.
  static const vtest::TemporaryDirectory scratch;
  if (scratch.path().empty()) return nullptr;
  device::DeviceSettings settings;
  settings.dataDirectory = scratch.path() + "/device";
  settings.tunnelExtensions[kBundle] = VELQUOR_EXTENSION;
  device::Device::boot(settings, std::make_shared<foundation::RealClock>());
  std::ifstream file(clientFile());
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  auto parsed = openvpn::ConfigurationParser::parsed(lines);
  if (!parsed) return nullptr;
  auto built = openvpn::ConfigurationBuilder(parsed->configuration).build();
  auto generated = openvpn::generatedTunnelProtocol(built, kBundle, "group.com.pelmora.velquor",
                                                    std::nullopt, std::nullopt);
  if (!generated) return nullptr;
  auto created = ne::TunnelProviderManager::create();
  created->protocolConfiguration = std::make_shared<ne::TunnelProviderProtocol>(*generated);
  created->isEnabled = true;
  bool saved = false;
  created->saveToPreferences([&](auto) { saved = true; });
  foundation::RunLoop::main().runUntil([&] { return saved; }, 5);
  manager = created;
  return manager;
}

// The resident memory of a process and of its children (KiB), from /proc.
long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    std::getline(file, stat);
    // pid (comm) state ppid ...: the command may hold anything, so read after its last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    if (rest >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

// The running extension and its engine, together.
long extensionAndEngineKiB() {
  std::error_code ec;
  const auto extension = std::filesystem::canonical(VELQUOR_EXTENSION, ec);
  for (pid_t child : childrenOf(::getpid())) {
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", ec);
    if (ec || exe != extension) continue;
    const auto engines = childrenOf(child);
    if (engines.size() != 1) return 0;
    return residentKiB(child) + residentKiB(engines.front());
  }
  return 0;
}

struct Start {
  double seconds = 0;
  long residentKiB = 0;
  std::string error;
};

Start throughExtension(ne::TunnelProviderManager& manager) {
  auto& loop = foundation::RunLoop::main();
  auto session = manager.connection();
  Start start;
  const auto begin = Clock::now();
  if (auto started = session->startTunnel(); !started)
    return {0, 0, started.error().localizedDescription};
  loop.runUntil(
      [&] {
        return session->status() == ne::VPNStatus::connected ||
               session->status() == ne::VPNStatus::disconnected;
      },
      20);
  start.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  if (session->status() != ne::VPNStatus::connected) {
    start.error = "the extension did not connect";
  } else {
    start.residentKiB = extensionAndEngineKiB();
    if (start.residentKiB == 0) start.error = "no extension with one engine runs";
  }
  session->stopVPNTunnel();
  loop.runUntil([&] { return session->status() == ne::VPNStatus::disconnected; }, 10);
  return start;
}

Start bareOpenVPN() {
  Start start;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {0, 0, "pipe"};
  // Spawned as a shell would start it: a fork of this process, with all its mappings, would
  // cost the bare side time that running openvpn by hand does not.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string config = clientFile();
  const char* argv[] = {"openvpn", "--config", config.c_str(), nullptr};
  const auto begin = Clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, "/usr/sbin/openvpn", &actions, nullptr,
                                    const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return {0, 0, "cannot start bare openvpn"};
  }
  std::string seen;
  char buffer[4096];
  ssize_t n;
  while (seen.find("Initialization Sequence Completed") == std::string::npos &&
         (n = ::read(out[0], buffer, sizeof buffer)) > 0) {
    seen.append(buffer, n);
  }
  start.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  if (seen.find("Initialization Sequence Completed") == std::string::npos) {
    start.error = "bare openvpn did not connect";
  } else {
    start.residentKiB = residentKiB(pid);
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  ::close(out[0]);
  return start;
}

// Each iteration is one pair, the side that goes first alternating, so a machine whose load
// changes during the run weighs on both sides alike.
void BM_TunnelStartPairs(benchmark::State& state) {
  auto manager = savedManager();
  if (!manager) return state.SkipWithError("no world client configuration (run inside a world)");
  std::vector<double> extensionSeconds, bareSeconds, extensionKiB, bareKiB;
  for (auto _ : state) {
    const bool bareFirst = extensionSeconds.size() % 2 == 0;
    Start bare, extension;
    if (bareFirst) bare = bareOpenVPN();
    extension = throughExtension(*manager);
    if (!bareFirst) bare = bareOpenVPN();
    for (const auto& side : {bare, extension}) {
      if (!side.error.empty()) return state.SkipWithError(side.error.c_str());
    }
    state.SetIterationTime(extension.seconds);
    extensionSeconds.push_back(extension.seconds);
    bareSeconds.push_back(bare.seconds);
    extensionKiB.push_back(extension.residentKiB);
    bareKiB.push_back(bare.residentKiB);
  }
  state.counters["extension_ms"] = median(extensionSeconds) * 1e3;
  state.counters["bare_ms"] = median(bareSeconds) * 1e3;
  state.counters["time_ratio"] = median(extensionSeconds) / median(bareSeconds);
  state.counters["extension_rss_MiB"] = median(extensionKiB) / 1024;
  state.counters["bare_rss_MiB"] = median(bareKiB) / 1024;
  state.counters["rss_ratio"] = median(extensionKiB) / median(bareKiB);
}

BENCHMARK(BM_TunnelStartPairs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(vbench::iterations(11));

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  return vbench::runBenchmarks(argc, argv);
}
