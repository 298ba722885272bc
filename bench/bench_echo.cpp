// One ICMP echo to each server of the simulated internet, as the server list measures them:
// the echo client's round trip (send to receipt), and the app's probe (`SimplePingClient`, whole
// milliseconds), against iputils `ping -c 1` to the same address in the same run, and the delay
// the world gives that server. Runs only inside a world:
//   tools/world/world run -- build/bench/bench_echo
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "ToolFigure.h"
#include "core/SimplePingClient.h"
#include "foundation/RunLoop.h"
#include "net/EchoClient.h"

namespace {

constexpr int kSamples = 7;

struct Probe : net::EchoClientDelegate {
  std::optional<double> roundTrip;
  bool failed = false;
  void echoClientDidStart(net::EchoClient& client, const net::HostAddress&) override {
    client.sendPing();
  }
  void echoClientDidReceiveReply(net::EchoClient&, const std::vector<std::uint8_t>&, std::uint16_t,
                                 double seconds) override {
    roundTrip = seconds;
  }
  void echoClientDidFail(net::EchoClient&, const foundation::Error&) override { failed = true; }
  void echoClientDidFailToSendPacket(net::EchoClient&, const std::vector<std::uint8_t>&,
                                     std::uint16_t, const foundation::Error&) override {
    failed = true;
  }
};

// A new client per echo, as the app makes one per server. Seconds, or nothing when lost.
std::optional<double> echoOnce(foundation::RunLoop& loop, const std::string& host, double timeout) {
  auto probe = std::make_shared<Probe>();
  net::EchoClient client(host, {.timeout = timeout}, loop);
  client.setDelegate(probe);
  client.start();
  loop.runUntil([&] { return probe->roundTrip || probe->failed; }, timeout + 5);
  return probe->roundTrip;
}

// The app's probe for one echo: the shared `SimplePingClient` on the main run loop, whose
// answer is whole milliseconds in text. Seconds, or nothing when it failed.
std::optional<double> probeOnce(const std::string& host) {
  std::optional<std::optional<std::string>> result;
  velquor::SimplePingClient::shared().ping(
      host, [&](std::optional<std::string> text) { result = std::move(text); });
  foundation::RunLoop::main().runUntil([&] { return result.has_value(); }, 10);
  if (!result || !*result) return std::nullopt;
  return std::stod(**result) / 1000;
}

// iputils' own figure for one echo, in seconds.
std::optional<double> pingOnce(const std::string& address) {
  const std::string command = "ping -n -c 1 -W 2 " + address + " 2>/dev/null";
  static const std::regex time("time=([0-9.]+) ms");
  return toolSeconds(command, time);
}

using vbench::median;

void echoServer(benchmark::State& state, std::string host, std::string address, double echoMs) {
  foundation::RunLoop loop{std::make_shared<foundation::RealClock>()};
  std::vector<double> ours;
  for (auto _ : state) {
    auto seconds = echoOnce(loop, host, 2.0);
    if (!seconds) {
      state.SkipWithError("the echo was lost");
      return;
    }
    state.SetIterationTime(*seconds);
    ours.push_back(*seconds);
  }
  std::vector<double> theirs, probe;
  for (int i = 0; i < kSamples; ++i) {
    if (auto seconds = pingOnce(address)) theirs.push_back(*seconds);
    if (auto seconds = probeOnce(host)) probe.push_back(*seconds);
  }
  if (theirs.empty()) return state.SkipWithError("ping -c 1 got no reply");
  const double oursMs = median(ours) * 1000;
  const double pingMs = median(theirs) * 1000;
  state.counters["echo_ms"] = echoMs;
  state.counters["ours_ms"] = oursMs;
  state.counters["ping_ms"] = pingMs;
  state.counters["ours_minus_ping_ms"] = oursMs - pingMs;
  // The app's probe rounds to whole milliseconds, so it can stand up to 0.5 ms off by itself.
  if (!probe.empty()) state.counters["probe_minus_ping_ms"] = median(probe) * 1000 - pingMs;
}

// A server whose echoes the world drops: the timeout ends the request with a failure.
void lostEcho(benchmark::State& state, std::string address) {
  foundation::RunLoop loop{std::make_shared<foundation::RealClock>()};
  for (auto _ : state) {
    if (echoOnce(loop, address, 0.2)) return state.SkipWithError("a dropped echo was answered");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* world = std::getenv("VELQUOR_WORLD");
  if (!world) {
    std::printf("bench_echo: not inside a world; run it as tools/world/world run -- %s\n", argv[0]);
    return 0;
  }
  std::ifstream file(std::string(world) + "/world.json");
  const auto layout = nlohmann::json::parse(file, nullptr, false);
  if (layout.is_discarded()) {
    std::fprintf(stderr, "bench_echo: cannot read %s/world.json\n", world);
    return 1;
  }
  for (const auto& server : layout.value("servers", nlohmann::json::array())) {
    const std::string address = server.value("address", "");
    const std::string name = "echo/" + server.value("slug", address);
    if (server["echo_ms"].is_number()) {
      benchmark::RegisterBenchmark(name.c_str(), echoServer, address, address,
                                   server["echo_ms"].get<double>())
          ->UseManualTime()
          ->Iterations(kSamples)
          ->Unit(benchmark::kMillisecond);
    } else {
      benchmark::RegisterBenchmark((name + "/dropped").c_str(), lostEcho, address)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
  // By name: the system's resolver first, then the echo.
  if (const auto service = layout.value("service", nlohmann::json::object());
      service.contains("host") && service["echo_ms"].is_number()) {
    benchmark::RegisterBenchmark(
        "echo/service-by-name", echoServer, service["host"].get<std::string>(),
        service["address"].get<std::string>(), service["echo_ms"].get<double>())
        ->UseManualTime()
        ->Iterations(kSamples)
        ->Unit(benchmark::kMillisecond);
  }
  return vbench::runBenchmarks(argc, argv);
}
