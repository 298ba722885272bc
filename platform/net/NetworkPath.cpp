/*
 * Reads the kernel's default routes over netlink, sets or removes routes to single hosts, and
 * reports when the default routes change. `currentPath` lists the links, then picks the best
 * default route of each family through a usable one. Each query and each change goes out as a
 * `Request` through `exchange`, on a socket of its own. `NetworkPathMonitor` holds a separate
 * socket subscribed to change events; it uses them only as a signal to run `currentPath` again,
 * and calls the handler when the result differs from the last.
 */
#include "net/NetworkPath.h"

#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

namespace net {

namespace {

using foundation::Expected;

constexpr char kDomain[] = "NetworkPathErrorDomain";
// Replies to one request: a dump of the main table of a phone-sized device is a few kilobytes.
constexpr std::size_t kReceiveBytes = 64 * 1024;
// A guard against a kernel that never ends a dump, not a measured bound.
constexpr int kReplyWaitMs = 2000;

foundation::Error failure(const std::string& what, int code) {
  return foundation::Error{kDomain, code, what + ": " + std::strerror(code)};
}

// One netlink request with its attributes, in the kernel's layout.
class Request {
 public:
  Request(std::uint16_t type, std::uint16_t flags, const void* header, std::size_t headerBytes) {
    bytes_.resize(NLMSG_SPACE(headerBytes));
    auto* message = reinterpret_cast<nlmsghdr*>(bytes_.data());
    message->nlmsg_type = type;
    message->nlmsg_flags = static_cast<std::uint16_t>(NLM_F_REQUEST | flags);
    std::memcpy(NLMSG_DATA(message), header, headerBytes);
  }
  void add(std::uint16_t type, const void* data, std::size_t length) {
    // Attributes start on 4-byte bounds, and `rta_len` leaves the padding out. After the 16-byte
    // message header and the 12-byte `rtmsg`, an IPv4 destination goes to offset 28 with a length
    // of 8 and brings the message to 36 bytes.
    const std::size_t at = NLMSG_ALIGN(bytes_.size());
    bytes_.resize(at + RTA_SPACE(length));
    auto* attribute = reinterpret_cast<rtattr*>(bytes_.data() + at);
    attribute->rta_type = type;
    attribute->rta_len = static_cast<std::uint16_t>(RTA_LENGTH(length));
    std::memcpy(RTA_DATA(attribute), data, length);
  }
  std::vector<char>& finished(std::uint32_t sequence) {
    auto* message = reinterpret_cast<nlmsghdr*>(bytes_.data());
    message->nlmsg_len = static_cast<std::uint32_t>(bytes_.size());
    message->nlmsg_seq = sequence;
    return bytes_;
  }

 private:
  std::vector<char> bytes_;
};

// Sends `request` on a socket of its own and hands each answering message to `each`, until the
// dump's end or the acknowledgement. A socket per request keeps replies from mixing.
Expected<void> exchange(Request& request, const std::function<void(const nlmsghdr&)>& each) {
  const foundation::FileDescriptor socket(
      ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (!socket) return failure("cannot open the routing socket", errno);
  constexpr std::uint32_t kSequence = 1;
  const auto& bytes = request.finished(kSequence);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(socket.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0) {
    return failure("cannot ask the kernel's routing table", errno);
  }
  std::vector<char> buffer(kReceiveBytes);
  // A dump may come in several datagrams, so reading goes on until NLMSG_DONE or an NLMSG_ERROR;
  // the wait starts anew for each.
  for (;;) {
    pollfd ready{socket.get(), POLLIN, 0};
    const int polled = ::poll(&ready, 1, kReplyWaitMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return failure("the kernel's routing table did not answer", ETIMEDOUT);
    const ssize_t n = ::recv(socket.get(), buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure("cannot read the kernel's routing table", errno);
    int length = static_cast<int>(n);
    for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(message, length);
         message = NLMSG_NEXT(message, length)) {
      if (message->nlmsg_seq != kSequence) continue;
      if (message->nlmsg_type == NLMSG_DONE) return {};
      // An error message doubles as the acknowledgement: 0 is success, otherwise it holds a
      // negated errno, so -ESRCH is reported as ESRCH.
      if (message->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
        if (error->error == 0) return {};
        return failure("the kernel refused the route", -error->error);
      }
      each(*message);
    }
  }
}

struct Link {
  std::string name;
  bool usable = false;  // up, and not a tunnel nor the loopback
};

std::map<int, Link> links() {
  std::map<int, Link> found;
  ifinfomsg header{};
  header.ifi_family = AF_UNSPEC;
  Request request(RTM_GETLINK, NLM_F_DUMP, &header, sizeof header);
  (void)exchange(request, [&](const nlmsghdr& message) {
    if (message.nlmsg_type != RTM_NEWLINK) return;
    const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(&message));
    Link link;
    // A tun device has no link layer: that is how a tunnel's own routes are told apart.
    link.usable = (info->ifi_flags & IFF_UP) && info->ifi_type != ARPHRD_NONE &&
                  info->ifi_type != ARPHRD_LOOPBACK;
    int length = static_cast<int>(IFLA_PAYLOAD(&message));
    for (auto* a = IFLA_RTA(info); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
      if (a->rta_type == IFLA_IFNAME) link.name = static_cast<const char*>(RTA_DATA(a));
    }
    found[info->ifi_index] = std::move(link);
  });
  return found;
}

// The main table's default route of `family` with the lowest metric, through a usable link.
Expected<std::optional<NetworkPath::Gateway>> defaultGateway(int family,
                                                             const std::map<int, Link>& links) {
  rtmsg header{};
  header.rtm_family = static_cast<unsigned char>(family);
  Request request(RTM_GETROUTE, NLM_F_DUMP, &header, sizeof header);
  std::optional<NetworkPath::Gateway> best;
  std::uint32_t bestMetric = 0;
  auto asked = exchange(request, [&](const nlmsghdr& message) {
    if (message.nlmsg_type != RTM_NEWROUTE) return;
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(&message));
    // A destination length of 0 marks a default route; unreachable ones and those whose link has
    // lost its carrier are passed over.
    if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST ||
        (route->rtm_flags & RTNH_F_LINKDOWN)) {
      return;
    }
    // `rtm_table` has only 8 bits, so a table number above 255 comes in RTA_TABLE, which overrides
    // it. A route without RTA_PRIORITY counts as metric 0, the most preferred.
    std::uint32_t table = route->rtm_table, metric = 0;
    NetworkPath::Gateway gateway;
    gateway.address.family = family;
    int length = static_cast<int>(RTM_PAYLOAD(&message));
    for (auto* a = RTM_RTA(route); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
      const auto bytes = RTA_PAYLOAD(a);
      if (a->rta_type == RTA_TABLE && bytes == 4) std::memcpy(&table, RTA_DATA(a), 4);
      if (a->rta_type == RTA_PRIORITY && bytes == 4) std::memcpy(&metric, RTA_DATA(a), 4);
      if (a->rta_type == RTA_OIF && bytes == 4)
        std::memcpy(&gateway.interfaceIndex, RTA_DATA(a), 4);
      if (a->rta_type == RTA_GATEWAY && bytes == (family == AF_INET ? 4u : 16u))
        std::memcpy(gateway.address.bytes.data(), RTA_DATA(a), bytes);
    }
    const auto link = links.find(gateway.interfaceIndex);
    // A default route through a tunnel ends here, which leaves the one of the network beneath it.
    if (table != RT_TABLE_MAIN || link == links.end() || !link->second.usable) return;
    // On equal metrics the earlier route stays: of 600, 100 and 100 the second wins.
    if (best && metric >= bestMetric) return;
    gateway.interfaceName = link->second.name;
    best = std::move(gateway);
    bestMetric = metric;
  });
  if (!asked) return asked.error();
  return best;
}

}  // namespace

std::string NetworkPath::description() const {
  std::string text;
  for (const auto* gateway : {&ipv4, &ipv6}) {
    if (!*gateway) continue;
    if (!text.empty()) text += ", ";
    text += (*gateway)->interfaceName + " via " + (*gateway)->address.text();
  }
  return text.empty() ? "none" : text;
}

namespace kernelroutes {

Expected<NetworkPath> currentPath() {
  // Both families are judged against the same reading of the links. A family without a default
  // route is no error, but a failed route query for either gives no path at all.
  const auto known = links();
  NetworkPath path;
  auto ipv4 = defaultGateway(AF_INET, known);
  if (!ipv4) return ipv4.error();
  auto ipv6 = defaultGateway(AF_INET6, known);
  if (!ipv6) return ipv6.error();
  path.ipv4 = std::move(*ipv4);
  path.ipv6 = std::move(*ipv6);
  return path;
}

namespace {

Request hostRouteRequest(std::uint16_t type, std::uint16_t flags, const HostAddress& address,
                         unsigned char routeType) {
  rtmsg header{};
  header.rtm_family = static_cast<unsigned char>(address.family);
  // The full address length, so the route covers this one host. Adding and deleting share this
  // header, so that a deletion describes the same table, protocol and scope the addition used.
  header.rtm_dst_len = address.family == AF_INET6 ? 128 : 32;
  header.rtm_table = RT_TABLE_MAIN;
  header.rtm_protocol = RTPROT_STATIC;
  header.rtm_scope = RT_SCOPE_UNIVERSE;
  header.rtm_type = routeType;
  Request request(type, flags, &header, sizeof header);
  request.add(RTA_DST, address.bytes.data(), address.family == AF_INET6 ? 16 : 4);
  return request;
}

}  // namespace

// Without a gateway the host gets an unreachable route, so the main table refuses traffic to it
// instead of falling back on a broader route. NLM_F_CREATE with NLM_F_REPLACE lets a repeated call
// overwrite the earlier route. NLM_F_ACK is needed for `exchange` to end: a change that succeeds
// sends nothing otherwise, and the wait would run out after 2000 ms.
Expected<void> replaceHostRoute(const HostAddress& address,
                                const std::optional<NetworkPath::Gateway>& gateway) {
  auto request = hostRouteRequest(RTM_NEWROUTE, NLM_F_ACK | NLM_F_CREATE | NLM_F_REPLACE, address,
                                  gateway ? RTN_UNICAST : RTN_UNREACHABLE);
  if (gateway) {
    const std::size_t bytes = address.family == AF_INET6 ? 16 : 4;
    // All zero bytes mean the default route had no next hop, as on a point-to-point link; then the
    // interface alone is given. The gateway must be of the family of `address`, which sets the
    // length copied.
    if (gateway->address != HostAddress{address.family, {}})
      request.add(RTA_GATEWAY, gateway->address.bytes.data(), bytes);
    request.add(RTA_OIF, &gateway->interfaceIndex, sizeof gateway->interfaceIndex);
  }
  return exchange(request, [](const nlmsghdr&) {});
}

Expected<void> deleteHostRoute(const HostAddress& address) {
  // Any type: the unicast and the unreachable one alike.
  auto request = hostRouteRequest(RTM_DELROUTE, NLM_F_ACK, address, RTN_UNSPEC);
  auto deleted = exchange(request, [](const nlmsghdr&) {});
  // No such route is the state asked for, so deleting twice succeeds both times.
  if (!deleted && deleted.error().code == ESRCH) return {};
  return deleted;
}

}  // namespace kernelroutes

// The first path is only stored for later comparison; the handler is not called for it. A failure
// at any step returns the error and destroys the half-built monitor with its socket.
Expected<std::unique_ptr<NetworkPathMonitor>> NetworkPathMonitor::start(Handler handler) {
  std::unique_ptr<NetworkPathMonitor> monitor(new NetworkPathMonitor(std::move(handler)));
  // Non-blocking, so that `readEvents` can drain it until nothing is left.
  monitor->socket_.reset(
      ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
  if (!monitor->socket_) return failure("cannot open the routing socket", errno);
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups =
      RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (::bind(monitor->socket_.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    return failure("cannot follow the routing table", errno);
  }
  // Subscribed first, then read: no change falls between the two.
  auto path = kernelroutes::currentPath();
  if (!path) return path.error();
  monitor->path_ = std::move(*path);
  monitor->watch_ = foundation::RunLoop::main().watch(
      monitor->socket_.get(), POLLIN,
      monitor->weak_.bind([](NetworkPathMonitor& self, short) { self.readEvents(); }));
  return monitor;
}

void NetworkPathMonitor::readEvents() {
  // What changed is read again from the table as a whole, so the events are only drained; an
  // overrun (ENOBUFS) lost some, which the reading makes up for.
  char buffer[8192];
  while (::recv(socket_.get(), buffer, sizeof buffer, 0) > 0 || errno == EINTR ||
         errno == ENOBUFS) {
  }
  // One refresh is queued at a time: three wakeups before the loop is idle lead to a single
  // reading.
  if (std::exchange(refreshQueued_, true)) return;
  // Once the burst is over: taking a link down removes its addresses and routes one by one.
  foundation::RunLoop::main().whenIdle(weak_.bind(&NetworkPathMonitor::refresh));
}

void NetworkPathMonitor::refresh() {
  // Cleared ahead of the early return, or no later event could queue a refresh. A failed reading
  // keeps the last path until the next event, and an unchanged one is not reported.
  refreshQueued_ = false;
  auto path = kernelroutes::currentPath();
  if (!path || *path == path_) return;
  path_ = std::move(*path);
  handler_(path_);
}

}  // namespace net
