#pragma once

#include <functional>
#include <optional>
#include <string>

#include "foundation/Error.h"
#include "foundation/PlistValue.h"
#include "net/NetworkPath.h"
#include "network_extension/PacketTunnelNetworkSettings.h"
#include "network_extension/TunnelProviderProtocol.h"
#include "network_extension/VPNStatus.h"

namespace ne {

// The system's packet-tunnel provider: the principal class of a tunnel extension derives from
// it. The system starts it with the saved protocol and stops it on request; the provider tells
// the system how the tunnel goes. Everything runs on the extension's main run loop.
class PacketTunnelProvider {
 public:
  // Where a running provider's reports go: the extension's side of the system.
  class Host {
   public:
    virtual ~Host() = default;
    virtual void report(VPNStatus status) = 0;
    // The tunnel is down; `reason` is a VPN connection error saying why.
    virtual void finish(foundation::OptionalError reason) = 0;
    // What the provider tells of its tunnel (its server's address).
    virtual void apply(const PacketTunnelNetworkSettings&) {}
  };

  virtual ~PacketTunnelProvider() = default;

  // What the system does before `startTunnel`: hands the saved protocol and where to report.
  void bind(Host* host, TunnelProviderProtocol protocol, std::string identifier) {
    host_ = host;
    protocol_ = std::move(protocol);
    identifier_ = std::move(identifier);
  }

  // Brings the tunnel up. The completion runs once: without an error when the tunnel is
  // connected, with one (a VPN connection error) when it could not be; the extension then ends.
  virtual void startTunnel(const foundation::PlistValue::Dictionary& options,
                           std::function<void(foundation::OptionalError)> completion) = 0;
  // Takes the tunnel down; the completion runs once it is down (the extension then ends).
  virtual void stopTunnel(std::function<void()> completion) = 0;

  const TunnelProviderProtocol& protocolConfiguration() const { return protocol_; }
  const std::string& configurationIdentifier() const { return identifier_; }

  // The device's way out as the system last saw it; absent while the system does not know it.
  const std::optional<net::NetworkPath>& defaultPath() const { return defaultPath_; }
  // What the system does when it learns the path, and at each change of it.
  void updateDefaultPath(net::NetworkPath path) {
    const bool known = defaultPath_.has_value();
    defaultPath_ = std::move(path);
    if (known) defaultPathDidChange();
  }

 protected:
  // While it runs: connecting, connected, reasserting (reconnecting) or disconnecting.
  void reportStatus(VPNStatus status) {
    if (host_) host_->report(status);
  }
  // The tunnel ended without a stop request (its engine failed or quit).
  void cancelTunnelWithError(foundation::OptionalError error) {
    if (host_) host_->finish(std::move(error));
  }
  void setTunnelNetworkSettings(const PacketTunnelNetworkSettings& settings) {
    if (host_) host_->apply(settings);
  }
  // The device's path changed (went, came back, or moved to another link or gateway).
  virtual void defaultPathDidChange() {}

 private:
  TunnelProviderProtocol protocol_;
  std::string identifier_;
  std::optional<net::NetworkPath> defaultPath_;
  Host* host_ = nullptr;
};

}  // namespace ne
