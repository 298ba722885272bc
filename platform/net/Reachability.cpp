/*
 * Answers whether the network can be reached by reading the kernel's route tables as text on each
 * call, so nothing is cached between calls. A default route counts only when its own entry is
 * flagged up and the interface it names is up as well. Callers get this monitor, one with a fixed
 * answer, or whatever an installed factory returns, and a factory affects only the monitors
 * requested after it was set.
 */
#include "net/Reachability.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace net {

namespace {

// A function-local static is built on first use, so a factory can be set even while other globals
// are still being initialized.
std::function<std::shared_ptr<Reachability>()>& factorySlot() {
  static std::function<std::shared_ptr<Reachability>()> factory;
  return factory;
}

// A hex field of a route table; nothing for a damaged one (stoul would throw out of the app).
std::optional<unsigned long> hexField(const std::string& text) {
  unsigned long value = 0;
  auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // Parsing stops at the first character that is no hex digit, so "0001" gives 1 while "00g1" is
  // refused for its leftover text.
  if (err != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

class FixedReachability final : public Reachability {
 public:
  explicit FixedReachability(ReachabilityStatus status) : status_(status) {}
  ReachabilityStatus currentStatus() const override { return status_; }

 private:
  ReachabilityStatus status_;
};

class KernelRouteReachability final : public Reachability {
 public:
  KernelRouteReachability(std::string procNet, std::string sysClassNet)
      : procNet_(std::move(procNet)), sysClassNet_(std::move(sysClassNet)) {}

  ReachabilityStatus currentStatus() const override {
    // The IPv6 table is read only when IPv4 has no usable default route. Either one is reported as
    // wifi, whatever kind of interface carries it.
    return hasIpv4DefaultRoute() || hasIpv6DefaultRoute() ? ReachabilityStatus::wifi
                                                          : ReachabilityStatus::unavailable;
  }

 private:
  static constexpr unsigned kRouteUp = 0x0001;  // RTF_UP

  bool interfaceUp(const std::string& name) const {
    // The name becomes one path component below, so an empty one or one with a slash is refused.
    // Loopback leads nowhere outside the device.
    if (name == "lo" || name.find('/') != std::string::npos || name.empty()) return false;
    std::ifstream flags(sysClassNet_ + "/" + name + "/flags");
    unsigned long value = 0;
    // Stream extraction in hex accepts the "0x" prefix sysfs writes, which hexField would refuse:
    // "0x1003" has bit 0 set, so the interface is up.
    if (!(flags >> std::hex >> value)) return false;
    return value & 0x1;  // IFF_UP
  }

  // /proc/net/route: Iface Destination Gateway Flags ... Mask (hex, host order).
  bool hasIpv4DefaultRoute() const {
    std::ifstream in(procNet_ + "/route");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      std::istringstream row(line);
      std::string iface, destination, gateway, flags, refcnt, use, metric, mask;
      if (!(row >> iface >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask))
        continue;
      if (destination != "00000000" || mask != "00000000") continue;
      const auto f = hexField(flags);
      if (!f || !(*f & kRouteUp)) continue;
      if (interfaceUp(iface)) return true;
    }
    return false;
  }

  // /proc/net/ipv6_route: dest destlen src srclen nexthop metric refcnt use flags iface.
  bool hasIpv6DefaultRoute() const {
    std::ifstream in(procNet_ + "/ipv6_route");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream row(line);
      std::string dest, destLen, src, srcLen, nextHop, metric, refcnt, use, flags, iface;
      if (!(row >> dest >> destLen >> src >> srcLen >> nextHop >> metric >> refcnt >> use >> flags >>
            iface))
        continue;
      if (destLen != "00" || dest != std::string(32, '0')) continue;
      const auto f = hexField(flags);
      // A reject route can be listed as a default route too, yet it only refuses traffic.
      if (!f || !(*f & kRouteUp) || (*f & 0x0200) /* RTF_REJECT */) continue;
      if (interfaceUp(iface)) return true;
    }
    return false;
  }

  std::string procNet_;
  std::string sysClassNet_;
};

}  // namespace

std::shared_ptr<Reachability> Reachability::forDefaultRoute() {
  // An empty function tests false, so setting one brings the kernel monitor back.
  if (auto& factory = factorySlot()) return factory();
  return kernelRoute();
}

void Reachability::setFactory(std::function<std::shared_ptr<Reachability>()> factory) {
  factorySlot() = std::move(factory);
}

std::shared_ptr<Reachability> Reachability::kernelRoute(std::string procNet,
                                                        std::string sysClassNet) {
  return std::make_shared<KernelRouteReachability>(std::move(procNet), std::move(sysClassNet));
}

std::shared_ptr<Reachability> Reachability::fixed(ReachabilityStatus status) {
  return std::make_shared<FixedReachability>(status);
}

}  // namespace net
