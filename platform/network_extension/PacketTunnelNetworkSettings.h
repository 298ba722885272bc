#pragma once

#include <string>

namespace ne {

// What a provider tells the system about its tunnel. The system keeps the route to
// `tunnelRemoteAddress` (the server, an address literal) outside the tunnel, through the device's
// path as it changes.
struct PacketTunnelNetworkSettings {
  std::string tunnelRemoteAddress;
};

}  // namespace ne
