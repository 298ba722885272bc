#pragma once

#include <optional>
#include <vector>

#include "DnsServer.h"

namespace velquor {

// What the standard store records about the applied resolver: "isConnected", "isDnsV6Enabled",
// "time", and the lists it was applied from. Each record is one burst of writes made durable by
// a single synchronise.
class DnsAppliedState {
 public:
  static bool isConnected();
  // START applied the choice from `servers`, with the IPv6 option as given.
  static void recordApplied(const std::vector<DnsServer>& servers, bool ipv6);
  // A changed choice re-applied while applied; the manual entry is stored with it.
  static void recordReapplied(const std::optional<DnsServer>& selected,
                              const std::vector<DnsServer>& servers);
  static void recordRemoved();
  // At launch the system's saved DNS configuration is the truth and the stored flag follows its
  // on-demand state; without a configuration nothing is applied. Returns whether it changed.
  static bool followSystem(std::optional<bool> onDemandEnabled);
};

}  // namespace velquor
