// From the start request to `openvpn` reporting connected, through the system's VPN service and
// the extension process, against a bare `openvpn --config client.ovpn` to the same server in the
// same world and run (until its "Initialization Sequence Completed"). Prints the ratio of the
// medians. Runs only inside a world, as root:
//   tools/world/world run -- build/bench/bench_tunnel
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "device/Device.h"
#include "foundation/FileSystem.h"
#include "foundation/RunLoop.h"
#include "network_extension/NetworkExtension.h"
#include "openvpn/ConfigurationBuilder.h"
#include "openvpn/ConfigurationParser.h"
#include "openvpn/ProviderConfiguration.h"
#include "velquor/BuildSettings.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kBundle = velquor::build::kExtensionBundleIdentifier;

std::string clientFile() {
  const char* world = std::getenv("VELQUOR_WORLD");
  return world ? std::string(world) + "/vpn/0-usa/client.ovpn" : "";
}

std::vector<double> throughExtension, bare;

using vbench::median;

std::shared_ptr<ne::TunnelProviderManager> savedManager() {
  static std::shared_ptr<ne::TunnelProviderManager> manager;
  if (manager) return manager;
  const auto scratch = foundation::fs::makeTemporaryDirectory("bench-tunnel-");
  if (!scratch) return nullptr;
  device::DeviceSettings settings;
  settings.dataDirectory = *scratch + "/device";
  settings.tunnelExtensions[kBundle] = VELQUOR_EXTENSION;
  device::Device::boot(settings, std::make_shared<foundation::RealClock>());
  std::ifstream file(clientFile());
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  auto parsed = openvpn::ConfigurationParser::parsed(lines);
  if (!parsed.result) return nullptr;
  auto built = openvpn::ConfigurationBuilder(parsed.result->configuration).build();
  auto generated = openvpn::generatedTunnelProtocol(built, kBundle, "group.com.pelmora.velquor",
                                                    std::nullopt, std::nullopt);
  if (!generated.protocol) return nullptr;
  auto created = ne::TunnelProviderManager::create();
  created->protocolConfiguration =
      std::make_shared<ne::TunnelProviderProtocol>(*generated.protocol);
  created->isEnabled = true;
  bool saved = false;
  created->saveToPreferences([&](auto) { saved = true; });
  foundation::RunLoop::main().runUntil([&] { return saved; }, 5);
  manager = created;
  return manager;
}

void BM_ThroughExtension(benchmark::State& state) {
  auto manager = savedManager();
  if (!manager) return state.SkipWithError("no world client configuration (run inside a world)");
  auto& loop = foundation::RunLoop::main();
  auto session = manager->connection();
  for (auto _ : state) {
    const auto start = Clock::now();
    if (auto error = session->startTunnel())
      return state.SkipWithError(error->localizedDescription.c_str());
    loop.runUntil(
        [&] {
          return session->status() == ne::VPNStatus::connected ||
                 session->status() == ne::VPNStatus::disconnected;
        },
        20);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (session->status() != ne::VPNStatus::connected)
      return state.SkipWithError("did not connect");
    state.SetIterationTime(seconds);
    throughExtension.push_back(seconds);
    session->stopVPNTunnel();
    loop.runUntil([&] { return session->status() == ne::VPNStatus::disconnected; }, 10);
  }
}

void BM_BareOpenVPN(benchmark::State& state) {
  if (clientFile().empty()) return state.SkipWithError("run inside a world");
  for (auto _ : state) {
    int out[2];
    if (::pipe(out) != 0) return state.SkipWithError("pipe");
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::execl("/usr/sbin/openvpn", "openvpn", "--config", clientFile().c_str(), nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    std::string seen;
    char buffer[4096];
    ssize_t n;
    while (seen.find("Initialization Sequence Completed") == std::string::npos &&
           (n = ::read(out[0], buffer, sizeof buffer)) > 0) {
      seen.append(buffer, n);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ::close(out[0]);
    if (seen.find("Initialization Sequence Completed") == std::string::npos) {
      return state.SkipWithError("bare openvpn did not connect");
    }
    state.SetIterationTime(seconds);
    bare.push_back(seconds);
  }
}

BENCHMARK(BM_BareOpenVPN)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ThroughExtension)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const int status = vbench::runBenchmarks(argc, argv);
  if (!bare.empty() && !throughExtension.empty()) {
    std::printf(
        "start to connected: extension %.1f ms, bare openvpn %.1f ms (medians), ratio %.2f\n",
        median(throughExtension) * 1e3, median(bare) * 1e3,
        median(throughExtension) / median(bare));
  }
  return status;
}
