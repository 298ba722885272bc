// The binary property-list codec against libplist on the two documents the app keeps.
//
// Goals: our decode takes at most 1.5x libplist's plist_from_bin + plist_free of the same bytes;
// our encode at most 1.5x libplist's plist_to_bin of an already built libplist tree (building
// that tree is left out of its baseline). Compare BM_Decode/<doc> with BM_LibplistDecode/<doc>
// and BM_Encode/<doc> with BM_LibplistEncode/<doc>.
#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include "BenchMain.h"
#include "core/TLDList.h"
#include "foundation/PropertyListSerialization.h"

using foundation::Data;
using foundation::PlistValue;
using foundation::PropertyListSerialization;

namespace {

// Like the system's VPN preferences: one dictionary holding the 1,541 top-level-domain rules and
// a few scalar keys (about 20 KB encoded).
PlistValue preferencesDocument() {
  PlistValue::Array domains;
  for (const auto& domain : velquor::TLDList::domains()) domains.emplace_back(domain);
  return PlistValue::Dictionary{{"version", 1},
                                {"identifier", "5A0C6F2E-3B1D-4C8A-9E7F-1D2C3B4A5F60"},
                                {"enabled", true},
                                {"serverAddress", "127.0.0.1"},
                                {"matchDomains", std::move(domains)}};
}

// Like the app's defaults: strings, flags, a date and a few blobs of about 1 KB.
PlistValue defaultsDocument() {
  PlistValue::Dictionary values{{"isConnected", true},
                                {"hasConsented", false},
                                {"selectedServer", "Resolver One"},
                                {"lastLanguage", "de"},
                                {"lastConnected", foundation::Date{1798761600.5}}};
  for (int i = 0; i < 4; ++i)
    values["blob" + std::to_string(i)] = Data(1024, static_cast<std::uint8_t>(i));
  return values;
}

const PlistValue& document(std::int64_t which) {
  static const PlistValue preferences = preferencesDocument();
  static const PlistValue defaults = defaultsDocument();
  return which == 0 ? preferences : defaults;
}

void label(benchmark::State& state, const Data& bytes) {
  state.SetLabel((state.range(0) == 0 ? "preferences " : "defaults ") +
                 std::to_string(bytes.size()) + " B");
}

void BM_Decode(benchmark::State& state) {
  const Data bytes = *PropertyListSerialization::dataFromPropertyList(document(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(PropertyListSerialization::propertyListFromData(bytes));
  label(state, bytes);
}

void BM_LibplistDecode(benchmark::State& state) {
  const Data bytes = *PropertyListSerialization::dataFromPropertyList(document(state.range(0)));
  for (auto _ : state) {
    plist_t root = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &root);
    benchmark::DoNotOptimize(root);
    plist_free(root);
  }
  label(state, bytes);
}

void BM_Encode(benchmark::State& state) {
  const PlistValue& value = document(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(PropertyListSerialization::dataFromPropertyList(value));
  label(state, *PropertyListSerialization::dataFromPropertyList(value));
}

void BM_LibplistEncode(benchmark::State& state) {
  const Data bytes = *PropertyListSerialization::dataFromPropertyList(document(state.range(0)));
  plist_t root = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &root);
  for (auto _ : state) {
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &out, &length);
    benchmark::DoNotOptimize(out);
    plist_to_bin_free(out);
  }
  plist_free(root);
  label(state, bytes);
}

BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibplistDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibplistEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

VBENCH_MAIN()
