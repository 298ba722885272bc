#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"
#include "foundation/FileDescriptor.h"
#include "foundation/RunLoop.h"
#include "foundation/WeakFactory.h"
#include "net/HostAddress.h"

namespace net {

// The device's way out: per address family, the default route that does not go through a
// tunnel (the one a tunnel's own packets to its server take).
struct NetworkPath {
  struct Gateway {
    HostAddress address;  // the next hop; all zero for a route straight onto the link
    int interfaceIndex = 0;
    std::string interfaceName;
    bool operator==(const Gateway&) const = default;
  };
  std::optional<Gateway> ipv4, ipv6;

  bool satisfied() const { return ipv4 || ipv6; }
  const std::optional<Gateway>& gatewayFor(int family) const {
    return family == AF_INET6 ? ipv6 : ipv4;
  }
  // "en0 via 192.0.2.1", or "none", for logs.
  std::string description() const;
  bool operator==(const NetworkPath&) const = default;
};

// The kernel's routing table over netlink: what the path is now, and the host routes the system
// keeps for a tunnel's server. Each call is one request, answered at once by the kernel.
namespace kernelroutes {

foundation::Expected<NetworkPath> currentPath();
// A host route to `address` through `gateway`, or an unreachable one without a gateway; it
// replaces whatever host route to the address the main table had.
foundation::Expected<void> replaceHostRoute(const HostAddress& address,
                                            const std::optional<NetworkPath::Gateway>& gateway);
foundation::Expected<void> deleteHostRoute(const HostAddress& address);

}  // namespace kernelroutes

// Follows the device's path on the main run loop: the kernel tells of every link, address and
// route change, and the handler runs once after each burst of them that changed the path.
class NetworkPathMonitor {
 public:
  using Handler = std::function<void(const NetworkPath&)>;
  // Fails when the kernel's routing socket cannot be opened.
  static foundation::Expected<std::unique_ptr<NetworkPathMonitor>> start(Handler handler);

  const NetworkPath& currentPath() const { return path_; }

 private:
  explicit NetworkPathMonitor(Handler handler) : handler_(std::move(handler)) {}
  void readEvents();
  void refresh();

  Handler handler_;
  NetworkPath path_;
  foundation::FileDescriptor socket_;
  foundation::RunLoop::Watch watch_;
  bool refreshQueued_ = false;
  foundation::WeakFactory<NetworkPathMonitor> weak_{this};
};

}  // namespace net
