// The device's path and the server routes over netlink, in a network namespace of the test's
// own (root only): a default route outside tunnels is the path, a tunnel's routes never are, a
// change reaches the monitor on the run loop, and a host route follows the path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/FileDescriptor.h"
#include "foundation/RunLoop.h"
#include "net/NetworkPath.h"

namespace {

using net::HostAddress;
using net::NetworkPath;

bool ip(const std::string& commands) {
  return std::system(("ip -b - >/dev/null 2>&1 <<'EOF'\n" + commands + "EOF").c_str()) == 0;
}

std::string routeTo(const std::string& address) {
  std::string text;
  if (FILE* out = ::popen(("ip -o route show " + address + " 2>&1").c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, out)) text += line;
    ::pclose(out);
  }
  return text;
}

class NetworkPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
    if (::unshare(CLONE_NEWNET) != 0)
      GTEST_SKIP() << "no network namespace can be made here: " << std::strerror(errno);
    // A tunnel whose engine holds it open (so it has a carrier, as a running one does).
    tun_.reset(::open("/dev/net/tun", O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(tun_);
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strcpy(request.ifr_name, "tun0");
    ASSERT_EQ(::ioctl(tun_.get(), TUNSETIFF, &request), 0);
    // Two links with their gateways, and the tunnel carrying the two halves of the address space.
    ASSERT_TRUE(
        ip("link set lo up\n"
           "link add eth0 type veth peer name eth0p\nlink set eth0p up\n"
           "link set eth0 up\naddr add 192.0.2.2/24 dev eth0\n"
           "link add wwan0 type veth peer name wwan0p\nlink set wwan0p up\n"
           "link set wwan0 up\naddr add 100.64.0.2/24 dev wwan0\n"
           "link set tun0 up\naddr add 10.8.0.2/24 dev tun0\n"
           "route add 0.0.0.0/1 dev tun0\nroute add 128.0.0.0/1 dev tun0\n"
           "route add default via 192.0.2.1 dev eth0\n"));
  }
  foundation::RunLoop& loop = foundation::RunLoop::main();
  foundation::FileDescriptor tun_;
};

TEST_F(NetworkPathTest, ThePathIsTheDefaultRouteOutsideTunnelsAndAHostRouteFollowsIt) {
  auto path = net::kernelroutes::currentPath();
  ASSERT_TRUE(path) << path.error().localizedDescription;
  ASSERT_TRUE(path->ipv4);
  EXPECT_EQ(path->ipv4->address.text(), "192.0.2.1");
  EXPECT_EQ(path->ipv4->interfaceName, "eth0");
  EXPECT_FALSE(path->ipv6);
  EXPECT_EQ(path->description(), "eth0 via 192.0.2.1");

  // A tunnel that takes the default route itself is still no way out.
  ASSERT_TRUE(ip("route replace default dev tun0\n"));
  path = net::kernelroutes::currentPath();
  ASSERT_TRUE(path);
  EXPECT_FALSE(path->satisfied()) << path->description();

  const auto server = *HostAddress::parse("203.0.113.101");
  ASSERT_TRUE(net::kernelroutes::replaceHostRoute(server, std::nullopt));
  EXPECT_NE(routeTo("203.0.113.101").find("unreachable"), std::string::npos);
  ASSERT_TRUE(ip("route replace default via 100.64.0.1 dev wwan0\n"));
  path = net::kernelroutes::currentPath();
  ASSERT_TRUE(path && path->ipv4);
  ASSERT_TRUE(net::kernelroutes::replaceHostRoute(server, path->ipv4));
  EXPECT_NE(routeTo("203.0.113.101").find("via 100.64.0.1 dev wwan0"), std::string::npos)
      << routeTo("203.0.113.101");
  ASSERT_TRUE(net::kernelroutes::deleteHostRoute(server));
  EXPECT_EQ(routeTo("203.0.113.101"), "");
  EXPECT_TRUE(net::kernelroutes::deleteHostRoute(server)) << "a route already gone is no fault";
}

TEST_F(NetworkPathTest, TheMonitorHearsEachChangeOfPathOnceAndNothingElse) {
  std::vector<std::string> heard;
  auto monitor = net::NetworkPathMonitor::start(
      [&](const NetworkPath& path) { heard.push_back(path.description()); });
  ASSERT_TRUE(monitor) << monitor.error().localizedDescription;
  EXPECT_EQ((*monitor)->currentPath().description(), "eth0 via 192.0.2.1");
  const auto settle = [&](std::size_t count) {
    loop.runUntil([&] { return heard.size() >= count; }, 10);
    loop.runUntil([] { return false; }, 0.2);  // and nothing more comes
  };

  // A tunnel's routes coming and going are no change of path.
  ASSERT_TRUE(ip("route del 0.0.0.0/1 dev tun0\nroute add 0.0.0.0/1 dev tun0\n"));
  settle(0);
  EXPECT_TRUE(heard.empty());

  ASSERT_TRUE(ip("link set eth0 down\n"));
  settle(1);
  ASSERT_TRUE(ip("link set eth0 up\nroute add default via 192.0.2.1 dev eth0\n"));
  settle(2);
  ASSERT_TRUE(ip("route replace default via 100.64.0.1 dev wwan0\n"));
  settle(3);
  EXPECT_EQ(heard,
            (std::vector<std::string>{"none", "eth0 via 192.0.2.1", "wwan0 via 100.64.0.1"}));
}

}  // namespace
