#pragma once

#include <string>
#include <vector>

#include "DnsServer.h"
#include "network_extension/EvaluateConnectionRule.h"
#include "network_extension/OnDemandRuleEvaluateConnection.h"
#include "network_extension/TunnelProviderManager.h"

namespace velquor {

// The configuration that applies a resolver to the whole device: never started, it carries one
// on-demand rule matching every top-level domain with the resolver's addresses as DNS servers.
class DnsOnDemandRule {
 public:
  // Writes the configuration onto `manager` (replacing its protocol and rules); does not save.
  static void configure(ne::TunnelProviderManager& manager, const std::string& description,
                        const DnsServer& entry, bool ipv6Enabled);
  // The entry's two IPv4 addresses, then its two IPv6 addresses when IPv6 is on; as they stand.
  static std::vector<std::string> dnsServers(const DnsServer& entry, bool ipv6Enabled);
};

}  // namespace velquor
