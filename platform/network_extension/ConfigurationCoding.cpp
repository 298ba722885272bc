/*
 * Turns a tunnel manager's settings into a property-list dictionary and back. Encoding walks from
 * the manager down to its protocol, its on-demand rules and their connection rules, leaving out
 * unset optional members and null entries. Decoding follows the same tree with typed reads, and a
 * bad value at any level fails the whole decode. The type strings and keys are shared by both
 * directions, so a change to one side needs the same change in the other.
 */
#include "network_extension/ConfigurationCoding.h"

#include "network_extension/EvaluateConnectionRule.h"
#include "network_extension/OnDemandRuleEvaluateConnection.h"

namespace ne {

using foundation::PlistValue;
using Array = PlistValue::Array;
using Dictionary = PlistValue::Dictionary;

namespace {

// These tags are stored in the dictionaries, so changing one makes configurations already written
// under the old tag fail to decode.
constexpr char kTunnelProviderType[] = "tunnelProvider";
constexpr char kEvaluateConnectionType[] = "evaluateConnection";
constexpr char kPlainRuleType[] = "rule";

Array stringArray(const std::vector<std::string>& strings) {
  Array out;
  out.reserve(strings.size());
  for (const auto& s : strings) out.emplace_back(s);
  return out;
}

Dictionary encodeProtocol(const TunnelProviderProtocol& protocol) {
  Dictionary d{{"type", kTunnelProviderType},
               {"disconnectOnSleep", protocol.disconnectOnSleep},
               {"providerConfiguration", protocol.providerConfiguration}};
  // Unset optionals get no key at all, so decoding yields an unset value again instead of an empty
  // string.
  if (protocol.providerBundleIdentifier) {
    d["providerBundleIdentifier"] = *protocol.providerBundleIdentifier;
  }
  if (protocol.serverAddress) d["serverAddress"] = *protocol.serverAddress;
  if (protocol.proxySettings) d["proxySettings"] = *protocol.proxySettings;
  return d;
}

Dictionary encodeRule(const OnDemandRule& rule) {
  Dictionary d{{"interfaceTypeMatch", static_cast<int>(rule.interfaceTypeMatch)}};
  // The dynamic type picks the form: a rule that is not an evaluate-connection rule is stored with
  // the plain tag and only its interface match.
  const auto* evaluate = dynamic_cast<const OnDemandRuleEvaluateConnection*>(&rule);
  if (!evaluate) {
    d["type"] = kPlainRuleType;
    return d;
  }
  d["type"] = kEvaluateConnectionType;
  Array connectionRules;
  for (const auto& connectionRule : evaluate->connectionRules) {
    // Null entries are skipped, so the stored list can be shorter than the one in memory.
    if (!connectionRule) continue;
    Dictionary c{{"matchDomains", stringArray(connectionRule->matchDomains())},
                 {"action", static_cast<int>(connectionRule->action())}};
    if (connectionRule->useDNSServers)
      c["useDNSServers"] = stringArray(*connectionRule->useDNSServers);
    connectionRules.emplace_back(std::move(c));
  }
  d["connectionRules"] = std::move(connectionRules);
  return d;
}

// Typed reads of a decoded dictionary. Absent optional members are fine; a member of the wrong
// type makes the whole configuration unreadable.
template <typename T>
bool read(const Dictionary& d, const std::string& key, const T*& out, bool required) {
  // Clearing the pointer first gives callers three outcomes: false for a failed read, true with
  // null for an absent optional member, and true with a value. After a successful required read
  // the pointer can be used without a check.
  out = nullptr;
  auto it = d.find(key);
  if (it == d.end()) return !required;
  out = it->second.get<T>();
  return out != nullptr;
}

// One item that is not a string fails the whole array, since dropping it would silently change the
// list's meaning.
std::optional<std::vector<std::string>> readStrings(const Array& array) {
  std::vector<std::string> out;
  out.reserve(array.size());
  for (const auto& item : array) {
    const auto* s = item.get<std::string>();
    if (!s) return std::nullopt;
    out.push_back(*s);
  }
  return out;
}

// The flag is only ever lowered, never raised, so a caller sets it to true once, makes several
// reads and tests it at the end.
std::optional<std::string> readOptionalString(const Dictionary& d, const std::string& key,
                                              bool& ok) {
  const std::string* s = nullptr;
  if (!read(d, key, s, false)) ok = false;
  return s ? std::optional<std::string>(*s) : std::nullopt;
}

std::shared_ptr<TunnelProviderProtocol> decodeProtocol(const Dictionary& d) {
  const std::string* type = nullptr;
  const bool* disconnectOnSleep = nullptr;
  const Dictionary* providerConfiguration = nullptr;
  const Dictionary* proxySettings = nullptr;
  // The order matters: the type is dereferenced only after its required read has succeeded.
  if (!read(d, "type", type, true) || *type != kTunnelProviderType ||
      !read(d, "disconnectOnSleep", disconnectOnSleep, false) ||
      !read(d, "providerConfiguration", providerConfiguration, false) ||
      !read(d, "proxySettings", proxySettings, false)) {
    return nullptr;
  }
  bool ok = true;
  auto protocol = std::make_shared<TunnelProviderProtocol>();
  protocol->providerBundleIdentifier = readOptionalString(d, "providerBundleIdentifier", ok);
  protocol->serverAddress = readOptionalString(d, "serverAddress", ok);
  if (!ok) return nullptr;
  // An absent flag means false.
  protocol->disconnectOnSleep = disconnectOnSleep && *disconnectOnSleep;
  if (providerConfiguration) protocol->providerConfiguration = *providerConfiguration;
  if (proxySettings) protocol->proxySettings = *proxySettings;
  return protocol;
}

std::shared_ptr<OnDemandRule> decodeRule(const Dictionary& d) {
  const std::string* type = nullptr;
  if (!read(d, "type", type, true)) return nullptr;
  // A rule stored without an interface match applies to any interface.
  auto interface = OnDemandRuleInterfaceType::any;
  if (auto it = d.find("interfaceTypeMatch"); it != d.end()) {
    const auto* n = it->second.get<std::int64_t>();
    // The range is checked on the 64-bit number before the cast, so 4 or -1 fails the rule instead
    // of becoming an enum value without a name.
    if (!n || *n < 0 || *n > 3) return nullptr;
    interface = static_cast<OnDemandRuleInterfaceType>(*n);
  }
  if (*type == kPlainRuleType) {
    auto rule = std::make_shared<OnDemandRule>();
    rule->interfaceTypeMatch = interface;
    return rule;
  }
  if (*type != kEvaluateConnectionType) return nullptr;
  auto rule = std::make_shared<OnDemandRuleEvaluateConnection>();
  rule->interfaceTypeMatch = interface;
  const Array* connectionRules = nullptr;
  if (!read(d, "connectionRules", connectionRules, false)) return nullptr;
  // A missing list is accepted and gives a rule with no connection rules, whereas a list of the
  // wrong type has already failed above.
  if (!connectionRules) return rule;
  for (const auto& item : *connectionRules) {
    const auto* c = item.get<Dictionary>();
    if (!c) return nullptr;
    const Array* domains = nullptr;
    const std::int64_t* action = nullptr;
    const Array* servers = nullptr;
    // Both required reads come before the dereference of the action. Only 1 (connect if needed)
    // and 2 (never connect) pass, so 0 or 3 fails the rule.
    if (!read(*c, "matchDomains", domains, true) || !read(*c, "action", action, true) ||
        !read(*c, "useDNSServers", servers, false) || *action < 1 || *action > 2) {
      return nullptr;
    }
    auto matchDomains = readStrings(*domains);
    if (!matchDomains) return nullptr;
    auto connectionRule = std::make_shared<EvaluateConnectionRule>(
        std::move(*matchDomains), static_cast<EvaluateConnectionRuleAction>(*action));
    // Without the key the servers stay unset, which is distinct from a stored empty array, which
    // gives an empty list.
    if (servers) {
      connectionRule->useDNSServers = readStrings(*servers);
      if (!connectionRule->useDNSServers) return nullptr;
    }
    rule->connectionRules.push_back(std::move(connectionRule));
  }
  return rule;
}

}  // namespace

namespace {
constexpr char kEnabled[] = "enabled";
}  // namespace

// A missing flag or one that is not a boolean counts as disabled here, while decode refuses a
// configuration whose flag has the wrong type.
bool ConfigurationCoding::isEnabled(const Dictionary& d) {
  auto it = d.find(kEnabled);
  const bool* enabled = it == d.end() ? nullptr : it->second.get<bool>();
  return enabled && *enabled;
}

// Adds the key or overwrites it and leaves the other members alone, so the flag can change without
// decoding the configuration.
void ConfigurationCoding::setEnabled(Dictionary& d, bool enabled) {
  d[kEnabled] = enabled;
}

Dictionary ConfigurationCoding::encode(const TunnelProviderManager& manager) {
  Dictionary d{{kEnabled, manager.isEnabled}, {"onDemandEnabled", manager.isOnDemandEnabled}};
  if (manager.localizedDescription) d["localizedDescription"] = *manager.localizedDescription;
  if (manager.protocolConfiguration) d["protocol"] = encodeProtocol(*manager.protocolConfiguration);
  Array rules;
  for (const auto& rule : manager.onDemandRules) {
    if (rule) rules.emplace_back(encodeRule(*rule));
  }
  // The list is written even when empty.
  d["onDemandRules"] = std::move(rules);
  return d;
}

// Everything is first decoded into locals, and the manager is assigned only after the last check
// that can fail. A new member should keep that order, or a failure halfway would leave a mix of
// old and new settings.
bool ConfigurationCoding::decode(const Dictionary& d, TunnelProviderManager& into) {
  const bool* enabled = nullptr;
  const bool* onDemandEnabled = nullptr;
  const Dictionary* protocolDictionary = nullptr;
  const Array* rulesArray = nullptr;
  if (!read(d, kEnabled, enabled, false) || !read(d, "onDemandEnabled", onDemandEnabled, false) ||
      !read(d, "protocol", protocolDictionary, false) ||
      !read(d, "onDemandRules", rulesArray, false)) {
    return false;
  }
  bool ok = true;
  auto description = readOptionalString(d, "localizedDescription", ok);
  if (!ok) return false;

  std::shared_ptr<TunnelProviderProtocol> protocol;
  // A protocol that is present but unreadable fails the decode; an absent one leaves the pointer
  // null, which clears whatever protocol the manager had.
  if (protocolDictionary) {
    protocol = decodeProtocol(*protocolDictionary);
    if (!protocol) return false;
  }
  std::vector<std::shared_ptr<OnDemandRule>> rules;
  if (rulesArray) {
    for (const auto& item : *rulesArray) {
      const auto* ruleDictionary = item.get<Dictionary>();
      if (!ruleDictionary) return false;
      auto rule = decodeRule(*ruleDictionary);
      if (!rule) return false;
      rules.push_back(std::move(rule));
    }
  }
  into.localizedDescription = std::move(description);
  into.protocolConfiguration = std::move(protocol);
  into.onDemandRules = std::move(rules);
  // Absent flags become false and replace the manager's earlier values.
  into.isEnabled = enabled && *enabled;
  into.isOnDemandEnabled = onDemandEnabled && *onDemandEnabled;
  return true;
}

}  // namespace ne
