#pragma once

#include "openvpn/PacketTunnelProvider.h"

// The extension's principal class: the tunnel package's provider does all the work.
class PacketTunnelProvider : public openvpn::PacketTunnelProvider {
 public:
  PacketTunnelProvider() : openvpn::PacketTunnelProvider() {}
  ~PacketTunnelProvider() override = default;
};
