#pragma once

#include <optional>
#include <string>

#include "foundation/PlistValue.h"

namespace ne {

// How a configuration's tunnel is made. Without a provider bundle identifier the configuration
// only carries settings (on-demand rules) and never runs.
class TunnelProviderProtocol {
 public:
  std::optional<std::string> providerBundleIdentifier;
  std::optional<std::string> serverAddress;
  bool disconnectOnSleep = false;
  std::optional<foundation::PlistValue::Dictionary> proxySettings;  // nullopt = none
  // Handed to the provider when it starts; opaque to the system.
  foundation::PlistValue::Dictionary providerConfiguration;

  bool operator==(const TunnelProviderProtocol&) const = default;
};

}  // namespace ne
