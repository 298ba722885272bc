#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DnsServer.h"

namespace velquor {

// The resolver lists kept in the standard store, each as binary property-list data under its key.
// Reads give nothing when the key is absent, is not data, or does not decode. Writes do not
// synchronise; a value that cannot be encoded removes the key.
class DnsServerPlist {
 public:
  static constexpr const char* selectedCustomDNSSettings = "selectedCustomDNSSettings";
  static constexpr const char* customDnsServerArray = "customDnsServerArray";

  static std::optional<std::vector<DnsServer>> storedDnsServers();
  static void setStoredDnsServers(const std::optional<std::vector<DnsServer>>& servers);
  // The same for a list at hand, which a write never copies unless it stores a new list.
  static void setStoredDnsServers(const std::vector<DnsServer>& servers);
  static std::optional<std::vector<std::string>> storedDnsNames();
  static void setStoredDnsNames(const std::optional<std::vector<std::string>>& names);
  static std::optional<std::vector<DnsServer>> storedCustomDnsServers();
  static void setStoredCustomDnsServers(const std::optional<std::vector<DnsServer>>& servers);
  static std::optional<DnsServer> storedSelectedCustomDns();
  static void setStoredSelectedCustomDns(const std::optional<DnsServer>& server);

  // Removes the last entry of that name from the own entries, then from the resolver list and
  // the name list at the name list's position, storing the three in that order (also when
  // nothing matched). Nothing changes, and the answer is false, unless both the resolver list
  // and the name list are stored.
  static bool removeStoredEntry(const std::string& name);
};

}  // namespace velquor
