// Costs of keeping the resolver list and of building the device-wide DNS rule.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "MainScreenApp.h"
#include "core/DnsOnDemandRule.h"
#include "core/DnsServerModel.h"
#include "core/DnsServerPlist.h"
#include "core/TLDList.h"
#include "foundation/FileSystem.h"
#include "foundation/PropertyListSerialization.h"
#include "foundation/UserDefaults.h"
#include "network_extension/ConfigurationCoding.h"
#include "network_extension/OnDemandRuleEvaluateConnection.h"
#include "network_extension/SystemDnsForwarding.h"
#include "sdk/DropDown.h"
#include "testing/ReplaceCounter.h"
#include "testing/TestDevice.h"
#include "uikit/Driver.h"

using velquor::DnsServer;
using velquor::DnsServerModel;

namespace {

void BM_EncodeResolverList(benchmark::State& state) {
  const auto list = DnsServer::encodeList(DnsServerModel::catalogue());
  for (auto _ : state) {
    benchmark::DoNotOptimize(foundation::PropertyListSerialization::dataFromPropertyList(list));
  }
}
BENCHMARK(BM_EncodeResolverList);

void BM_DecodeResolverList(benchmark::State& state) {
  const auto data = *foundation::PropertyListSerialization::dataFromPropertyList(
      DnsServer::encodeList(DnsServerModel::catalogue()));
  for (auto _ : state) {
    auto value = foundation::PropertyListSerialization::propertyListFromData(data);
    benchmark::DoNotOptimize(DnsServer::decodeList(*value));
  }
}
BENCHMARK(BM_DecodeResolverList);

// One changed stored list written out: encode, verify, atomic replace with fsync. The list
// alternates, since storing the same list again writes nothing.
void BM_StoreResolverListAndFlush(benchmark::State& state) {
  vtest::TestDevice device;
  DnsServerModel model;
  auto shorter = model.dnsArray();
  shorter.pop_back();
  bool whole = false;
  for (auto _ : state) {
    whole = !whole;
    velquor::DnsServerPlist::setStoredDnsServers(whole ? model.dnsArray() : shorter);
    foundation::UserDefaults::standard().flush();
  }
}
BENCHMARK(BM_StoreResolverListAndFlush)->Unit(benchmark::kMicrosecond);

// One durable replace of a settings-sized file in a folder that already holds `n` other files:
// the cost must not grow with the folder.
void BM_ReplaceInFolderOf(benchmark::State& state) {
  vtest::TemporaryDirectory folder;
  for (int i = 0; i < state.range(0); ++i)
    std::ofstream(folder.path() + "/image-" + std::to_string(i)) << "cached";
  const std::string path = folder.path() + "/settings.plist";
  const foundation::Data bytes(4096, 0x5a);
  for (auto _ : state) {
    if (!foundation::fs::writeAtomically(path, bytes, 0600))
      return state.SkipWithError("the replace failed");
  }
  if (const auto back = foundation::fs::readFile(path); !back || *back != bytes)
    state.SkipWithError("the file does not hold what was written");
}
BENCHMARK(BM_ReplaceInFolderOf)->Arg(1)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_BuildDnsRule(benchmark::State& state) {
  velquor::TLDList::domains();  // built once per run, outside the loop
  const auto& entry = DnsServerModel::catalogue()[3];
  for (auto _ : state) {
    auto manager = ne::TunnelProviderManager::create();
    velquor::DnsOnDemandRule::configure(*manager, "Velquor", entry, true);
    benchmark::DoNotOptimize(manager);
  }
}
BENCHMARK(BM_BuildDnsRule)->Unit(benchmark::kMicrosecond);

// What the system does at boot with a stored DNS rule of N match domains: decode it and work out
// where names go, each domain once. The cost must grow with N, not N squared.
void BM_ForwardingOfStoredRule(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  auto manager = ne::TunnelProviderManager::create();
  velquor::DnsOnDemandRule::configure(*manager, "Velquor", DnsServerModel::catalogue()[3], false);
  auto& onDemand = dynamic_cast<ne::OnDemandRuleEvaluateConnection&>(*manager->onDemandRules[0]);
  std::vector<std::string> domains;
  for (std::size_t i = 0; i < count; ++i) domains.push_back("*.d" + std::to_string(i));
  auto rule = std::make_shared<ne::EvaluateConnectionRule>(
      std::move(domains), ne::EvaluateConnectionRuleAction::connectIfNeeded);
  rule->useDNSServers = onDemand.connectionRules[0]->useDNSServers;
  onDemand.connectionRules = {rule};
  const ne::SystemVpnPreferences::Configurations stored = {
      {"ID", ne::ConfigurationCoding::encode(*manager)}};
  for (auto _ : state) {
    const auto forwarding = ne::SystemDnsForwarding::fromConfigurations(stored);
    if (forwarding.domains.size() != count) state.SkipWithError("domains were lost");
    benchmark::DoNotOptimize(forwarding);
  }
}
BENCHMARK(BM_ForwardingOfStoredRule)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// A launch of a returning user with that many own entries: from a fresh process (the stored
// settings read from disk) to the main screen shown. The launch before it has settled what a
// first launch settles (the choice shown, the IPv6 option), so this one changes nothing and
// writes nothing; the drop-down must offer every entry.
void BM_StartWithOwnEntries(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<vbench::MainScreenApp>(false);
    vbench::storeOwnEntries(count);
    app->device.terminateApp();
    app->open();
    app->device.advance(1);
    const std::string settings = foundation::UserDefaults::standard().path();
    // What the next launch knows is what is on disk, and the last launch's screen is not there
    // to be torn down.
    app->close();
    app->device.terminateApp();
    vtest::ReplaceCounter replaces(settings);
    state.ResumeTiming();
    app->open();
    state.PauseTiming();
    if (app->screen->dropDown->dataSource().size() != static_cast<std::size_t>(count) + 11)
      return state.SkipWithError("the drop-down does not offer every entry");
    if (replaces.count() != 0) return state.SkipWithError("a launch that changes nothing wrote");
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartWithOwnEntries)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);

// Opening the resolver drop-down with that many own entries; it must show its first rows.
void BM_OpenResolverList(benchmark::State& state) {
  vbench::MainScreenApp app(false);
  vbench::storeOwnEntries(static_cast<int>(state.range(0)));
  app.open();
  for (auto _ : state) {
    if (!ui::Driver::tap("selectDnsButton")) return state.SkipWithError("the list did not open");
    state.PauseTiming();
    if (!app.screen->dropDown->isVisible() || !ui::Driver::find("Custom DNS (Enter manually)"))
      return state.SkipWithError("the list does not show its first row");
    ui::Driver::tap(sdk::DropDown::dismissAreaIdentifier);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenResolverList)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

VBENCH_MAIN()
