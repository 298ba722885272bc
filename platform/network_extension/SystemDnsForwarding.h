#pragma once

#include <string>
#include <vector>

#include "network_extension/SystemVpnPreferences.h"

namespace ne {

// The system's side of a saved DNS configuration: while one is saved, enabled and on demand,
// the device's resolver sends names under its match domains to its DNS servers, all others to
// the network's default resolver. Inside a simulated network (the device's `worldDirectory`)
// that resolver is the network's stub, steered through its servers file and a SIGHUP; outside
// one the configuration is only kept, which the system log says once per boot.
class SystemDnsForwarding {
 public:
  struct Forwarding {
    std::vector<std::string> servers;  // addresses as text; empty: the default resolver
    std::vector<std::string> domains;  // empty: every name
    bool operator==(const Forwarding& other) const {
      return servers == other.servers && domains == other.domains;
    }
  };

  // What the saved configurations ask for: the first enabled, on-demand one whose
  // evaluate-connection rule names DNS servers. Servers that are not addresses and domains that
  // are not host names are left out ("*.com" matches "com"; "*" matches every name).
  static Forwarding fromConfigurations(const SystemVpnPreferences::Configurations& configurations);
  // The stub's servers file: a line per domain and server, then the default for other names.
  static std::string serversFile(const Forwarding& forwarding, const std::string& defaultResolver);

  // Makes the device's resolver follow the configurations. The store calls it after every change
  // it wrote and once per boot. Failures go to the system log; the saved file is not affected.
  static void apply(const SystemVpnPreferences::Configurations& configurations);
};

}  // namespace ne
