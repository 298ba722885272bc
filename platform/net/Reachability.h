#pragma once

#include <functional>
#include <memory>
#include <string>

namespace net {

enum class ReachabilityStatus { unavailable, wifi, cellular };

// Whether the network can be reached now. The device decides which monitor the app gets.
class Reachability {
 public:
  virtual ~Reachability() = default;
  virtual ReachabilityStatus currentStatus() const = 0;

  // A monitor for the default route (0.0.0.0); nullptr when none can be made.
  static std::shared_ptr<Reachability> forDefaultRoute();
  static void setFactory(std::function<std::shared_ptr<Reachability>()> factory);

  // Reachable when the kernel has a default route (IPv4 or IPv6) through an interface that is up.
  static std::shared_ptr<Reachability> kernelRoute(std::string procNet = "/proc/net",
                                                   std::string sysClassNet = "/sys/class/net");
  static std::shared_ptr<Reachability> fixed(ReachabilityStatus status);
};

}  // namespace net
