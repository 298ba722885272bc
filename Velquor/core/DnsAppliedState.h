#pragma once

#include <optional>
#include <vector>

#include "DnsServer.h"
#include "DnsServerPlist.h"
#include "network_extension/TunnelProviderManager.h"

namespace velquor {

// What the standard store records about the applied resolver: "isConnected", "isDnsV6Enabled" and
// "time" (the lists it was applied from are the DNS tab's to store). Each record is one burst of
// writes; the request's completion flushes it before its result screen shows.
class DnsAppliedState {
 public:
  static bool isConnected();
  // START applied the choice, with the IPv6 option as given.
  static void recordApplied(bool ipv6);
  // A changed choice re-applied while applied.
  static void recordReapplied();
  static void recordRemoved();

  // The entry the system's saved DNS configuration applies to the device: its server address
  // names the entry, its rule's DNS servers are the addresses. Nothing while it is switched off
  // (removed, or disabled because another VPN configuration was enabled).
  static std::optional<DnsServer> appliedEntry(const ne::TunnelProviderManager& saved);
  // At launch the system's saved DNS configuration is the truth: a process killed between a save
  // and its record leaves the two apart. The record takes the applied flag, the entry's name and
  // (for the manual entry) its addresses from it; without a configuration nothing is applied.
  // Returns whether the record changed.
  static bool followSystem(const ne::TunnelProviderManager* saved);
};

}  // namespace velquor
