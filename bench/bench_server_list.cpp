// The server list's reply handler on a large list (10,000 servers, 3 KB configurations, names
// repeated 20 times) against its bound: the bare parse of the same bytes plus the Base64 decoding
// and decryption of the same configurations, straight on simdjson and OpenSSL. And the naming of
// repeated servers alone, which must grow with the list, not its square.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <simdjson.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/AESCryptor.h"
#include "core/JSONDescription.h"
#include "core/ServerListState.h"
#include "core/ServerNameDeduplicator.h"
#include "core/VPNServerListViewModel.h"
#include "crypto/Base64.h"
#include "foundation/Console.h"
#include "foundation/JSONDocument.h"
#include "testing/TestDevice.h"
#include "velquor/BuildSettings.h"

namespace {

constexpr int kServers = 10000;
constexpr int kRepeats = 20;

std::string countryName(int i, int repeats) {
  return "Country " + std::to_string(i / repeats);
}

const std::string& document() {
  static const std::string bytes = [] {
    auto cryptor = velquor::AESCryptor::makeKeyAndIV(velquor::build::kServerConfigKey,
                                                     velquor::build::kServerConfigIv);
    std::string out = "[";
    for (int i = 0; i < kServers; ++i) {
      std::string plain = "client\ndev tun\nremote 203.0.113." + std::to_string(i % 250) + "\n";
      while (plain.size() < 3072) plain += "# padding line of the inline certificate block\n";
      auto cipher =
          cryptor->crypt(foundation::Data(plain.begin(), plain.end()), crypto::kCCEncrypt);
      if (i) out += ",";
      out += R"({"country":")" + countryName(i % (kServers / kRepeats) * kRepeats, kRepeats) +
             R"(","is_free":"true","flag_url_big":"https://vpn.velquor.test/flags/)" +
             std::to_string(i) + R"(.png","conf":")" + crypto::base64Encode(*cipher) +
             R"(","ip":"203.0.113.)" + std::to_string(i % 250) + "\"}";
    }
    return out + "]";
  }();
  return bytes;
}

// Stops at the first ping: the chain is not what is measured.
class NoPingViewModel : public velquor::VPNServerListViewModel {
 public:
  void pingNextServer() override {}
};

// The body as the HTTP client leaves it: with room past its end, so that it is read in place.
const net::HttpResponse& listReply() {
  static const net::HttpResponse reply = [] {
    net::HttpResponse out;
    out.statusCode = 200;
    out.body.reserve(document().size() + foundation::JSONDocument::kReadAhead);
    out.body.assign(document().begin(), document().end());
    return out;
  }();
  return reply;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bound: what no handler can go below with these libraries. The parser is the caller's, so
// that a reused one can keep its buffers from one parse to the next.
double boundSeconds(simdjson::dom::parser& parser) {
  const auto start = std::chrono::steady_clock::now();
  const std::string key = velquor::build::kServerConfigKey, iv = velquor::build::kServerConfigIv;
  std::vector<unsigned char> raw, plain;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  const auto& body = listReply().body;
  simdjson::dom::element root = parser.parse(body.data(), body.size(), false);
  std::size_t total = 0;
  for (simdjson::dom::element entry : root.get_array()) {
    std::string_view conf = entry["conf"].get_string();
    raw.resize(conf.size() / 4 * 3);
    int length = EVP_DecodeBlock(raw.data(), reinterpret_cast<const unsigned char*>(conf.data()),
                                 static_cast<int>(conf.size()));
    plain.resize(static_cast<std::size_t>(length) + 16);
    int moved = 0, last = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()),
                       reinterpret_cast<const unsigned char*>(iv.data()));
    // Base64 padding leaves up to two zero bytes at the end of the block decode.
    const int cipherLength = length - length % 16;
    EVP_DecryptUpdate(ctx, plain.data(), &moved, raw.data(), cipherLength);
    EVP_DecryptFinal_ex(ctx, plain.data() + moved, &last);
    total += static_cast<std::size_t>(moved + last);
  }
  benchmark::DoNotOptimize(total);
  EVP_CIPHER_CTX_free(ctx);
  return secondsSince(start);
}

// Each iteration runs the handler, then the bound with one parser kept for the whole run (its
// buffers stay mapped: the fastest parse there is), then the bound with a parser of its own, as
// the handler has: `ratio` is the figure held to 2, `fresh_parser_ratio` shows how much of the
// rest is the first touch of a new parser's memory.
void BM_HandleServerList(benchmark::State& state) {
  vtest::TestDevice device;
  foundation::Console::setSink([](foundation::LogStream, const std::string&) {});
  simdjson::dom::parser reused;
  double handler = 0, bound = 0, freshBound = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    {
      auto viewModel = std::make_shared<NoPingViewModel>();
      viewModel->handleServerListResponse(listReply());
      benchmark::DoNotOptimize(velquor::serverList().size());
    }
    const double seconds = secondsSince(start);
    handler += seconds;
    state.SetIterationTime(seconds);
    if (velquor::serverList().size() != kServers) state.SkipWithError("records lost");
    velquor::serverList().clear();
    velquor::quickServers().clear();
    bound += boundSeconds(reused);
    simdjson::dom::parser fresh;
    freshBound += boundSeconds(fresh);
  }
  foundation::Console::setSink({});
  const double n = static_cast<double>(state.iterations());
  state.counters["bound_ms"] = bound * 1000 / n;
  state.counters["ratio"] = handler / bound;
  state.counters["fresh_parser_bound_ms"] = freshBound * 1000 / n;
  state.counters["fresh_parser_ratio"] = handler / freshBound;
  state.SetBytesProcessed(state.iterations() * document().size());
}
BENCHMARK(BM_HandleServerList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The two platform steps the handler is built on, alone: where its time beyond the bound goes.
void BM_PlatformJsonParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(foundation::JSONDocument::parse(listReply().body));
  state.SetBytesProcessed(state.iterations() * document().size());
}
BENCHMARK(BM_PlatformJsonParse)->Unit(benchmark::kMillisecond);

void BM_DescribeDocument(benchmark::State& state) {
  auto parsed = foundation::JSONDocument::parse(listReply().body);
  for (auto _ : state) benchmark::DoNotOptimize(velquor::describeJSON(parsed->root(), "conf"));
}
BENCHMARK(BM_DescribeDocument)->Unit(benchmark::kMillisecond);

void BM_PlatformBase64Decode(benchmark::State& state) {
  simdjson::dom::parser parser;
  std::vector<std::string> confs;
  for (simdjson::dom::element entry : parser.parse(document()).get_array())
    confs.emplace_back(std::string_view(entry["conf"].get_string()));
  for (auto _ : state)
    for (const auto& conf : confs) benchmark::DoNotOptimize(crypto::base64Decode(conf));
}
BENCHMARK(BM_PlatformBase64Decode)->Unit(benchmark::kMillisecond);

// Naming n servers whose names each come 20 times: the time per name stays flat as n grows.
void BM_DeduplicateNames(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(countryName(i % (n / kRepeats) * kRepeats, kRepeats));
  for (auto _ : state) {
    velquor::ServerNameDeduplicator deduplicator;
    for (const auto& name : names) benchmark::DoNotOptimize(deduplicator.add(name));
  }
  state.SetComplexityN(n);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DeduplicateNames)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
