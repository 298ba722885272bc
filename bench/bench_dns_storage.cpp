// Costs of keeping the resolver list and of building the device-wide DNS rule.
#include <benchmark/benchmark.h>

#include "core/DnsOnDemandRule.h"
#include "core/DnsServerModel.h"
#include "core/DnsServerPlist.h"
#include "core/TLDList.h"
#include "foundation/PropertyListSerialization.h"
#include "foundation/UserDefaults.h"
#include "network_extension/ConfigurationCoding.h"
#include "network_extension/OnDemandRuleEvaluateConnection.h"
#include "network_extension/SystemDnsForwarding.h"
#include "testing/TestDevice.h"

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
  auto shorter = *model.dnsArray;
  shorter.pop_back();
  bool whole = false;
  for (auto _ : state) {
    whole = !whole;
    velquor::DnsServerPlist::setStoredDnsServers(whole ? *model.dnsArray : shorter);
    foundation::UserDefaults::standard().flush();
  }
}
BENCHMARK(BM_StoreResolverListAndFlush)->Unit(benchmark::kMicrosecond);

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

}  // namespace

BENCHMARK_MAIN();
