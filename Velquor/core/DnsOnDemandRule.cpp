/*
 * Turns a resolver entry into an on-demand rule and writes it, with a new protocol object, onto a
 * configuration in memory that the caller then saves.
 */
#include "DnsOnDemandRule.h"

#include "TLDList.h"

namespace velquor {

std::vector<std::string> DnsOnDemandRule::dnsServers(const DnsServer& entry, bool ipv6Enabled) {
  // Order and count both matter: DnsAppliedState reads the addresses back by position and takes
  // four as IPv6 being on.
  std::vector<std::string> servers{entry.endPointFirst, entry.endPointSecond};
  if (ipv6Enabled) {
    servers.push_back(entry.endPointV6First);
    servers.push_back(entry.endPointV6Second);
  }
  return servers;
}

void DnsOnDemandRule::configure(ne::TunnelProviderManager& manager, const std::string& description,
                                const DnsServer& entry, bool ipv6Enabled) {
  auto protocol = std::make_shared<ne::TunnelProviderProtocol>();
  manager.protocolConfiguration = protocol;
  manager.localizedDescription = description;
  // Holds the entry's name, not an address; DnsAppliedState::appliedEntry reads the name back from
  // here.
  protocol->serverAddress = entry.name;
  protocol->disconnectOnSleep = false;
  protocol->proxySettings = std::nullopt;

  auto rule = std::make_shared<ne::EvaluateConnectionRule>(
      TLDList::domains(), ne::EvaluateConnectionRuleAction::connectIfNeeded);
  rule->useDNSServers = dnsServers(entry, ipv6Enabled);

  auto onDemand = std::make_shared<ne::OnDemandRuleEvaluateConnection>();
  onDemand->connectionRules = {rule};
  onDemand->interfaceTypeMatch = ne::OnDemandRuleInterfaceType::any;

  manager.onDemandRules = {onDemand};
  // appliedEntry counts the entry as applied just when both switches are on.
  manager.isOnDemandEnabled = true;
  manager.isEnabled = true;
}

}  // namespace velquor
