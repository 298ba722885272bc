#pragma once

#include <string>

#include "foundation/Error.h"
#include "foundation/PlistValue.h"
#include "network_extension/TunnelProviderProtocol.h"

namespace ne {

// What the system hands to a provider when a configuration starts: the saved protocol (not the
// app's unsaved edits) and the start options.
struct ProviderStartRequest {
  std::string configurationIdentifier;
  TunnelProviderProtocol protocolConfiguration;
  foundation::PlistValue::Dictionary options;
};

// Runs the tunnel provider of one bundle identifier (registered with SystemVpnSessions).
// The launcher reports how the tunnel goes through SystemVpnSessions::reportStatus.
class ProviderLauncher {
 public:
  virtual ~ProviderLauncher() = default;
  // Called after the system has set the status to `connecting`; an error refuses the start
  // and the status goes back to `disconnected`.
  virtual foundation::Expected<void> startProvider(const ProviderStartRequest& request) = 0;
  // Called after the system has set the status to `disconnecting`; the launcher reports
  // `disconnected` once the provider has ended.
  virtual void stopProvider(const std::string& configurationIdentifier) = 0;
};

}  // namespace ne
