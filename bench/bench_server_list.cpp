// The server list's reply handler on a large list (10,000 servers, 3 KB configurations, names
// repeated 20 times) against its bound: the bare parse of the same bytes plus the Base64 decoding
// and decryption of the same configurations, straight on simdjson and OpenSSL. Both as the app
// runs the handler: once, in a fresh process. And the naming of repeated servers alone, which
// must grow with the list, not its square.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchMain.h"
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

// The bound: what no handler can go below with these libraries.
double boundSeconds() {
  const auto start = std::chrono::steady_clock::now();
  simdjson::dom::parser parser;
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
  return total > 0 ? secondsSince(start) : -1;
}

// The app's handler on the reply; -1 when records were lost.
double handlerSeconds() {
  vtest::TestDevice device;
  foundation::Console::setSink([](foundation::LogStream, const std::string&) {});
  const auto start = std::chrono::steady_clock::now();
  {
    auto viewModel = std::make_shared<NoPingViewModel>();
    viewModel->handleServerListResponse(listReply());
    benchmark::DoNotOptimize(velquor::serverList().size());
  }
  const double seconds = secondsSince(start);
  const bool whole = velquor::serverList().size() == kServers;
  foundation::Console::setSink({});
  return whole ? seconds : -1;
}

constexpr const char* kOneCall = "--one-call=";

// One call of `which` ("handler" or "bound") in a process of its own, as the app makes it: once
// per launch, with a new parser and a cold allocator. Its seconds, or -1 when it failed.
double inFreshProcess(const std::string& which) {
  std::error_code ignored;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
  const std::string command = "'" + self + "' " + kOneCall + which;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  double seconds = -1;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = -1;
  return ::pclose(pipe) == 0 ? seconds : -1;
}

using vbench::median;

// Each iteration is one pair, in alternating order: the handler, then the bound, each once in a
// fresh process. `ratio` (medians) is the figure held to 1.
void BM_HandleServerList(benchmark::State& state) {
  std::vector<double> handler, bound;
  for (auto _ : state) {
    const bool handlerFirst = handler.size() % 2 == 0;
    const double first = inFreshProcess(handlerFirst ? "handler" : "bound");
    const double second = inFreshProcess(handlerFirst ? "bound" : "handler");
    const double h = handlerFirst ? first : second, b = handlerFirst ? second : first;
    if (h < 0 || b < 0)
      return state.SkipWithError(h < 0 ? "the handler lost records"
                                       : "the bound decrypted nothing");
    state.SetIterationTime(h);
    handler.push_back(h);
    bound.push_back(b);
  }
  state.counters["bound_ms"] = median(bound) * 1000;
  state.counters["ratio"] = median(handler) / median(bound);
  state.SetBytesProcessed(state.iterations() * document().size());
}
BENCHMARK(BM_HandleServerList)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(vbench::iterations(5));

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

int main(int argc, char** argv) {
  // A child of BM_HandleServerList: one call, its seconds on the standard output.
  if (argc == 2 && std::string_view(argv[1]).rfind(kOneCall, 0) == 0) {
    const std::string_view which = std::string_view(argv[1]).substr(std::strlen(kOneCall));
    listReply();  // the reply is there before the call, as the HTTP client leaves it
    const double seconds = which == "handler" ? handlerSeconds()
                           : which == "bound" ? boundSeconds()
                                              : -1;
    std::printf("%.9f\n", seconds);
    return seconds < 0 ? 1 : 0;
  }
  return vbench::runBenchmarks(argc, argv);
}
