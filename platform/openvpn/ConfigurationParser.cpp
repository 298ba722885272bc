#include "openvpn/ConfigurationParser.h"

#include <fmt/format.h>

#include <algorithm>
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

// A value that would change what the engine is allowed to do, though the directive is fine, or
// one the engine refuses when it starts.
std::optional<std::string> refusedValue(const std::string& name,
                                        const std::vector<std::string>& arguments) {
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
    if (auto why = refusedValue(directive.name, directive.arguments)) {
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
