// Which JSON parser decodes the server list: simdjson (DOM and on-demand) against nlohmann-json,
// on a list shaped like the service's (10,000 entries, each with a 4 KB configuration, about
// 40 MB) and on a short one (20 entries). Every variant reads every field of every entry, so the
// figures include getting the strings out, not only the scan. The adapter the app uses
// (JSONSerialization) runs on the same documents.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <nlohmann/json.hpp>
#include <string>

#include "BenchMain.h"
#include "foundation/JSONSerialization.h"

namespace {

std::string serverList(int entries) {
  const std::string conf = [] {
    std::string base64;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 4096; ++i) base64 += alphabet[(i * 7 + 3) % 64];
    return base64;
  }();
  std::string doc = "[";
  for (int i = 0; i < entries; ++i) {
    if (i) doc += ",";
    doc += R"({"country": "Germany", "is_free": "true", )";
    doc +=
        R"("flag_url_big": "https://vpn.example.test/flags/de)" + std::to_string(i) + R"(.png", )";
    doc += R"("conf": ")" + conf + R"(", "ip": "203.0.113.7"})";
  }
  return doc + "]";
}

const std::string& document(int entries) {
  static const std::string large = serverList(10000);
  static const std::string small = serverList(20);
  return entries == 10000 ? large : small;
}

void setBytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_SimdjsonDom(benchmark::State& state) {
  const std::string& doc = document(static_cast<int>(state.range(0)));
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::padded_string padded(doc);  // the reply arrives unpadded: the copy is part of it
    std::size_t total = 0;
    for (simdjson::dom::object entry : parser.parse(padded).get_array()) {
      for (auto field : entry) total += std::string_view(field.value).size();
    }
    benchmark::DoNotOptimize(total);
  }
  setBytes(state, doc.size());
}

void BM_SimdjsonOnDemand(benchmark::State& state) {
  const std::string& doc = document(static_cast<int>(state.range(0)));
  simdjson::ondemand::parser parser;
  for (auto _ : state) {
    simdjson::padded_string padded(doc);
    auto parsed = parser.iterate(padded);
    std::size_t total = 0;
    for (auto entry : parsed.get_array()) {
      for (auto field : entry.get_object()) {
        total += std::string_view(field.value().get_string()).size();
      }
    }
    benchmark::DoNotOptimize(total);
  }
  setBytes(state, doc.size());
}

void BM_Nlohmann(benchmark::State& state) {
  const std::string& doc = document(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto parsed = nlohmann::json::parse(doc);
    std::size_t total = 0;
    for (const auto& entry : parsed) {
      for (const auto& field : entry.items())
        total += field.value().get_ref<const std::string&>().size();
    }
    benchmark::DoNotOptimize(total);
  }
  setBytes(state, doc.size());
}

void BM_JSONSerialization(benchmark::State& state) {
  const std::string& doc = document(static_cast<int>(state.range(0)));
  const foundation::Data data(doc.begin(), doc.end());
  for (auto _ : state) {
    auto parsed = foundation::JSONSerialization::jsonObject(data);
    benchmark::DoNotOptimize(parsed);
  }
  setBytes(state, doc.size());
}

BENCHMARK(BM_SimdjsonDom)->Arg(10000)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimdjsonOnDemand)->Arg(10000)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Nlohmann)->Arg(10000)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JSONSerialization)->Arg(10000)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

VBENCH_MAIN()
