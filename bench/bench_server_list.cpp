// The server list's reply handler on a large list (10,000 servers, 3 KB configurations, names
// repeated 20 times) against its bound: the bare parse of the same bytes plus the Base64 decoding
// and decryption of the same configurations, straight on simdjson and OpenSSL. And the naming of
// repeated servers alone, which must grow with the list, not its square.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <simdjson.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AESCryptor.h"
#include "core/ServerListState.h"
#include "core/ServerNameDeduplicator.h"
#include "core/VPNServerListViewModel.h"
#include "crypto/Base64.h"
#include "foundation/Console.h"
#include "foundation/JSONSerialization.h"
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

void BM_HandleServerList(benchmark::State& state) {
  vtest::TestDevice device;
  foundation::Console::setSink([](foundation::LogStream, const std::string&) {});
  net::HttpResponse reply;
  reply.statusCode = 200;
  reply.body.assign(document().begin(), document().end());
  for (auto _ : state) {
    auto viewModel = std::make_shared<NoPingViewModel>();
    viewModel->handleServerListResponse(reply);
    benchmark::DoNotOptimize(velquor::serverList().size());
    state.PauseTiming();
    if (velquor::serverList().size() != kServers) state.SkipWithError("records lost");
    velquor::serverList().clear();
    velquor::quickServers().clear();
    state.ResumeTiming();
  }
  foundation::Console::setSink({});
  state.SetBytesProcessed(state.iterations() * document().size());
}
BENCHMARK(BM_HandleServerList)->Unit(benchmark::kMillisecond);

// The bound: what no handler can go below with these libraries.
void BM_ParseAndDecryptBound(benchmark::State& state) {
  const auto& bytes = document();
  simdjson::dom::parser parser;
  const std::string key = velquor::build::kServerConfigKey, iv = velquor::build::kServerConfigIv;
  std::vector<unsigned char> raw, plain;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  for (auto _ : state) {
    simdjson::dom::element root = parser.parse(bytes);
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
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParseAndDecryptBound)->Unit(benchmark::kMillisecond);

// The two platform steps the handler is built on, alone: where its time beyond the bound goes.
void BM_PlatformJsonParse(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(foundation::JSONSerialization::jsonObject(document()));
  state.SetBytesProcessed(state.iterations() * document().size());
}
BENCHMARK(BM_PlatformJsonParse)->Unit(benchmark::kMillisecond);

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
