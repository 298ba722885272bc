/*
 * Turns the saved VPN configurations into the servers file of a simulated network's DNS stub and
 * has the stub reload it. The path runs from the configurations through the first usable
 * evaluate-connection rule to a list of servers and domains, then to the file's text, and last to
 * the write and the signal. Addresses and names are checked and normalised on the way. The world
 * directory supplies the default resolver and the stub's process number, and a step that fails is
 * logged and ends the attempt.
 */
#include "network_extension/SystemDnsForwarding.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "device/Device.h"
#include "foundation/Console.h"
#include "foundation/FileSystem.h"
#include "foundation/JSONSerialization.h"
#include "network_extension/ConfigurationCoding.h"
#include "network_extension/OnDemandRuleEvaluateConnection.h"
#include "network_extension/TunnelProviderManager.h"

namespace ne {

namespace {

constexpr char kLogPrefix[] = "DNS forwarding: ";
// Far above what the largest rule (every top-level domain, four servers) writes.
constexpr std::size_t kMaximumServersFile = 4 * 1024 * 1024;
constexpr std::size_t kMaximumWorldFile = 4 * 1024 * 1024;
constexpr std::size_t kMaximumPidFile = 32;

// What the system remembers for as long as the device runs.
struct ForwardingState {
  // Set with the first notice in `apply`, which runs after each saved change and would otherwise
  // repeat the line.
  bool toldNotApplied = false;
};

// The address in its canonical text form; nullopt for text that is not one, and for the
// unspecified address, which names no resolver.
std::optional<std::string> canonicalAddress(const std::string& text) {
  // Going to binary and back gives equal addresses one spelling, so an IPv6 address written in
  // capitals or with its zeros spelled out is later recognised as a duplicate. A buffer sized for
  // IPv6 text also holds IPv4 text.
  in6_addr v6{};
  in_addr v4{};
  char out[INET6_ADDRSTRLEN] = {};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    if (v4.s_addr == htonl(INADDR_ANY)) return std::nullopt;
    return std::string(::inet_ntop(AF_INET, &v4, out, sizeof out));
  }
  if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_UNSPECIFIED(&v6)) return std::nullopt;
    return std::string(::inet_ntop(AF_INET6, &v6, out, sizeof out));
  }
  return std::nullopt;
}

enum class DomainKind { host, everyName, invalid };

// "*.com" and "com." match names under "com"; "*" and "" match every name. The result goes
// into the stub's configuration, so only host-name characters pass.
DomainKind domainOf(const std::string& text, std::string& host) {
  // "*.Example.COM." is lowered, loses the leading "*." and the final dot, and comes out as
  // "example.com". Just one of each is removed, so "*.*.com" keeps a star and is invalid. `host`
  // is written only for the `host` result.
  std::string d = text;
  std::transform(d.begin(), d.end(), d.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (d.rfind("*.", 0) == 0) d.erase(0, 2);
  if (!d.empty() && d.back() == '.') d.pop_back();
  if (d.empty() || d == "*") return DomainKind::everyName;
  // DNS allows 253 characters for a whole name in text without its final dot, and 63 for one
  // label.
  if (d.size() > 253) return DomainKind::invalid;
  // Length of the current label. Zero at a dot or at the end means an empty label, as in "a..b" or
  // ".com".
  std::size_t label = 0;
  for (char c : d) {
    if (c == '.') {
      if (label == 0) return DomainKind::invalid;
      label = 0;
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
      if (++label > 63) return DomainKind::invalid;
    } else {
      return DomainKind::invalid;
    }
  }
  if (label == 0) return DomainKind::invalid;
  host = std::move(d);
  return DomainKind::host;
}

// Keeps the first of each text, in order. A set beside the list keeps it linear: a stored rule
// can hold a great many domains, and the system reads it at every boot.
class OnceList {
 public:
  explicit OnceList(std::vector<std::string>& list) : list_(list) {}
  void append(std::string value) {
    if (seen_.insert(value).second) list_.push_back(std::move(value));
  }

 private:
  std::vector<std::string>& list_;
  std::unordered_set<std::string> seen_;
};

// Entries that do not parse are skipped one by one; the rule gives nullopt when no server is left
// or no name matches, and the caller then tries the next rule.
std::optional<SystemDnsForwarding::Forwarding> forwardingOf(const EvaluateConnectionRule& rule) {
  if (!rule.useDNSServers) return std::nullopt;
  SystemDnsForwarding::Forwarding forwarding;
  OnceList servers(forwarding.servers), domains(forwarding.domains);
  for (const auto& server : *rule.useDNSServers) {
    if (auto address = canonicalAddress(server)) servers.append(std::move(*address));
  }
  bool everyName = false;
  for (const auto& domain : rule.matchDomains()) {
    std::string host;
    switch (domainOf(domain, host)) {
      case DomainKind::host:
        domains.append(std::move(host));
        break;
      case DomainKind::everyName:
        everyName = true;
        break;
      case DomainKind::invalid:
        break;
    }
  }
  // One match-everything entry outweighs the named domains: "com" and "*" together leave the list
  // empty, which `serversFile` reads as every name. `everyName` keeps that case apart from a list
  // left empty because each domain was invalid.
  if (everyName) forwarding.domains.clear();
  // A rule that matches no name sends nothing anywhere.
  if (forwarding.servers.empty() || (!everyName && forwarding.domains.empty())) return std::nullopt;
  return forwarding;
}

void log(const std::string& line) {
  foundation::NSLog(kLogPrefix + line);
}

// What the forwarding could not use, said for the log.
foundation::Error unusable(const std::string& why) {
  return foundation::Error{"NSPOSIXErrorDomain", 0, why};
}

foundation::Expected<std::string> readText(const std::string& path, std::size_t maximumSize,
                                           bool followLink) {
  auto file = foundation::fs::readFile(path, maximumSize, followLink);
  if (foundation::fs::absent(file)) return unusable(path + ": missing");
  if (!file) return file.error();
  return std::string(file->begin(), file->end());
}

foundation::Expected<std::string> defaultResolver(const std::filesystem::path& world) {
  const std::string path = (world / "world.json").string();
  auto text = readText(path, kMaximumWorldFile, true);
  if (!text) return text;
  const auto json = foundation::JSONSerialization::jsonObject(*text);
  const auto* resolver = json ? json->find("default_resolver") : nullptr;
  if (resolver && resolver->string()) {
    if (auto address = canonicalAddress(*resolver->string())) return *address;
  }
  return unusable(path + ": no default_resolver address");
}

// The stub's process, from the pid file it wrote: a positive number of a running process.
foundation::Expected<pid_t> stubProcess(const std::filesystem::path& world) {
  const std::string path = (world / "dnsmasq.pid").string();
  auto text = readText(path, kMaximumPidFile, false);
  if (!text) return text.error();
  std::string digits = *text;
  while (!digits.empty() && (digits.back() == '\n' || digits.back() == ' ')) digits.pop_back();
  long long pid = 0;
  // Nine digits at most keep the value below 1,000,000,000, which fits a 32-bit pid_t. Once a
  // character fails, `number` stays false and the sum stops growing: "12a4" is refused, while
  // "1234" with a line end gives 1234.
  bool number = !digits.empty() && digits.size() <= 9;
  for (char c : digits) {
    number = number && c >= '0' && c <= '9';
    if (number) pid = pid * 10 + (c - '0');
  }
  // Pid 1 is the network's own init, never the stub.
  if (!number || pid <= 1) return unusable(path + ": not a process number");
  // Signal 0 delivers nothing; it checks that the process exists and may be signalled, so either
  // problem shows up before the servers file is touched.
  if (::kill(static_cast<pid_t>(pid), 0) != 0) {
    return unusable(path + ": no process " + std::to_string(pid) + " (" + std::strerror(errno) +
                    ")");
  }
  return static_cast<pid_t>(pid);
}

std::string describe(const SystemDnsForwarding::Forwarding& forwarding,
                     const std::string& fallback) {
  if (forwarding.servers.empty()) return "every name to the default resolver " + fallback;
  std::string text = forwarding.domains.empty()
                         ? std::string("every name")
                         : "names under " + std::to_string(forwarding.domains.size()) + " domains";
  const char* separator = " to ";
  for (const auto& server : forwarding.servers) {
    text += separator + server;
    separator = ", ";
  }
  return text;
}

}  // namespace

// Takes the configurations in the order given and stops at the first rule that yields a
// forwarding; later rules are not merged in. An empty result stands for the default resolver.
SystemDnsForwarding::Forwarding SystemDnsForwarding::fromConfigurations(
    const SystemVpnPreferences::Configurations& configurations) {
  for (const auto& configuration : configurations) {
    auto manager = TunnelProviderManager::create();
    // A configuration that does not decode is passed over, so it does not hold back the ones after
    // it.
    if (!ConfigurationCoding::decode(configuration.state, *manager)) continue;
    if (!manager->isEnabled || !manager->isOnDemandEnabled) continue;
    for (const auto& rule : manager->onDemandRules) {
      const auto* evaluate = dynamic_cast<const OnDemandRuleEvaluateConnection*>(rule.get());
      if (!evaluate) continue;
      for (const auto& connectionRule : evaluate->connectionRules) {
        if (!connectionRule) continue;
        if (auto forwarding = forwardingOf(*connectionRule)) return *forwarding;
      }
    }
  }
  return {};
}

std::string SystemDnsForwarding::serversFile(const Forwarding& forwarding,
                                             const std::string& defaultResolver) {
  std::string text;
  // Without domains the servers take every name and the default is left out, since a plain
  // `server=` line for it would let the stub send names there too. Without servers the default is
  // the only line.
  if (forwarding.servers.empty() || forwarding.domains.empty()) {
    for (const auto& server : forwarding.servers) text += "server=" + server + "\n";
    if (forwarding.servers.empty()) text += "server=" + defaultResolver + "\n";
    return text;
  }
  text.reserve(forwarding.domains.size() * forwarding.servers.size() * 40);
  for (const auto& domain : forwarding.domains) {
    for (const auto& server : forwarding.servers) text += "server=/" + domain + "/" + server + "\n";
  }
  text += "server=" + defaultResolver + "\n";  // names outside the match domains
  return text;
}

void SystemDnsForwarding::apply(const SystemVpnPreferences::Configurations& configurations) {
  auto& device = device::Device::current();
  const Forwarding forwarding = fromConfigurations(configurations);
  const std::filesystem::path world = device.settings().worldDirectory;
  if (world.empty()) {
    auto& state = device.shared<ForwardingState>();
    if (!forwarding.servers.empty() && !state.toldNotApplied) {
      state.toldNotApplied = true;
      log("not inside a simulated network; the DNS configuration is kept but not applied");
    }
    return;
  }
  const auto fallback = defaultResolver(world);
  if (!fallback) return log(fallback.error().localizedDescription);
  const std::string text = serversFile(forwarding, *fallback);
  const std::string path = (world / "dnsmasq.servers").string();
  // The stub drops what it learnt on every reload; an unchanged file is left alone.
  auto current = foundation::fs::readFile(path, kMaximumServersFile, false);
  if (current && std::string(current->begin(), current->end()) == text) return;
  // The process is looked up before the write. With no stub to signal, the old file stays, so the
  // next call still sees a difference and tries again.
  const auto pid = stubProcess(world);
  if (!pid) return log(pid.error().localizedDescription);
  foundation::fs::removeOrphanedTemporaries(path);
  // The replacement is atomic, so a stub reading the file at this moment gets the old text or the
  // new, not a part of it.
  if (auto written =
          foundation::fs::writeAtomically(path, foundation::Data(text.begin(), text.end()), 0644);
      !written) {
    return log(written.error().localizedDescription);
  }
  // dnsmasq reads its servers file again on SIGHUP, so the signal has to come after the new file
  // is in place.
  if (::kill(*pid, SIGHUP) != 0)
    return log("signal the stub: " + std::string(std::strerror(errno)));
  log(describe(forwarding, *fallback));
}

}  // namespace ne
