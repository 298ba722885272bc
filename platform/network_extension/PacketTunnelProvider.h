#pragma once

#include <functional>
#include <string>

#include "foundation/Error.h"
#include "foundation/PlistValue.h"
#include "network_extension/TunnelProviderProtocol.h"
#include "network_extension/VPNStatus.h"

namespace ne {

class ExtensionHost;

// The system's packet-tunnel provider: the principal class of a tunnel extension derives from
// it. The system starts it with the saved protocol and stops it on request; the provider tells
// the system how the tunnel goes. Everything runs on the extension's main run loop.
class PacketTunnelProvider {
 public:
  virtual ~PacketTunnelProvider() = default;

  // Brings the tunnel up. The completion runs once: without an error when the tunnel is
  // connected, with one when it could not be (the extension then ends).
  virtual void startTunnel(const foundation::PlistValue::Dictionary& options,
                           std::function<void(foundation::OptionalError)> completion) = 0;
  // Takes the tunnel down; the completion runs once it is down (the extension then ends).
  virtual void stopTunnel(std::function<void()> completion) = 0;

  const TunnelProviderProtocol& protocolConfiguration() const { return protocol_; }
  const std::string& configurationIdentifier() const { return identifier_; }

 protected:
  // While it runs: connecting, connected, reasserting (reconnecting) or disconnecting.
  void reportStatus(VPNStatus status);
  // The tunnel ended without a stop request (its engine failed or quit).
  void cancelTunnelWithError(foundation::OptionalError error);

 private:
  friend class ExtensionHost;
  TunnelProviderProtocol protocol_;
  std::string identifier_;
  ExtensionHost* host_ = nullptr;
};

}  // namespace ne
