#include "openvpn/ConfigurationParser.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <map>
#include <set>
#include <string_view>

namespace openvpn {

using foundation::Error;
using foundation::Expected;

namespace {

constexpr int kAny = -1;
// The engine reads a line of its configuration into 256 bytes, its line end and terminator
// included, and refuses a longer one at start.
constexpr std::size_t kMaxRenderedLine = 254;

// What a directive may carry. Everything not listed here is refused, which keeps out all that
// runs programs (up, down, route-up, ipchange, tls-verify, iproute, ...), loads code (plugin,
// engine, providers, pkcs11-*), reads files (config, cd, askpass, dev-node, key files given by
// path) or writes them (log, status, writepid, management, daemon, chroot).
struct Rule {
  int minArguments = 0;
  int maxArguments = 0;
  bool inlineBlock = false;  // its content comes only as a <name> block, never from a path
};

const std::map<std::string_view, Rule>& rules() {
  static const std::map<std::string_view, Rule> table = {
      // Role and session.
      {"client", {}},
      {"tls-client", {}},
      {"pull", {}},
      {"nobind", {}},
      {"float", {}},
      {"persist-key", {}},
      {"persist-tun", {}},
      {"auth-nocache", {}},
      {"single-session", {}},
      {"tls-exit", {}},
      {"push-peer-info", {}},
      {"disable-dco", {}},
      {"fast-io", {}},
      {"route-nopull", {}},
      {"ping-timer-rem", {}},
      {"mute-replay-warnings", {}},
      {"remote-random", {}},
      {"remote-random-hostname", {}},
      {"allow-pull-fqdn", {}},
      {"ifconfig-nowarn", {}},
      {"mtu-test", {}},
      // Where to connect.
      {"remote", {1, 3}},
      {"proto", {1, 1}},
      {"port", {1, 1}},
      {"rport", {1, 1}},
      {"lport", {1, 1}},
      {"resolv-retry", {1, 1}},
      {"connect-retry", {1, 2}},
      {"connect-retry-max", {1, 1}},
      {"connect-timeout", {1, 1}},
      {"server-poll-timeout", {1, 1}},
      {"explicit-exit-notify", {0, 1}},
      // The tunnel device and its routes.
      {"dev", {1, 1}},
      {"dev-type", {1, 1}},
      {"topology", {1, 1}},
      {"tun-mtu", {1, 1}},
      {"tun-mtu-extra", {1, 1}},
      {"link-mtu", {1, 1}},
      {"mssfix", {0, 2}},
      {"fragment", {1, 2}},
      {"mtu-disc", {1, 1}},
      {"txqueuelen", {1, 1}},
      {"sndbuf", {1, 1}},
      {"rcvbuf", {1, 1}},
      {"route", {1, 4}},
      {"route-ipv6", {1, 3}},
      {"route-metric", {1, 1}},
      {"route-delay", {0, 2}},
      {"redirect-gateway", {0, kAny}},
      {"redirect-private", {0, kAny}},
      {"dhcp-option", {1, 2}},
      {"pull-filter", {2, 2}},
      // Crypto and verification of the server.
      {"remote-cert-tls", {1, 1}},
      {"remote-cert-ku", {1, kAny}},
      {"remote-cert-eku", {1, 1}},
      {"verify-x509-name", {1, 2}},
      {"verify-hash", {1, 2}},
      {"cipher", {1, 1}},
      {"data-ciphers", {1, 1}},
      {"data-ciphers-fallback", {1, 1}},
      {"ncp-ciphers", {1, 1}},
      {"auth", {1, 1}},
      {"tls-cipher", {1, 1}},
      {"tls-ciphersuites", {1, 1}},
      {"tls-groups", {1, 1}},
      {"tls-version-min", {1, 2}},
      {"tls-version-max", {1, 1}},
      {"tls-cert-profile", {1, 1}},
      {"tls-timeout", {1, 1}},
      {"hand-window", {1, 1}},
      {"tran-window", {1, 1}},
      {"key-direction", {1, 1}},
      {"reneg-sec", {1, 2}},
      {"reneg-bytes", {1, 1}},
      {"reneg-pkts", {1, 1}},
      // Compression, liveness, logging verbosity, credentials asked through the provider.
      {"comp-lzo", {0, 1}},
      {"compress", {0, 1}},
      {"allow-compression", {1, 1}},
      {"keepalive", {2, 2}},
      {"ping", {1, 1}},
      {"ping-restart", {1, 1}},
      {"ping-exit", {1, 1}},
      {"inactive", {1, 2}},
      {"verb", {1, 1}},
      {"mute", {1, 1}},
      {"auth-retry", {1, 1}},
      {"script-security", {1, 1}},
      {"setenv", {1, 2}},
      {"auth-user-pass", {0, 0, true}},
      // Keys and certificates: inline only.
      {"ca", {0, 0, true}},
      {"cert", {0, 0, true}},
      {"key", {0, 0, true}},
      {"tls-auth", {0, 0, true}},
      {"tls-crypt", {0, 0, true}},
      {"tls-crypt-v2", {0, 0, true}},
      {"extra-certs", {0, 0, true}},
      {"pkcs12", {0, 0, true}},
      {"crl-verify", {0, 0, true}},
      {"secret", {0, 0, true}},
      {"peer-fingerprint", {0, 1, true}},
  };
  return table;
}

// Directives whose block is allowed but whose one-line form names a file (auth-user-pass alone
// asks for the credentials instead; peer-fingerprint's argument is a fingerprint).
bool namesFile(const std::string& name, const Rule& rule, std::size_t argumentCount) {
  if (!rule.inlineBlock || name == "peer-fingerprint") return false;
  return name != "auth-user-pass" || argumentCount > 0;
}

Error failure(ConfigurationErrorCode code, std::string text) {
  return Error{kConfigurationErrorDomain, static_cast<long>(code), std::move(text)};
}

Error unsupported(const std::string& name, std::size_t line, const std::string& why = {}) {
  return failure(ConfigurationErrorCode::unsupportedDirective,
                 fmt::format("Unsupported directive \"{}\" at line {}{}", name, line,
                             why.empty() ? "" : " (" + why + ")"));
}

Error malformed(std::string what, std::size_t line) {
  return failure(ConfigurationErrorCode::malformed, fmt::format("{} at line {}", what, line));
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// Splits a line as the engine does: blanks separate, "..." groups with backslash escapes,
// '...' groups literally, a backslash outside quotes escapes one character, and a token that
// starts with # or ; begins a comment.
Expected<std::vector<std::string>> tokens(std::string_view text, std::size_t line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i == text.size() || text[i] == '#' || text[i] == ';') return out;
    std::string token;
    while (i < text.size() && !isBlank(text[i])) {
      const char c = text[i++];
      if (c == '"' || c == '\'') {
        bool closed = false;
        while (i < text.size()) {
          char d = text[i++];
          if (d == c) {
            closed = true;
            break;
          }
          if (c == '"' && d == '\\' && i < text.size()) d = text[i++];
          token += d;
        }
        if (!closed) return malformed("Unterminated quote", line);
      } else if (c == '\\') {
        if (i == text.size()) return malformed("Dangling backslash", line);
        token += text[i++];
      } else {
        token += c;
      }
    }
    out.push_back(std::move(token));
  }
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A SHA-256 fingerprint as the engine reads it: 32 bytes, two hex digits each, colon-separated.
bool isFingerprint(std::string_view text) {
  if (text.size() != 32 * 3 - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i % 3 == 2 ? text[i] != ':' : !isHex(text[i])) return false;
  }
  return true;
}

// The fingerprints of a <peer-fingerprint> block, one a line; blank and comment lines are skipped.
bool areFingerprints(std::string_view block) {
  while (!block.empty()) {
    const std::size_t end = block.find('\n');
    std::string_view line = block.substr(0, end);
    block.remove_prefix(end == std::string_view::npos ? block.size() : end + 1);
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (!isFingerprint(line)) return false;
  }
  return true;
}

bool oneOf(const std::string& value, std::initializer_list<std::string_view> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// A whole decimal number in [low, high], as the engine's option checks read one.
bool inRange(const std::string& text, long long low, long long high) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty() &&
         value >= low && value <= high;
}

std::optional<long long> number(const std::string& text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

constexpr long long kMaxCount = 0x7fffffff;

// A hex fingerprint of `bytes` bytes, colon-separated, as --verify-hash takes one.
bool isHexFingerprint(std::string_view text, std::size_t bytes) {
  if (text.size() != bytes * 3 - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i % 3 == 2 ? text[i] != ':' : !isHex(text[i])) return false;
  }
  return true;
}

// The client forms of the transport (the server forms listen).
bool isClientProtocol(const std::string& value) {
  return oneOf(value, {"udp", "udp4", "udp6", "tcp", "tcp4", "tcp6", "tcp-client", "tcp4-client",
                       "tcp6-client"});
}

bool isPort(const std::string& value) {
  return inRange(value, 1, 65535);
}

bool isDataCipher(const std::string& name, const CipherCatalog* catalog) {
  return !name.empty() && (!catalog || catalog->isDataChannelCipher(name));
}

bool isDataCipherList(const std::string& list, const CipherCatalog* catalog) {
  // The engine keeps the list in a buffer of its own size.
  if (list.empty() || list.size() > 127) return false;
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::string name = list.substr(start, end - start);
    if (name != "none" && !isDataCipher(name, catalog)) return false;
    start = end + 1;
  }
  return true;
}

// Asks the catalog, when there is one.
bool offered(bool (*CipherCatalog::*ask)(const std::string&), const CipherCatalog* catalog,
             const std::string& name) {
  return !catalog || (catalog->*ask)(name);
}

using Arguments = std::vector<std::string>;
// Why the arguments are not what the engine takes; nullopt when they are. Names of ciphers,
// digests and TLS settings are asked of `catalog` (nullptr: taken as they are).
using ArgumentCheck = std::optional<std::string> (*)(const Arguments&, const CipherCatalog*);

std::optional<std::string> checkNumbers(const Arguments& arguments, long long low, long long high,
                                        const char* what) {
  for (const auto& argument : arguments) {
    if (!inRange(argument, low, high)) return fmt::format("{} from {} to {}", what, low, high);
  }
  return std::nullopt;
}

std::optional<std::string> counts(const Arguments& arguments, const CipherCatalog*) {
  return checkNumbers(arguments, 0, kMaxCount, "a whole number");
}

std::optional<std::string> gatewayFlags(const Arguments& arguments, const CipherCatalog*) {
  for (const auto& flag : arguments) {
    if (!oneOf(flag, {"local", "autolocal", "def1", "bypass-dhcp", "bypass-dns", "block-local",
                      "ipv6", "!ipv4"}))
      return "flags local, autolocal, def1, bypass-dhcp, bypass-dns, block-local, ipv6, !ipv4";
  }
  return std::nullopt;
}

std::optional<std::string> tlsVersion(const Arguments& arguments, const CipherCatalog*) {
  if (!oneOf(arguments[0], {"1.0", "1.1", "1.2", "1.3"})) return "1.0, 1.1, 1.2 or 1.3";
  if (arguments.size() > 1 && arguments[1] != "or-highest") return "a version, then or-highest";
  return std::nullopt;
}

std::optional<std::string> dataCiphers(const Arguments& arguments, const CipherCatalog* catalog) {
  if (!isDataCipherList(arguments[0], catalog))
    return "data ciphers the engine's OpenSSL has (GCM, ChaCha20-Poly1305 or CBC), colon-separated";
  return std::nullopt;
}

// The arguments each directive takes, checked as the engine checks them before it starts.
// Numbers are whole decimal numbers (the engine reads other text as 0 or refuses it).
const std::map<std::string_view, ArgumentCheck>& argumentChecks() {
  static const std::map<std::string_view, ArgumentCheck> table = {
      {"proto",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (!isClientProtocol(a[0])) return "udp, udp4, udp6, tcp, tcp4, tcp6 or tcp*-client";
         return std::nullopt;
       }},
      {"remote",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (a.size() > 1 && !isPort(a[1])) return "a port from 1 to 65535";
         if (a.size() > 2 && !isClientProtocol(a[2])) return "a client protocol";
         return std::nullopt;
       }},
      {"port", [](const Arguments& a,
                  const CipherCatalog*) { return checkNumbers(a, 1, 65535, "a port"); }},
      {"rport", [](const Arguments& a,
                   const CipherCatalog*) { return checkNumbers(a, 1, 65535, "a port"); }},
      {"lport", [](const Arguments& a,
                   const CipherCatalog*) { return checkNumbers(a, 0, 65535, "a port"); }},
      {"resolv-retry",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (a[0] != "infinite" && !inRange(a[0], 0, kMaxCount)) return "seconds or infinite";
         return std::nullopt;
       }},
      {"connect-retry", counts},
      {"connect-retry-max", counts},
      {"connect-timeout", counts},
      {"server-poll-timeout", counts},
      {"explicit-exit-notify", counts},
      {"topology",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (!oneOf(a[0], {"net30", "p2p", "subnet"})) return "net30, p2p or subnet";
         return std::nullopt;
       }},
      {"tun-mtu", [](const Arguments& a,
                     const CipherCatalog*) { return checkNumbers(a, 100, 65535, "an MTU"); }},
      {"tun-mtu-extra",
       [](const Arguments& a, const CipherCatalog*) { return checkNumbers(a, 0, 65535, "bytes"); }},
      {"link-mtu", [](const Arguments& a,
                      const CipherCatalog*) { return checkNumbers(a, 576, 65535, "an MTU"); }},
      {"mssfix",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (!a.empty() && !inRange(a[0], 0, 65535)) return "bytes from 0 to 65535";
         if (a.size() > 1 && !oneOf(a[1], {"mtu", "fixed"})) return "bytes, then mtu or fixed";
         return std::nullopt;
       }},
      {"fragment",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (!inRange(a[0], 68, 65535)) return "bytes from 68 to 65535";
         if (a.size() > 1 && a[1] != "mtu") return "bytes, then mtu";
         return std::nullopt;
       }},
      {"mtu-disc",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (!oneOf(a[0], {"no", "maybe", "yes"})) return "no, maybe or yes";
         return std::nullopt;
       }},
      {"txqueuelen", counts},
      {"sndbuf", counts},
      {"rcvbuf", counts},
      {"route-metric", [](const Arguments& a,
                          const CipherCatalog*) { return checkNumbers(a, 0, 255, "a metric"); }},
      {"route-delay", counts},
      {"redirect-gateway", gatewayFlags},
      {"redirect-private", gatewayFlags},
      {"pull-filter",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (!oneOf(a[0], {"accept", "ignore", "reject"})) return "accept, ignore or reject";
         return std::nullopt;
       }},
      {"remote-cert-tls",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (!oneOf(a[0], {"client", "server"})) return "client or server";
         return std::nullopt;
       }},
      {"remote-cert-ku",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         for (const auto& usage : a) {
           if (usage.empty() || usage.size() > 4 || !std::all_of(usage.begin(), usage.end(), isHex))
             return "key usages in hex";
         }
         return std::nullopt;
       }},
      {"verify-x509-name",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (a.size() > 1 && !oneOf(a[1], {"subject", "name", "name-prefix"}))
           return "a name, then subject, name or name-prefix";
         return std::nullopt;
       }},
      {"verify-hash",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         const bool sha256 = a.size() > 1 && a[1] == "SHA256";
         if (a.size() > 1 && !sha256 && a[1] != "SHA1") return "SHA1 or SHA256";
         if (!isHexFingerprint(a[0], sha256 ? 32 : 20))
           return "a fingerprint of the algorithm's length, hex bytes separated by colons";
         return std::nullopt;
       }},
      {"cipher",
       [](const Arguments& a, const CipherCatalog* c) -> std::optional<std::string> {
         // The engine keeps an unavailable BF-CBC, the old default, out of negotiation.
         if (a[0] != "none" && a[0] != "BF-CBC" && !isDataCipher(a[0], c))
           return "a data cipher the engine's OpenSSL has";
         return std::nullopt;
       }},
      {"data-ciphers", dataCiphers},
      {"ncp-ciphers", dataCiphers},
      {"data-ciphers-fallback",
       [](const Arguments& a, const CipherCatalog* c) -> std::optional<std::string> {
         if (a[0] != "none" && !isDataCipher(a[0], c))
           return "a data cipher the engine's OpenSSL has";
         return std::nullopt;
       }},
      {"auth",
       [](const Arguments& a, const CipherCatalog* c) -> std::optional<std::string> {
         if (a[0] != "none" && !offered(&CipherCatalog::isDigest, c, a[0]))
           return "a digest the engine's OpenSSL has";
         return std::nullopt;
       }},
      {"tls-cipher",
       [](const Arguments& a, const CipherCatalog* c) -> std::optional<std::string> {
         if (!offered(&CipherCatalog::isTlsCipherList, c, a[0])) return "TLS ciphers OpenSSL has";
         return std::nullopt;
       }},
      {"tls-ciphersuites",
       [](const Arguments& a, const CipherCatalog* c) -> std::optional<std::string> {
         if (!offered(&CipherCatalog::isTlsCipherSuites, c, a[0]))
           return "TLS 1.3 suites OpenSSL has";
         return std::nullopt;
       }},
      {"tls-groups",
       [](const Arguments& a, const CipherCatalog* c) -> std::optional<std::string> {
         if (!offered(&CipherCatalog::isTlsGroupList, c, a[0])) return "TLS groups OpenSSL has";
         return std::nullopt;
       }},
      {"tls-version-min", tlsVersion},
      {"tls-version-max", tlsVersion},
      {"tls-cert-profile",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (!oneOf(a[0], {"legacy", "preferred", "suiteb", "insecure"}))
           return "legacy, preferred, suiteb or insecure";
         return std::nullopt;
       }},
      {"tls-timeout", counts},
      {"hand-window", counts},
      {"tran-window", counts},
      {"key-direction",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (!oneOf(a[0], {"0", "1"})) return "0 or 1";
         return std::nullopt;
       }},
      {"reneg-sec", counts},
      {"reneg-bytes", counts},
      {"reneg-pkts", counts},
      {"comp-lzo",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (!a.empty() && !oneOf(a[0], {"yes", "no", "adaptive"})) return "yes, no or adaptive";
         return std::nullopt;
       }},
      {"compress",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (!a.empty() && !oneOf(a[0], {"lzo", "lz4", "lz4-v2", "stub", "stub-v2", "migrate"}))
           return "lzo, lz4, lz4-v2, stub, stub-v2 or migrate";
         return std::nullopt;
       }},
      {"allow-compression",
       [](const Arguments& a, const CipherCatalog*) -> std::optional<std::string> {
         if (!oneOf(a[0], {"yes", "no", "asym"})) return "yes, no or asym";
         return std::nullopt;
       }},
      {"keepalive",
       [](const Arguments& a,
          const CipherCatalog*) -> std::
                                    optional<std::string> {
                                      const auto ping = number(a[0]), restart = number(a[1]);
                                      if (!ping || !restart || *ping < 0 || *restart < 0 ||
                                          *ping > kMaxCount || *restart > kMaxCount)
                                        return "two whole numbers of seconds";
                                      if (*restart < 2 * *ping)
                                        return "a restart timeout at least twice the ping interval";
                                      return std::nullopt;
                                    }},
      {"ping", counts},
      {"ping-restart", counts},
      {"ping-exit", counts},
      {"inactive", counts},
      {"verb",
       [](const Arguments& a, const CipherCatalog*) { return checkNumbers(a, 0, 11, "a level"); }},
      {"mute", counts},
      {"auth-retry",
       [](const Arguments& a,
          const CipherCatalog*) -> std::
                                    optional<std::string> {
                                      if (!oneOf(a[0], {"none", "nointeract", "interact"}))
                                        return "none, nointeract or interact";
                                      return std::nullopt;
                                    }},
  };
  return table;
}

// A value that would change what the engine is allowed to do, though the directive is fine, or
// one the engine refuses when it starts.
std::optional<std::string> refusedValue(const std::string& name, const Arguments& arguments,
                                        const CipherCatalog* catalog) {
  const std::string first = arguments.empty() ? "" : arguments.front();
  // The engine stops on an assertion for a one-letter name.
  if (name == "setenv" && first.size() < 2) return "a name of at least two characters";
  if (name == "peer-fingerprint" && !isFingerprint(first)) {
    return "a SHA-256 fingerprint: 32 hex bytes separated by colons";
  }
  if (name == "script-security" && first != "0" && first != "1") {
    return "only levels 0 and 1, which run no scripts";
  }
  if ((name == "dev" && first.rfind("tun", 0) != 0) || (name == "dev-type" && first != "tun")) {
    return "only a tun device";
  }
  // setenv opt makes the engine skip directives it does not know; FORWARD_COMPATIBLE as well.
  if (name == "setenv" && (first == "opt" || first == "FORWARD_COMPATIBLE")) {
    return "it lets the engine ignore directives";
  }
  if (const auto check = argumentChecks().find(name); check != argumentChecks().end())
    return check->second(arguments, catalog);
  return std::nullopt;
}

// Directives that the engine refuses together: the later line is named.
std::optional<Error> refusedPair(const Configuration& configuration) {
  struct Pair {
    std::initializer_list<std::string_view> first, second;
    const char* why;
  };
  static const Pair pairs[] = {
      {{"lport"}, {"nobind"}, "lport and nobind together bind nothing"},
      {{"keepalive"}, {"ping", "ping-exit", "ping-restart"}, "keepalive sets the pings itself"},
  };
  for (const auto& pair : pairs) {
    const Directive* first = nullptr;
    const Directive* second = nullptr;
    for (const auto& directive : configuration.directives) {
      if (oneOf(directive.name, pair.first)) first = &directive;
      if (oneOf(directive.name, pair.second)) second = &directive;
    }
    if (first && second) {
      const Directive& later = first->line > second->line ? *first : *second;
      return unsupported(later.name, later.line, pair.why);
    }
  }
  return std::nullopt;
}

bool isDirectiveName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

std::string_view withoutCR(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Control characters would let one argument become a directive of its own in the text.
bool hasControlCharacter(std::string_view line) {
  for (unsigned char c : line) {
    if (c < 0x20 && c != '\t') return true;
    if (c == 0x7f) return true;
  }
  return false;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string> ConfigurationParser::allowedDirectives() {
  std::vector<std::string> names;
  for (const auto& [name, rule] : rules()) names.emplace_back(name);
  return names;
}

Expected<ParseResult> ConfigurationParser::parsedText(std::string_view text,
                                                      const ParseOptions& options) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parsed(lines, options);
}

Expected<ParseResult> ConfigurationParser::parsed(const std::vector<std::string>& lines,
                                                  const ParseOptions& options) {
  Configuration configuration;
  std::vector<std::string> stripped;
  std::optional<Directive> block;  // the open inline block
  std::vector<std::string_view> blockLines;

  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::size_t number = index + 1;
    const std::string_view raw = withoutCR(lines[index]);
    if (hasControlCharacter(raw)) return malformed("Control character", number);
    const std::string_view line = trimmed(raw);

    if (block) {
      if (line == "</" + block->name + ">") {
        std::string content;
        for (auto piece : blockLines) (content += piece) += '\n';
        if (!content.empty()) content.pop_back();
        if (block->name == "peer-fingerprint" && !areFingerprints(content)) {
          return unsupported(block->name, block->line,
                             "one SHA-256 fingerprint a line: 32 hex bytes separated by colons");
        }
        block->inlineContent = std::move(content);
        blockLines.clear();
        stripped.push_back("</" + block->name + ">");
        configuration.directives.push_back(std::move(*block));
        block.reset();
        continue;
      }
      // Keys and certificates hold no tags; one here could end the block early for the engine.
      if (raw.find('<') != std::string_view::npos) {
        return malformed(fmt::format("Unexpected tag inside <{}> block", block->name), number);
      }
      blockLines.push_back(raw);
      continue;
    }
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;

    if (line.front() == '<') {
      if (line.size() < 3 || line.back() != '>' || line[1] == '/') {
        return malformed("Unexpected tag", number);
      }
      const std::string name(line.substr(1, line.size() - 2));
      auto rule = rules().find(name);
      if (!isDirectiveName(name) || rule == rules().end() || !rule->second.inlineBlock) {
        return unsupported(name, number);
      }
      block = Directive{name, {}, std::nullopt, number};
      stripped.push_back("<" + name + ">");
      continue;
    }

    auto words = tokens(line, number);
    if (!words) return words.error();
    if (words->empty()) continue;
    Directive directive{words->front(), {words->begin() + 1, words->end()}, std::nullopt, number};
    auto rule = rules().find(directive.name);
    if (!isDirectiveName(directive.name) || rule == rules().end()) {
      return unsupported(directive.name, number);
    }
    const int count = static_cast<int>(directive.arguments.size());
    if (namesFile(directive.name, rule->second, directive.arguments.size())) {
      return unsupported(
          directive.name, number,
          fmt::format("a file; only an inline <{}> block is allowed", directive.name));
    }
    if (count < rule->second.minArguments ||
        (rule->second.maxArguments != kAny && count > rule->second.maxArguments)) {
      return malformed(fmt::format("Wrong number of arguments for \"{}\"", directive.name), number);
    }
    if (auto why = refusedValue(directive.name, directive.arguments, options.ciphers)) {
      return unsupported(directive.name, number, *why);
    }
    Configuration single;
    single.directives.push_back(directive);
    std::string text = single.rendered();
    text.pop_back();  // its newline
    if (text.size() > kMaxRenderedLine) {
      return malformed(
          fmt::format("Line longer than {} characters for the engine", kMaxRenderedLine), number);
    }
    stripped.push_back(std::move(text));
    configuration.directives.push_back(std::move(directive));
  }
  if (block) {
    return malformed(fmt::format("Unterminated <{}> block", block->name), block->line);
  }
  if (auto refused = refusedPair(configuration)) return *refused;

  if (options.isClient && !configuration.has("client")) {
    configuration.directives.insert(configuration.directives.begin(),
                                    Directive{"client", {}, std::nullopt, 0});
    stripped.insert(stripped.begin(), "client");
  }
  configuration.privateKeyPassphrase = options.passphrase;
  configuration.sourceURL = options.originalURL;
  ParseResult result{std::move(configuration), std::nullopt};
  if (options.returnsStripped) result.strippedLines = std::move(stripped);
  return result;
}

}  // namespace openvpn
