#include "DnsAppliedState.h"

#include "DnsServerPlist.h"
#include "SettingsKeys.h"
#include "foundation/Date.h"
#include "foundation/UserDefaults.h"

namespace velquor {

using foundation::UserDefaults;

bool DnsAppliedState::isConnected() {
  return UserDefaults::standard().boolForKey(Constants::isConnected);
}

void DnsAppliedState::recordApplied(const std::vector<DnsServer>& servers, bool ipv6) {
  auto& defaults = UserDefaults::standard();
  DnsServerPlist::setStoredDnsServers(servers);
  defaults.set(Constants::isConnected, true);
  defaults.set(Constants::isDnsV6Enabled, ipv6);
  defaults.set(Constants::time, foundation::Date::now());
  defaults.synchronize();
}

void DnsAppliedState::recordReapplied(const std::optional<DnsServer>& selected,
                                      const std::vector<DnsServer>& servers) {
  auto& defaults = UserDefaults::standard();
  DnsServerPlist::setStoredSelectedCustomDns(selected);
  DnsServerPlist::setStoredDnsServers(servers);
  defaults.set(Constants::isConnected, true);
  defaults.set(Constants::time, foundation::Date::now());
  defaults.synchronize();
}

void DnsAppliedState::recordRemoved() {
  auto& defaults = UserDefaults::standard();
  defaults.set(Constants::isConnected, false);
  defaults.synchronize();
}

bool DnsAppliedState::followSystem(std::optional<bool> onDemandEnabled) {
  const bool applied = onDemandEnabled.value_or(false);
  if (isConnected() == applied) return false;
  auto& defaults = UserDefaults::standard();
  defaults.set(Constants::isConnected, applied);
  defaults.synchronize();
  return true;
}

}  // namespace velquor
