#pragma once

#include <functional>
#include <optional>
#include <string>

#include "foundation/Error.h"
#include "foundation/PlistValue.h"
#include "network_extension/VPNStatus.h"

namespace ne {

// A manager's `connection`. Every manager of one saved configuration gets the same session, so
// they agree on its status and it is the one object status notifications carry.
class TunnelProviderSession {
 public:
  VPNStatus status() const;
  // Fails at once for an unsaved or removed configuration, one without a provider, one that is
  // disabled, or one whose provider the system cannot run.
  foundation::Expected<void> startTunnel(const foundation::PlistValue::Dictionary& options = {});
  void stopVPNTunnel();
  // Why the tunnel last went down (a VPN connection error; nullopt when it never ran, or for an
  // unsaved or removed configuration), on a later turn of the main run loop.
  void fetchLastDisconnectError(std::function<void(foundation::OptionalError)> completion) const;

  // The saved configuration this session belongs to; nullopt while unsaved or once removed.
  const std::optional<std::string>& configurationIdentifier() const { return identifier_; }

 private:
  friend class SystemVpnSessions;
  friend class TunnelProviderManager;
  struct Key {};

 public:
  explicit TunnelProviderSession(Key) {}

 private:
  std::optional<std::string> identifier_;
};

}  // namespace ne
