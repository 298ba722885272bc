#pragma once

#include <functional>
#include <memory>

#include "network_extension/PacketTunnelProvider.h"

namespace ne {

// The entry of a tunnel extension's process: takes the start request from the system, makes
// the principal class, runs it until the tunnel is down and serves the system's control socket
// meanwhile. Returns the process's exit status.
int extensionMain(std::function<std::shared_ptr<PacketTunnelProvider>()> makePrincipal);

template <typename Principal>
int extensionMain() {
  return extensionMain([] { return std::make_shared<Principal>(); });
}

}  // namespace ne
