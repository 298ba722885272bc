/*
 * Ties a host route for the tunnel's server to the life of an object: keep parses the address and
 * installs the route, follow replaces it for a new path, and the destructor deletes it.
 */
#include "network_extension/TunnelServerRoute.h"

#include "network_extension/VPNError.h"

namespace ne {

foundation::Expected<std::unique_ptr<TunnelServerRoute>> TunnelServerRoute::keep(
    const std::string& address, const net::NetworkPath& path) {
  const auto parsed = net::HostAddress::parse(address);
  if (!parsed) {
    return makeVPNError(VPNErrorCode::configurationInvalid,
                        "the tunnel's server is not an address: " + address);
  }
  std::unique_ptr<TunnelServerRoute> route(new TunnelServerRoute(*parsed));
  // On failure the new object is destroyed on return, so its destructor also asks for a deletion
  // and ignores the result.
  if (auto kept = route->follow(path); !kept) return kept.error();
  return route;
}

TunnelServerRoute::~TunnelServerRoute() {
  (void)net::kernelroutes::deleteHostRoute(address_);
}

foundation::Expected<void> TunnelServerRoute::follow(const net::NetworkPath& path) {
  return net::kernelroutes::replaceHostRoute(address_, path.gatewayFor(address_.family));
}

}  // namespace ne
