// Costs of keeping the resolver list and of building the device-wide DNS rule.
#include <benchmark/benchmark.h>

#include "core/DnsOnDemandRule.h"
#include "core/DnsServerModel.h"
#include "core/DnsServerPlist.h"
#include "core/TLDList.h"
#include "foundation/PropertyListSerialization.h"
#include "foundation/UserDefaults.h"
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

}  // namespace

BENCHMARK_MAIN();
