#pragma once

#include <memory>
#include <string>

#include "foundation/Error.h"
#include "net/HostAddress.h"
#include "net/NetworkPath.h"

namespace ne {

// The system's part of a tunnel's routing: its server stays reachable outside the tunnel, through
// the device's path as it is now, and unreachable while there is none, so that the engine's own
// packets to its server never go into its tunnel. The route goes with this object.
class TunnelServerRoute {
 public:
  // Fails for a text that is no address, or when the kernel refuses the route.
  static foundation::Expected<std::unique_ptr<TunnelServerRoute>> keep(
      const std::string& address, const net::NetworkPath& path);
  ~TunnelServerRoute();
  TunnelServerRoute(const TunnelServerRoute&) = delete;
  TunnelServerRoute& operator=(const TunnelServerRoute&) = delete;

  const net::HostAddress& address() const { return address_; }
  foundation::Expected<void> follow(const net::NetworkPath& path);

 private:
  explicit TunnelServerRoute(net::HostAddress address) : address_(address) {}
  net::HostAddress address_;
};

}  // namespace ne
