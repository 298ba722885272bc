// The configuration parser against the engine it guards: every seed of the fuzz corpus that the
// parser accepts is rendered and handed to the real openvpn, in a network namespace of its own
// (no network needed), which must get past its option checks; and for every directive the
// parser allows, valid and invalid argument variants are generated, and none that the parser
// accepts may the engine refuse. Needs root for the namespace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/TunnelCiphers.h"
#include "fuzz/OpenVPNConfigCheck.h"
#include "openvpn/ConfigurationParser.h"
#include "openvpn/PacketTunnelProvider.h"
#include "testing/Permissions.h"
#include "testing/TestDevice.h"

namespace {

namespace stdfs = std::filesystem;

// What the engine printed from its start until it had checked its options (it then prints its
// version banner and library versions) or ended; empty when it could not be run.
std::string engineStart(const std::string& configuration) {
  const int config = ::memfd_create("engine-check", 0);
  if (config < 0 || ::write(config, configuration.data(), configuration.size()) !=
                        static_cast<ssize_t>(configuration.size()))
    return {};
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return {};
  const std::string engine = openvpn::PacketTunnelProvider::enginePath();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(output[1], 1);
    ::dup2(output[1], 2);
    ::dup2(config, 3);
    ::execlp("unshare", "unshare", "-n", engine.c_str(), "--config", "/proc/self/fd/3", "--verb",
             "3", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);
  ::close(config);
  std::string printed;
  // A bound on a broken engine, not a measurement: the check ends at the banner.
  for (int waits = 0; waits < 300 && printed.find("library versions:") == std::string::npos;
       ++waits) {
    pollfd watch{output[0], POLLIN, 0};
    if (::poll(&watch, 1, 100) <= 0) continue;
    char chunk[4096];
    const ssize_t n = ::read(output[0], chunk, sizeof chunk);
    if (n <= 0) break;
    printed.append(chunk, static_cast<std::size_t>(n));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(output[0]);
  return printed;
}

TEST(EngineOptionsTest, EveryConfigurationTheParserAcceptsGetsPastTheEnginesOptionChecks) {
  if (auto why = vtest::whyNoNetworkNamespace()) GTEST_SKIP() << *why;
  if (::access(openvpn::PacketTunnelProvider::enginePath().c_str(), X_OK) != 0)
    GTEST_SKIP() << "no openvpn program: install the openvpn package (scripts/setup.sh does)";
  std::size_t accepted = 0;
  for (const auto& entry :
       stdfs::recursive_directory_iterator(stdfs::path(VELQUOR_SOURCE_DIR) / "fuzz" / "corpus")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto parsed = openvpn::ConfigurationParser::parsed(vfuzz::lines(bytes.str()));
    if (!parsed) continue;
    ++accepted;
    const std::string printed = engineStart(parsed->configuration.rendered());
    SCOPED_TRACE(entry.path().string() + "\n" + printed);
    // Only what came before the banner: later, the seeds' dummy keys fail to load, by design.
    const auto banner = printed.find("library versions:");
    EXPECT_NE(banner, std::string::npos);
    const std::string options = printed.substr(0, banner);
    EXPECT_EQ(options.find("Options error"), std::string::npos);
    EXPECT_EQ(options.find("fatal error"), std::string::npos);
  }
  EXPECT_GE(accepted, 4u);
}

// What the engine made of a configuration that gets past its checks: it starts to connect (in
// its namespace there is nowhere to go). Anything else before it is a refusal.
bool startsToConnect(const std::string& printed) {
  for (const char* mark : {"link remote:", "Attempting to establish TCP connection",
                           "RESOLVE: Cannot resolve", "Restart pause"}) {
    if (printed.find(mark) != std::string::npos) return true;
  }
  return false;
}

// Runs the engine on each configuration, several at once; returns what each printed, up to its
// first attempt to connect or its end.
std::vector<std::string> engineRuns(const std::vector<std::string>& configurations) {
  struct Run {
    pid_t pid = -1;
    int output = -1;
    std::string printed;
    std::chrono::steady_clock::time_point started;
  };
  const std::string engine = openvpn::PacketTunnelProvider::enginePath();
  std::vector<std::string> printed(configurations.size());
  std::map<std::size_t, Run> running;
  std::size_t next = 0;
  const std::size_t width = 8;
  while (next < configurations.size() || !running.empty()) {
    while (next < configurations.size() && running.size() < width) {
      const std::string& configuration = configurations[next];
      const int config = ::memfd_create("engine-variant", 0);
      int output[2];
      if (config < 0 || ::pipe2(output, O_CLOEXEC) != 0 ||
          ::write(config, configuration.data(), configuration.size()) !=
              static_cast<ssize_t>(configuration.size())) {
        ADD_FAILURE() << "cannot hand a configuration to the engine";
        return printed;
      }
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::dup2(output[1], 1);
        ::dup2(output[1], 2);
        ::dup2(config, 3);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::execlp("unshare", "unshare", "-n", engine.c_str(), "--config", "/proc/self/fd/3",
                 "--verb", "3", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      ::close(output[1]);
      ::close(config);
      running[next++] = Run{pid, output[0], {}, std::chrono::steady_clock::now()};
    }
    std::vector<pollfd> watches;
    std::vector<std::size_t> order;
    for (auto& [index, run] : running) {
      watches.push_back({run.output, POLLIN, 0});
      order.push_back(index);
    }
    ::poll(watches.data(), watches.size(), 200);
    for (std::size_t i = 0; i < watches.size(); ++i) {
      Run& run = running[order[i]];
      bool ended = false;
      if (watches[i].revents) {
        char chunk[4096];
        const ssize_t n = ::read(run.output, chunk, sizeof chunk);
        if (n <= 0)
          ended = true;
        else
          run.printed.append(chunk, static_cast<std::size_t>(n));
      }
      // A guard against an engine that hangs, not a measurement.
      const bool hung = std::chrono::steady_clock::now() - run.started > std::chrono::seconds(60);
      if (ended || hung || startsToConnect(run.printed)) {
        ::kill(run.pid, SIGKILL);
        ::waitpid(run.pid, nullptr, 0);
        ::close(run.output);
        printed[order[i]] = std::move(run.printed) + (hung ? "\n(hung)" : "");
        running.erase(order[i]);
      }
    }
  }
  return printed;
}

// Arguments the engine takes for each directive (what real servers' configurations carry among
// them), then arguments it refuses. Every directive without an inline block has an entry, so a
// directive added to the allow-list without variants fails here.
struct Variants {
  std::vector<std::string> valid;
  std::vector<std::string> invalid;
};

const std::map<std::string, Variants>& variantTable() {
  const std::string sha1 = "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff:00:11:22:33";
  const std::string sha256 = sha1 + ":44:55:66:77:88:99:aa:bb:cc:dd:ee:ff";
  static const std::map<std::string, Variants> table = {
      {"client", {{""}, {}}},
      {"tls-client", {{""}, {}}},
      {"pull", {{""}, {}}},
      {"nobind", {{""}, {}}},
      {"float", {{""}, {}}},
      {"persist-key", {{""}, {}}},
      {"persist-tun", {{""}, {}}},
      {"auth-nocache", {{""}, {}}},
      {"single-session", {{""}, {}}},
      {"tls-exit", {{""}, {}}},
      {"push-peer-info", {{""}, {}}},
      {"disable-dco", {{""}, {}}},
      {"fast-io", {{""}, {}}},
      {"route-nopull", {{""}, {}}},
      {"ping-timer-rem", {{""}, {}}},
      {"mute-replay-warnings", {{""}, {}}},
      {"remote-random", {{""}, {}}},
      {"remote-random-hostname", {{""}, {}}},
      {"allow-pull-fqdn", {{""}, {}}},
      {"ifconfig-nowarn", {{""}, {}}},
      {"mtu-test", {{""}, {}}},
      {"remote",
       {{"127.0.0.2", "127.0.0.2 1194", "127.0.0.2 443 tcp", "127.0.0.2 1194 udp"},
        {"127.0.0.2 0", "127.0.0.2 99999", "127.0.0.2 1194 udp7", "127.0.0.2 1194 tcp-server"}}},
      {"proto",
       {{"udp", "tcp", "udp4", "udp6", "tcp4", "tcp6", "tcp-client", "tcp6-client"},
        {"udp7", "tcp-server", "UDP"}}},
      {"port", {{"1194", "443"}, {"0", "65536"}}},
      {"rport", {{"1194"}, {"0", "70000"}}},
      {"lport", {{"0", "5000"}, {"65536"}}},
      {"resolv-retry", {{"infinite", "5"}, {"forever"}}},
      {"connect-retry", {{"5", "5 300"}, {"5 x"}}},
      {"connect-retry-max", {{"3"}, {}}},
      {"connect-timeout", {{"10"}, {}}},
      {"server-poll-timeout", {{"10"}, {}}},
      {"explicit-exit-notify", {{"", "2"}, {}}},
      {"dev", {{"tun", "tun5"}, {"tap", "null"}}},
      {"dev-type", {{"tun"}, {"tap"}}},
      {"topology", {{"subnet", "net30", "p2p"}, {"bridge"}}},
      {"tun-mtu", {{"1500", "1400"}, {"10"}}},
      {"tun-mtu-extra", {{"32"}, {}}},
      {"link-mtu", {{"1500"}, {"100"}}},
      {"mssfix", {{"", "1450", "1400 mtu", "1400 fixed"}, {"1400 foo"}}},
      {"fragment", {{"1300", "1300 mtu"}, {"1300 foo", "10"}}},
      {"mtu-disc", {{"yes", "maybe", "no"}, {"always"}}},
      {"txqueuelen", {{"100"}, {}}},
      {"sndbuf", {{"393216"}, {}}},
      {"rcvbuf", {{"393216"}, {}}},
      {"route", {{"10.0.0.0 255.0.0.0", "10.0.0.0 255.0.0.0 net_gateway 5"}, {}}},
      {"route-ipv6", {{"::/0", "2000::/3"}, {}}},
      {"route-metric", {{"5"}, {"300"}}},
      {"route-delay", {{"", "2", "5 10"}, {}}},
      {"redirect-gateway",
       {{"", "def1", "def1 bypass-dhcp", "local autolocal bypass-dns ipv6 !ipv4", "block-local"},
        {"foo", "def1 foo"}}},
      {"redirect-private", {{"def1"}, {"foo"}}},
      {"dhcp-option", {{"DNS 10.8.0.1", "DOMAIN example.test"}, {}}},
      {"pull-filter",
       {{"ignore redirect-gateway", "accept route", "reject dhcp-option"}, {"allow x", "drop x"}}},
      {"remote-cert-tls", {{"server", "client"}, {"bogus"}}},
      {"remote-cert-ku", {{"a0", "80 08 88"}, {"zz"}}},
      {"remote-cert-eku", {{"\"TLS Web Server Authentication\"", "1.3.6.1.5.5.7.3.1"}, {}}},
      {"verify-x509-name",
       {{"server", "server name", "CN=server subject", "serv name-prefix"}, {"server foo"}}},
      {"verify-hash",
       {{sha1, sha1 + " SHA1", sha256 + " SHA256"},
        {"abc", sha1 + " SHA256", sha256, sha1 + " MD5"}}},
      {"cipher",
       {{"AES-256-GCM", "AES-128-CBC", "AES-256-CBC", "BF-CBC", "none", "aes-256-gcm"}, {"NOPE"}}},
      {"data-ciphers",
       {{"AES-256-GCM", "AES-256-GCM:AES-128-GCM:CHACHA20-POLY1305", "AES-256-CBC", "none"},
        {"NOPE", "AES-256-GCM:NOPE", "BF-CBC", "AES-256-CTR"}}},
      {"data-ciphers-fallback", {{"AES-256-CBC", "AES-128-GCM"}, {"NOPE", "BF-CBC"}}},
      {"ncp-ciphers", {{"AES-256-GCM:AES-128-GCM"}, {"NOPE"}}},
      {"auth", {{"SHA256", "SHA512", "sha1", "MD5", "none"}, {"NOPE"}}},
      {"tls-cipher",
       {{"DEFAULT:@SECLEVEL=0", "TLS-ECDHE-RSA-WITH-AES-256-GCM-SHA384",
         "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-AES256-GCM-SHA384"},
        {"foo", "TLS-NOTHING-WITH-NOTHING"}}},
      {"tls-ciphersuites",
       {{"TLS_AES_256_GCM_SHA384", "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256"}, {"foo"}}},
      {"tls-groups", {{"X25519:P-256", "x25519"}, {"foo"}}},
      {"tls-version-min", {{"1.2", "1.0", "1.3", "1.2 or-highest"}, {"9", "1.2 or-lowest"}}},
      {"tls-version-max", {{"1.3", "1.2"}, {"9"}}},
      {"tls-cert-profile", {{"legacy", "preferred", "suiteb", "insecure"}, {"foo"}}},
      {"tls-timeout", {{"2"}, {}}},
      {"hand-window", {{"60"}, {}}},
      {"tran-window", {{"3600"}, {}}},
      {"key-direction", {{"0", "1"}, {"5", "bidirectional"}}},
      {"reneg-sec", {{"0", "3600", "3600 4000"}, {}}},
      {"reneg-bytes", {{"64000000"}, {}}},
      {"reneg-pkts", {{"100000"}, {}}},
      {"comp-lzo", {{"", "no", "yes", "adaptive"}, {"foo"}}},
      {"compress", {{"", "lzo", "lz4", "lz4-v2", "stub", "stub-v2", "migrate"}, {"foo"}}},
      {"allow-compression", {{"yes", "no", "asym"}, {"foo"}}},
      {"keepalive", {{"10 60", "0 0", "10 20"}, {"10 5", "10 -5"}}},
      {"ping", {{"15"}, {}}},
      {"ping-restart", {{"0", "120"}, {}}},
      {"ping-exit", {{"120"}, {}}},
      {"inactive", {{"3600", "3600 100"}, {}}},
      {"verb", {{"3", "0", "11"}, {}}},
      {"mute", {{"20"}, {}}},
      {"auth-retry", {{"none", "nointeract", "interact"}, {"foo"}}},
      {"script-security", {{"1", "0"}, {"2"}}},
      {"setenv", {{"CLIENT_CERT 0", "UV_ID 1"}, {"opt x", "X 1"}}},
      {"peer-fingerprint", {{sha256}, {"AA", sha1}}},
  };
  return table;
}

// Lines of the engine's own, where a directive's arguments meet another's.
const std::vector<std::string> kPairs = {
    "nobind\nlport 5000", "lport 5000\nnobind", "keepalive 10 60\nping 5",
    "ping-restart 60\nkeepalive 10 60", "keepalive 10 60\nping-exit 120"};

TEST(EngineOptionsTest, NoArgumentVariantThatTheParserAcceptsIsRefusedByTheEngine) {
  if (auto why = vtest::whyNoNetworkNamespace()) GTEST_SKIP() << *why;
  if (::access(openvpn::PacketTunnelProvider::enginePath().c_str(), X_OK) != 0)
    GTEST_SKIP() << "no openvpn program: install the openvpn package (scripts/setup.sh does)";
  // A certificate and key of the test's own, so the engine gets past loading them and on to
  // connecting: every check of its options lies before that.
  vtest::TemporaryDirectory pki;
  const std::string key = pki.path() + "/key.pem", certificate = pki.path() + "/cert.pem";
  const std::string made =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
      "-nodes -days 30 -subj /CN=variant -keyout " +
      key + " -out " + certificate + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(made.c_str()), 0) << "openssl could not make a certificate";
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string keys = "<ca>\n" + read(certificate) + "</ca>\n<cert>\n" + read(certificate) +
                           "</cert>\n<key>\n" + read(key) + "</key>\n";
  const std::string base = "client\ndev tun\nremote 127.0.0.1 1194\n";

  // Every directive with arguments of its own gets its variants, and the generic wrong ones.
  std::vector<std::pair<std::string, bool>> lines;  // the line, and whether it must parse
  for (const auto& name : openvpn::ConfigurationParser::allowedDirectives()) {
    const auto entry = variantTable().find(name);
    const bool blockOnly =
        name != "peer-fingerprint" && static_cast<bool>(openvpn::ConfigurationParser::parsed(
                                          {"<" + name + ">", "x", "</" + name + ">"}));
    if (entry == variantTable().end()) {
      EXPECT_TRUE(blockOnly) << name << " has no argument variants";
      continue;
    }
    for (const auto& arguments : entry->second.valid)
      lines.emplace_back(arguments.empty() ? name : name + " " + arguments, true);
    for (const auto& arguments : entry->second.invalid)
      lines.emplace_back(name + " " + arguments, false);
    for (const char* wrong : {"x9", "-1", "99999999999", "1.5", "a b c d e f"})
      lines.emplace_back(name + " " + wrong, false);
  }
  for (const auto& pair : kPairs) lines.emplace_back(pair, false);

  // The catalog the app hands over: the linked OpenSSL's, which the engine's is.
  const openvpn::CipherCatalog ciphers{
      crypto::tunnelciphers::isDataChannelCipher, crypto::tunnelciphers::isDigestAvailable,
      crypto::tunnelciphers::isTlsCipherList, crypto::tunnelciphers::isTlsCipherSuites,
      crypto::tunnelciphers::isTlsGroupList};
  openvpn::ParseOptions options;
  options.ciphers = &ciphers;
  std::vector<std::string> accepted;
  std::size_t refused = 0;
  for (const auto& [line, mustParse] : lines) {
    const auto parsed =
        openvpn::ConfigurationParser::parsedText(base + line + "\n" + keys, options);
    if (mustParse) {
      EXPECT_TRUE(parsed) << line << ": " << parsed.error().localizedDescription;
    }
    if (parsed)
      accepted.push_back(line);
    else
      ++refused;
  }
  std::vector<std::string> configurations;
  for (const auto& line : accepted) configurations.push_back(base + line + "\n" + keys);
  const auto printed = engineRuns(configurations);
  std::size_t disagreements = 0;
  for (std::size_t i = 0; i < accepted.size(); ++i) {
    if (startsToConnect(printed[i])) continue;
    ++disagreements;
    ADD_FAILURE() << "the parser accepts \"" << accepted[i] << "\"; the engine refuses it:\n"
                  << printed[i];
  }
  std::cout << "argument variants: " << lines.size() << " lines tried, " << accepted.size()
            << " accepted by the parser (each run by the engine), " << refused << " refused by it, "
            << disagreements << " accepted but refused by the engine\n";
  EXPECT_EQ(disagreements, 0u);
}

}  // namespace
