/*
 * Checks how network reachability is derived, first from kernel route tables and then from the
 * simulated device's network setting. For the kernel part, a table of cases describes route files
 * and interface flags; each case is written into a scratch directory laid out like the kernel's
 * own, and a monitor pointed at it must report the expected status. The row constants are
 * fragments that the cases join with interface names, so one default route can be tried through
 * several interfaces. For the device part, a monitor is made while a test device exists, and its
 * status must follow that device's setting.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "net/Reachability.h"
#include "testing/TestDevice.h"

using net::Reachability;
using net::ReachabilityStatus;

namespace {

namespace stdfs = std::filesystem;

// Column titles that open each non-empty IPv4 table in the cases. A table with this line alone has
// no routes.
const std::string kRouteHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// Rows as the kernel writes them (hex, host order; flags 0003 = up + gateway).
const std::string kV4DefaultVia = "\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
const std::string kV4Subnet = "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
// An IPv6 default route: destination and prefix length are zero and the gateway is fe80::1. It
// stops after the flags and a space, so a case must append the interface name and a newline.
const std::string kV6DefaultVia =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fe800000000000000000000000000001 00000400 00000001 00000000 00450003 ";
// The prefix length is hex, so 40 makes this fd00::/64. It is up, but it is no default route.
const std::string kV6Prefix =
    "fd000000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000001 00000000 00000001     eth0\n";
// The kernel's own "no route" entry: a default that rejects, through lo.
const std::string kV6Unreachable =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

struct Fixture {
  std::string route;  // empty: the file is missing
  // Follows the same rule as the IPv4 text: when empty, no file is written.
  std::string ipv6Route;
  std::map<std::string, std::string> flags;  // interface -> contents of its flags file
};

// Lays out one case on disk and returns the status read from it. Both directories are removed and
// made again first, because the cases share one root and a leftover flags or route file would
// change the next result.
ReachabilityStatus statusOf(const vtest::TemporaryDirectory& root, const Fixture& f) {
  const stdfs::path procNet = stdfs::path(root.path()) / "proc-net";
  const stdfs::path sysClassNet = stdfs::path(root.path()) / "sys-class-net";
  stdfs::remove_all(procNet);
  stdfs::remove_all(sysClassNet);
  stdfs::create_directories(procNet);
  stdfs::create_directories(sysClassNet);
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // monitor reads it.
  if (!f.route.empty()) std::ofstream(procNet / "route") << f.route;
  if (!f.ipv6Route.empty()) std::ofstream(procNet / "ipv6_route") << f.ipv6Route;
  for (const auto& [name, flags] : f.flags) {
    stdfs::create_directories(sysClassNet / name);
    std::ofstream(sysClassNet / name / "flags") << flags;
  }
  return Reachability::kernelRoute(procNet.string(), sysClassNet.string())->currentStatus();
}

// The damaged IPv6 rows are cut from the good one: it ends in eight flag digits and a space, so
// replacing 8 characters from size - 9 spoils the flags and nothing else. One damaged case also
// holds a good row, to show that parsing goes on past bad lines; the other holds none.
TEST(ReachabilityTest, KernelRouteNeedsADefaultRouteThroughAnInterfaceThatIsUp) {
  // Bit 0 is the up flag: 0x1003 has it and 0x1002 does not. The loopback value 0x9 has it too, so
  // lo has to be refused for a reason other than being down.
  const std::string up = "0x1003\n", down = "0x1002\n", loopback = "0x9\n";
  const struct {
    const char* name;
    Fixture fixture;
    ReachabilityStatus expected;
  } cases[] = {
      {"IPv4 default via an up interface",
       {kRouteHeader + kV4Subnet + "eth0" + kV4DefaultVia, "", {{"eth0", up}}},
       ReachabilityStatus::wifi},
      {"IPv4 default via a down interface",
       {kRouteHeader + "eth0" + kV4DefaultVia, "", {{"eth0", down}}},
       ReachabilityStatus::unavailable},
      {"IPv4 default via an interface that has gone",
       {kRouteHeader + "eth9" + kV4DefaultVia, "", {{"eth0", up}}},
       ReachabilityStatus::unavailable},
      {"second default route is the one that is up",
       {kRouteHeader + "wlan0" + kV4DefaultVia + "eth0" + kV4DefaultVia,
        "",
        {{"wlan0", down}, {"eth0", up}}},
       ReachabilityStatus::wifi},
      {"subnet routes only",
       {kRouteHeader + kV4Subnet, kV6Prefix, {{"eth0", up}}},
       ReachabilityStatus::unavailable},
      {"IPv4 default route not marked up",
       {kRouteHeader + "eth0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n",
        "",
        {{"eth0", up}}},
       ReachabilityStatus::unavailable},
      {"IPv6 only",
       {kRouteHeader, kV6Prefix + kV6DefaultVia + "wlan0\n", {{"wlan0", up}}},
       ReachabilityStatus::wifi},
      {"IPv6 default via a down interface",
       {kRouteHeader, kV6DefaultVia + "wlan0\n", {{"wlan0", down}}},
       ReachabilityStatus::unavailable},
      {"lo is ignored",
       {kRouteHeader + "lo" + kV4DefaultVia,
        kV6Unreachable + kV6DefaultVia + "lo\n",
        {{"lo", loopback}}},
       ReachabilityStatus::unavailable},
      {"no route files at all", {"", "", {}}, ReachabilityStatus::unavailable},
      {"damaged lines are skipped",
       {kRouteHeader + "eth0\tzz\n" + "eth0\t00000000\t0101A8C0\tzz\t0\t0\t100\t00000000\n" +
            "eth0" + kV4DefaultVia,
        "garbage\n" + std::string(kV6DefaultVia).replace(kV6DefaultVia.size() - 9, 8, "xxxxxxxx") +
            "eth0\n",
        {{"eth0", up}}},
       ReachabilityStatus::wifi},
      {"damaged lines alone mean no route",
       {kRouteHeader + "eth0\t00000000\t0101A8C0\tzz\t0\t0\t100\t00000000\n",
        std::string(kV6DefaultVia).replace(kV6DefaultVia.size() - 9, 8, "xxxxxxxx") + "eth0\n",
        {{"eth0", up}}},
       ReachabilityStatus::unavailable},
      {"interface names cannot climb out of the class directory",
       {kRouteHeader + "../eth0" + kV4DefaultVia, "", {{"eth0", up}}},
       ReachabilityStatus::unavailable},
      {"flags file that is not hex",
       {kRouteHeader + "eth0" + kV4DefaultVia, "", {{"eth0", "up"}}},
       ReachabilityStatus::unavailable},
  };
  vtest::TemporaryDirectory root;
  for (const auto& c : cases) EXPECT_EQ(statusOf(root, c.fixture), c.expected) << c.name;
}

TEST(ReachabilityTest, DeviceNetworkStateDecidesWhatTheAppSees) {
  const struct {
    device::NetworkState network;
    ReachabilityStatus expected;
  } cases[] = {
      {device::NetworkState::wifi, ReachabilityStatus::wifi},
      {device::NetworkState::cellular, ReachabilityStatus::cellular},
      {device::NetworkState::down, ReachabilityStatus::unavailable},
  };
  for (const auto& c : cases) {
    auto settings = vtest::TestDevice::defaultSettings();
    settings.network = c.network;
    // The monitor factory takes no argument, so the device must exist, with its setting in place,
    // before the monitor is made.
    vtest::TestDevice device(settings);
    auto monitor = Reachability::forDefaultRoute();
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->currentStatus(), c.expected);
  }

  // A change of the setting reaches monitors made after it, as when the user turns the network off.
  vtest::TestDevice device;
  EXPECT_EQ(Reachability::forDefaultRoute()->currentStatus(), ReachabilityStatus::wifi);
  device.settings().network = device::NetworkState::down;
  EXPECT_EQ(Reachability::forDefaultRoute()->currentStatus(), ReachabilityStatus::unavailable);
  // With this setting the answer depends on the machine running the test, so only the monitor's
  // existence is checked.
  device.settings().network = device::NetworkState::system;
  EXPECT_TRUE(Reachability::forDefaultRoute());  // the kernel's table: whatever this machine has
}

}  // namespace
