/*
 * Keeps the stored record of the applied resolver and brings it in line with the configuration the
 * system has saved. The record methods write the outcome of a request; followSystem works the
 * other way, rebuilding the entry from the configuration through appliedEntry and rewriting just
 * the values that differ.
 */
#include "DnsAppliedState.h"

#include "DnsServerPlist.h"
#include "SettingsKeys.h"
#include "foundation/Date.h"
#include "foundation/UserDefaults.h"
#include "network_extension/OnDemandRuleEvaluateConnection.h"

namespace velquor {

using foundation::UserDefaults;

bool DnsAppliedState::isConnected() {
  return UserDefaults::standard().boolForKey(Constants::isConnected);
}

void DnsAppliedState::recordApplied(bool ipv6) {
  auto& defaults = UserDefaults::standard();
  defaults.set(Constants::isConnected, true);
  defaults.set(Constants::isDnsV6Enabled, ipv6);
  defaults.set(Constants::time, foundation::Date::now());
  defaults.synchronize();
}

void DnsAppliedState::recordReapplied() {
  auto& defaults = UserDefaults::standard();
  defaults.set(Constants::isConnected, true);
  defaults.set(Constants::time, foundation::Date::now());
  defaults.synchronize();
}

void DnsAppliedState::recordRemoved() {
  auto& defaults = UserDefaults::standard();
  defaults.set(Constants::isConnected, false);
  defaults.synchronize();
}

namespace {

// The addresses of the configuration's rule: two, or four with the IPv6 option.
std::vector<std::string> ruleServers(const ne::TunnelProviderManager& saved) {
  // Takes the first evaluate-connection rule whose first connection rule carries a server list;
  // other rules are passed over.
  for (const auto& rule : saved.onDemandRules) {
    auto evaluate = std::dynamic_pointer_cast<ne::OnDemandRuleEvaluateConnection>(rule);
    if (!evaluate || evaluate->connectionRules.empty() || !evaluate->connectionRules[0]) continue;
    if (const auto& servers = evaluate->connectionRules[0]->useDNSServers) return *servers;
  }
  return {};
}

}  // namespace

std::optional<DnsServer> DnsAppliedState::appliedEntry(const ne::TunnelProviderManager& saved) {
  if (!saved.isEnabled || !saved.isOnDemandEnabled) return std::nullopt;
  DnsServer entry;
  if (saved.protocolConfiguration && saved.protocolConfiguration->serverAddress)
    entry.name = *saved.protocolConfiguration->serverAddress;
  const auto servers = ruleServers(saved);
  // Same order as DnsOnDemandRule::dnsServers writes. With two servers the V6 fields stay empty,
  // and a fifth server would be ignored.
  std::string* fields[] = {&entry.endPointFirst, &entry.endPointSecond, &entry.endPointV6First,
                           &entry.endPointV6Second};
  for (std::size_t i = 0; i < servers.size() && i < 4; ++i) *fields[i] = servers[i];
  return entry;
}

bool DnsAppliedState::followSystem(const ne::TunnelProviderManager* saved) {
  auto& defaults = UserDefaults::standard();
  bool changed = false;
  auto follow = [&](const char* key, foundation::PlistValue value) {
    if (defaults.objectForKey(key) == value) return;
    defaults.set(key, std::move(value));
    changed = true;
  };
  const auto applied = saved ? appliedEntry(*saved) : std::nullopt;
  // A flag that was never stored reads as false here, so with nothing applied it does not count as
  // a change, as it would in follow's comparison with the stored object.
  if (isConnected() != applied.has_value()) follow(Constants::isConnected, applied.has_value());
  if (applied) {
    follow(Constants::selectedDns, applied->name);
    // The option is not saved as such, so it is read from the count: dnsServers gives two
    // addresses without IPv6 and four with it.
    follow(Constants::isDnsV6Enabled, ruleServers(*saved).size() == 4);
    if (applied->name == DnsServer::kManualEntryName &&
        DnsServerPlist::storedSelectedCustomDns() != applied) {
      DnsServerPlist::setStoredSelectedCustomDns(applied);
      changed = true;
    }
  }
  if (changed) defaults.flush();
  return changed;
}

}  // namespace velquor
